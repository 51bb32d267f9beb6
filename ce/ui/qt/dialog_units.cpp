#include "dialog_units.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <array>
#include <string_view>

namespace {

// a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

constexpr std::u16string_view kSystemFace = u"MS Shell Dlg";
constexpr WORD kSystemPointSize = 8;
constexpr const char* kSansFace = "DejaVu Sans";

// The platform's names for its dialog face, which exists nowhere here; any other face that is
// missing falls back to a sans-serif face through the style hint.
constexpr std::array<std::u16string_view, 3> kSubstitutedFaces = {u"MS Shell Dlg", u"MS Shell Dlg 2", u"System"};

bool Substituted(std::u16string_view face) {
    const QString name = QString::fromUtf16(face.data(), static_cast<qsizetype>(face.size()));
    for (std::u16string_view known : kSubstitutedFaces) {
        if (name.compare(QString::fromUtf16(known.data(), static_cast<qsizetype>(known.size())), Qt::CaseInsensitive) ==
            0) {
            return true;
        }
    }
    return false;
}

}  // namespace

int DialogUnits::X(int units) const { return MulDiv(units, baseX, 4); }
int DialogUnits::Y(int units) const { return MulDiv(units, baseY, 8); }

QRect DialogUnits::Map(int x, int y, int cx, int cy) const { return {X(x), Y(y), X(cx), Y(cy)}; }

QFont DialogFont(const DialogTemplate& dialog) {
    const bool ownFont = (dialog.style & DS_SETFONT) && !dialog.typeface.empty();
    const std::u16string_view face = ownFont ? dialog.typeface : kSystemFace;
    const WORD points = ownFont && dialog.pointSize ? dialog.pointSize : kSystemPointSize;

    QFont font;
    font.setStyleHint(QFont::SansSerif);
    font.setFamily(Substituted(face) ? QString::fromLatin1(kSansFace)
                                     : QString::fromUtf16(face.data(), static_cast<qsizetype>(face.size())));
    // The platform sizes a font by its em height in pixels at the screen's logical resolution.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? static_cast<int>(screen->logicalDotsPerInchY() + 0.5) : 96;
    font.setPixelSize(std::max(1, MulDiv(points, dpi, 72)));
    return font;
}

DialogUnits UnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    // The average width over the 52 Latin letters, rounded, as the platform measures it.
    const int alphabet =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(alphabet / 26 + 1) / 2, metrics.height()};
}
