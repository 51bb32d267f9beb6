#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "dialog_session.h"

namespace {

using namespace ui_test;
using GeometryTest = DialogTest;

// The platform's rounding of dialog units: a * b / c, halves away from zero.
LONG Scale(LONG units, LONG base, LONG divisor) { return (units * base + divisor / 2) / divisor; }

// Pixels covered by 4 horizontal and 8 vertical dialog units.
struct BaseUnits {
    LONG x = 0;
    LONG y = 0;
};

BaseUnits BaseOf(HWND dialog) {
    // A 4 by 8 rectangle maps to exactly one base unit each way, so right and bottom need no
    // further division.
    RECT rect{0, 0, 4, 8};
    EXPECT_TRUE(MapDialogRect(dialog, &rect));
    EXPECT_EQ(rect.left, 0);
    return {rect.right, rect.bottom};
}

BaseUnits BaseOfDialogIn(std::u16string_view face, WORD points) {
    const DialogTemplate dialog{WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 40, 20, u"Font", points, face, kRows};
    BaseUnits base;
    DialogSession session;
    // The driver thread writes base; Run joins that thread, so the read after it cannot race.
    session.Run(dialog, [&](HWND window) { base = BaseOf(window); });
    return base;
}

TEST_F(GeometryTest, ControlsSitAtTheirTemplatePlaceMeasuredInTheDialogFont) {
    DialogSession session;
    // A failed ASSERT returns from this lambda only; the session then ends the dialog as usual.
    session.Run(kTestDialog, [](HWND dialog) {
        const BaseUnits base = BaseOf(dialog);
        // DejaVu Sans at 8 points (11 pixels at 96 dpi): letters about 7 pixels wide, 13 high.
        EXPECT_GE(base.x, 5);
        EXPECT_LE(base.x, 8);
        EXPECT_GE(base.y, 12);
        EXPECT_LE(base.y, 15);

        RECT client{};
        ASSERT_TRUE(CeUiTestClientRect(dialog, &client));
        // With base.x 7 the template width 150 gives (150 * 7 + 2) / 4 = 263 pixels.
        EXPECT_EQ(client.right, Scale(kTestDialog.cx, base.x, 4));
        EXPECT_EQ(client.bottom, Scale(kTestDialog.cy, base.y, 8));

        for (const DialogControl& row : kRows) {
            // IDC_STATIC is the shared id for controls nobody looks up, so it cannot name one
            // here.
            if (row.id == IDC_STATIC) continue;
            RECT place{};
            ASSERT_TRUE(CeUiTestControlRect(dialog, row.id, &place)) << row.id;
            EXPECT_EQ(place.left, Scale(row.x, base.x, 4)) << row.id;
            EXPECT_EQ(place.top, Scale(row.y, base.y, 8)) << row.id;
            EXPECT_EQ(place.right - place.left, Scale(row.cx, base.x, 4)) << row.id;
            const LONG height = Scale(row.cy, base.y, 8);
            if (row.windowClass == DialogControlClass::ComboBox) {
                // A combo box's template height includes its dropped-down list.
                EXPECT_LT(place.bottom - place.top, height) << row.id;
                // One base.y is 8 dialog units, so even the closed field must be taller than that.
                EXPECT_GT(place.bottom - place.top, base.y) << row.id;
            } else {
                EXPECT_EQ(place.bottom - place.top, height) << row.id;
            }
        }
    });
}

TEST_F(GeometryTest, PlatformFaceIsReplacedByTheSansFaceAndUnitsFollowTheFontSize) {
    const BaseUnits shellDlg = BaseOfDialogIn(u"MS Shell Dlg", 8);
    const BaseUnits dejaVu = BaseOfDialogIn(u"DejaVu Sans", 8);
    const BaseUnits large = BaseOfDialogIn(u"MS Shell Dlg", 16);
    EXPECT_EQ(shellDlg.x, dejaVu.x);
    EXPECT_EQ(shellDlg.y, dejaVu.y);
    // Twice the point size should give about twice the height; the integer bounds allow 1.7 to 2.3
    // times. A height of 13 at 8 points accepts 23 to 29 at 16.
    EXPECT_GE(large.y * 10, shellDlg.y * 17);
    EXPECT_LE(large.y * 10, shellDlg.y * 23);
    EXPECT_GE(large.x * 10, shellDlg.x * 16);
}

// A combo box's closed field follows the dialog font, about as tall as a one-line edit of the
// template (12 to 14 dialog units), at every font size and so at every screen resolution.
TEST_F(GeometryTest, ClosedComboBoxHeightFollowsTheDialogFont) {
    for (WORD points : std::initializer_list<WORD>{6, 8, 12, 16}) {
        SCOPED_TRACE(points);
        const DialogTemplate dialog{
            WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 150, 104, u"Font", points, u"MS Shell Dlg", kRows};
        DialogSession session;
        session.Run(dialog, [&](HWND window) {
            const BaseUnits base = BaseOf(window);
            for (int id : {kList, kSortedCombo}) {
                RECT place{};
                ASSERT_TRUE(CeUiTestControlRect(window, id, &place));
                const double units = (place.bottom - place.top) * 8.0 / base.y;
                EXPECT_GE(units, 12.0) << id;
                EXPECT_LE(units, 14.0) << id;
            }
        });
    }
}

std::uint32_t BigEndian32(const std::vector<unsigned char>& bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
        (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

TEST_F(GeometryTest, ScreenshotHookSavesTheDrawnDialogThenClosesIt) {
    const std::string path = state_.path() + "/dialog.png";
    ::setenv("TANDREL_UI_SCREENSHOT", path.c_str(), 1);
    DialogSession session;
    RECT client{};
    session.onMessage = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG) {
            // The size is taken during WM_INITDIALOG, while the dialog exists; after Run the
            // handle could no longer be measured.
            client = {0, 0, kTestDialog.cx, kTestDialog.cy};
            MapDialogRect(dialog, &client);
        }
        return 0;
    };
    // With a null driver no second thread ends the dialog, so the hook has to close it or Run
    // would not return.
    const INT_PTR result = session.Run(kTestDialog, nullptr);
    ::unsetenv("TANDREL_UI_SCREENSHOT");

    EXPECT_EQ(result, IDCANCEL);  // closed as by its close box
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> png{std::istreambuf_iterator<char>(file), {}};
    // The signature takes 8 bytes, the chunk's length and type 8 more, and width and height 4
    // each, so the reads at 16 and 20 need 24 bytes.
    ASSERT_GE(png.size(), 24u);
    const std::vector<unsigned char> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(signature.begin(), signature.end(), png.begin()));
    EXPECT_EQ(BigEndian32(png, 16), static_cast<std::uint32_t>(client.right));   // IHDR width
    EXPECT_EQ(BigEndian32(png, 20), static_cast<std::uint32_t>(client.bottom));  // IHDR height
}

}  // namespace
