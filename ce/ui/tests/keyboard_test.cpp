// The dialog keys every dialog gets from the dialog manager: Tab between tab stops, the arrow
// keys within a group, Enter, Escape and mnemonics.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "dialog_session.h"

namespace {

using namespace ui_test;
using KeyboardTest = DialogTest;

enum : int {
    kNameLabel = 201,
    kName = 202,
    kRed = 210,
    kGreen = 211,
    kGrey = 212,
    kBlue = 213,
    kApply = 220,
    kOther = 221,
    kCheckBox = 222,
    kOff = 223,
};

constexpr std::array kKeyRows{
    LeftText(kNameLabel, u"&Name", 5, 5, 30, 8),
    EditText(kName, 40, 4, 60, 12),
    AutoRadioButton(kRed, u"&Red", 8, 28, 40, 10, WS_GROUP | WS_TABSTOP),
    AutoRadioButton(kGreen, u"&Green", 8, 40, 40, 10),
    AutoRadioButton(kGrey, u"Gr&ey", 8, 52, 40, 10, WS_DISABLED),
    AutoRadioButton(kBlue, u"&Blue", 8, 64, 40, 10),
    GroupBox(IDC_STATIC, u"&Colour", 4, 18, 60, 60),
    PushButton(kApply, u"&Apply", 70, 28, 40, 14, WS_GROUP | WS_TABSTOP),
    PushButton(kOther, u"O&ther", 70, 46, 40, 14),
    AutoCheckBox(kCheckBox, u"Chec&k", 70, 64, 40, 10, WS_GROUP | WS_TABSTOP),
    PushButton(kOff, u"&Off", 70, 80, 40, 14, WS_TABSTOP | WS_DISABLED),
    Control(IDOK, DialogControlClass::Button, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, u"OK", 120, 28, 40, 14),
    PushButton(IDCANCEL, u"Cancel", 120, 46, 40, 14),
};
constexpr DialogTemplate kKeyDialog{
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT, 0, 0, 170, 100, u"Keys", 8, u"MS Shell Dlg", kKeyRows};

struct Clicked {
    int id;
    WORD code;
    bool operator==(const Clicked&) const = default;
};

std::vector<Clicked> Clicks(const DialogSession& session) {
    std::vector<Clicked> clicks;
    for (const Command& command : session.Commands()) clicks.push_back({command.id, command.code});
    return clicks;
}

// The control that has the focus after each key.
std::vector<int> FocusAfter(HWND dialog, UINT key, UINT modifiers, int presses) {
    std::vector<int> focus;
    for (int i = 0; i < presses; ++i) {
        EXPECT_TRUE(CeUiTestKey(dialog, key, modifiers));
        focus.push_back(CeUiTestFocus(dialog));
    }
    return focus;
}

// Tab visits the tab stops in template order, skipping what is disabled, and wraps round; a
// group of radio buttons is one stop, at its checked button once one is checked.
TEST_F(KeyboardTest, TabMovesBetweenTabStopsAndARadioGroupIsOneStop) {
    DialogSession session;
    session.Run(kKeyDialog, [&](HWND dialog) {
        EXPECT_EQ(CeUiTestFocus(dialog), kName);  // the first tab stop
        EXPECT_EQ(FocusAfter(dialog, VK_TAB, 0, 7),
                  (std::vector<int>{kRed, kApply, kOther, kCheckBox, IDOK, IDCANCEL, kName}));
        ASSERT_TRUE(CheckRadioButton(dialog, kRed, kBlue, kBlue));
        EXPECT_EQ(FocusAfter(dialog, VK_TAB, 0, 2), (std::vector<int>{kBlue, kApply}));
        EXPECT_EQ(FocusAfter(dialog, VK_TAB, MOD_SHIFT, 3), (std::vector<int>{kBlue, kName, IDCANCEL}));
        ASSERT_TRUE(EnableWindow(GetDlgItem(dialog, kApply), FALSE) == FALSE);
        EXPECT_EQ(FocusAfter(dialog, VK_TAB, 0, 3), (std::vector<int>{kName, kBlue, kOther}));
        EXPECT_TRUE(session.Commands().empty());  // moving the focus sends nothing
    });
}

// The arrow keys move within the group the WS_GROUP marks delimit, wrapping round and skipping
// disabled controls; a radio button they land on is checked and reports a click. Push buttons
// only take the focus, and an edit keeps the arrow keys for itself.
TEST_F(KeyboardTest, ArrowKeysMoveWithinTheGroupAndCheckTheRadioButton) {
    DialogSession session;
    session.Run(kKeyDialog, [&](HWND dialog) {
        ASSERT_TRUE(CeUiTestKey(dialog, VK_TAB));
        ASSERT_EQ(CeUiTestFocus(dialog), kRed);
        const struct {
            UINT key;
            int focus;
        } steps[] = {{VK_DOWN, kGreen}, {VK_DOWN, kBlue}, {VK_RIGHT, kRed}, {VK_UP, kBlue}, {VK_LEFT, kGreen}};
        for (const auto& step : steps) {
            ASSERT_TRUE(CeUiTestKey(dialog, step.key));
            EXPECT_EQ(CeUiTestFocus(dialog), step.focus);
            for (int id : {kRed, kGreen, kGrey, kBlue}) {
                EXPECT_EQ(IsDlgButtonChecked(dialog, id), id == step.focus ? BST_CHECKED : BST_UNCHECKED) << id;
            }
            EXPECT_EQ(Clicks(session).back(), (Clicked{step.focus, BN_CLICKED}));
        }
        EXPECT_EQ(Clicks(session).size(), std::size(steps));

        session.ClearCommands();
        ASSERT_TRUE(CeUiTestKey(dialog, VK_TAB));
        EXPECT_EQ(FocusAfter(dialog, VK_DOWN, 0, 2), (std::vector<int>{kOther, kApply}));
        ASSERT_TRUE(CeUiTestKey(dialog, VK_TAB, MOD_SHIFT));
        ASSERT_TRUE(CeUiTestKey(dialog, VK_TAB, MOD_SHIFT));
        ASSERT_EQ(CeUiTestFocus(dialog), kName);
        EXPECT_EQ(FocusAfter(dialog, VK_DOWN, 0, 1), (std::vector<int>{kName}));
        EXPECT_TRUE(Clicks(session).empty());
    });
}

// Enter presses the focused push button, else the default one; Escape is IDCANCEL straight
// away, from the Cancel button, without WM_CLOSE.
TEST_F(KeyboardTest, EnterPressesTheFocusedOrDefaultButtonAndEscapeCancels) {
    DialogSession session;
    LPARAM okHandle = 0;
    LPARAM cancelHandle = 0;
    const INT_PTR result = session.Run(kKeyDialog, [&](HWND dialog) {
        okHandle = reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK));
        cancelHandle = reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL));
        ASSERT_TRUE(CeUiTestKey(dialog, VK_RETURN));  // in the edit
        ASSERT_TRUE(CeUiTestKey(dialog, VK_TAB));
        ASSERT_TRUE(CeUiTestKey(dialog, VK_TAB));
        ASSERT_EQ(CeUiTestFocus(dialog), kApply);
        ASSERT_TRUE(CeUiTestKey(dialog, VK_RETURN));
        ASSERT_TRUE(CeUiTestKey(dialog, VK_TAB));
        ASSERT_TRUE(CeUiTestKey(dialog, VK_TAB));
        ASSERT_EQ(CeUiTestFocus(dialog), kCheckBox);
        ASSERT_TRUE(CeUiTestKey(dialog, VK_RETURN));  // not a push button: the default one
        ASSERT_TRUE(CeUiTestKey(dialog, VK_ESCAPE));
    });
    EXPECT_EQ(result, IDCANCEL);
    const std::vector<Command> commands = session.Commands();
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(
        Clicks(session),
        (std::vector<Clicked>{{IDOK, BN_CLICKED}, {kApply, BN_CLICKED}, {IDOK, BN_CLICKED}, {IDCANCEL, BN_CLICKED}}));
    EXPECT_EQ(commands[0].control, okHandle);
    EXPECT_EQ(commands[3].control, cancelHandle);
    const std::vector<UINT> messages = session.Messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), WM_CLOSE), 0);
}

// Without a default push button Enter sends IDOK, from no control when the dialog has none.
TEST_F(KeyboardTest, EnterWithoutADefaultButtonSendsIdOk) {
    DialogSession session;
    session.Run(kTestDialog, [&](HWND dialog) { ASSERT_TRUE(CeUiTestKey(dialog, VK_RETURN)); });
    ASSERT_EQ(session.Commands().size(), 1u);
    EXPECT_EQ(session.Commands()[0].id, IDOK);
    EXPECT_EQ(session.Commands()[0].control, 0);
}

// Alt with a control's mnemonic clicks a button (checking a radio button) or, for a label or
// group box, moves the focus to the control after it; on a button the letter alone does the
// same, while an edit takes the letter as typing. Disabled controls do not answer.
TEST_F(KeyboardTest, MnemonicsClickButtonsAndLabelsFocusTheirControl) {
    DialogSession session;
    session.Run(kKeyDialog, [&](HWND dialog) {
        const struct {
            UINT key;
            UINT modifiers;
            int focus;
            std::vector<Clicked> clicks;
        } steps[] = {
            {'R', MOD_ALT, kRed, {{kRed, BN_CLICKED}}},
            {'A', MOD_ALT, kApply, {{kApply, BN_CLICKED}}},
            {'N', MOD_ALT, kName, {}},
            {'C', MOD_ALT, kApply, {}},                // the group box's
            {'O', MOD_ALT, kApply, {}},                // disabled
            {'E', MOD_ALT, kApply, {}},                // disabled
            {'G', 0, kGreen, {{kGreen, BN_CLICKED}}},  // the letter alone on a button
            {'K', MOD_ALT, kCheckBox, {{kCheckBox, BN_CLICKED}}},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(static_cast<char>(step.key));
            session.ClearCommands();
            ASSERT_TRUE(CeUiTestKey(dialog, step.key, step.modifiers));
            EXPECT_EQ(CeUiTestFocus(dialog), step.focus);
            EXPECT_EQ(Clicks(session), step.clicks);
        }
        EXPECT_EQ(IsDlgButtonChecked(dialog, kGreen), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dialog, kRed), BST_UNCHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dialog, kCheckBox), BST_CHECKED);

        ASSERT_TRUE(CeUiTestKey(dialog, 'N', MOD_ALT));
        session.ClearCommands();
        ASSERT_TRUE(CeUiTestKey(dialog, 'G'));
        EXPECT_EQ(DlgText(dialog, kName), u"g");
        EXPECT_EQ(Clicks(session), (std::vector<Clicked>{{kName, EN_CHANGE}}));
        EXPECT_EQ(DlgText(dialog, kNameLabel), u"&Name");  // the text keeps its mark
    });
}

// A drop-down list takes the arrow keys itself; F4 opens its list below it, and Escape closes
// the list without cancelling the dialog.
TEST_F(KeyboardTest, DropDownListOpensBelowItsComboBox) {
    DialogSession session;
    session.Run(kTestDialog, [&](HWND dialog) {
        for (const WCHAR* entry : {u"I2C1", u"I2C2", u"I2C3"}) {
            SendDlgItemMessageW(dialog, kList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
        }
        ASSERT_EQ(CeUiTestFocus(dialog), kList);
        ASSERT_TRUE(CeUiTestKey(dialog, VK_DOWN));
        EXPECT_EQ(DlgText(dialog, kList), u"I2C1");
        ASSERT_EQ(session.Commands().size(), 1u);
        EXPECT_EQ(session.Commands()[0].code, CBN_SELCHANGE);

        ASSERT_TRUE(CeUiTestKey(dialog, VK_F4));
        EXPECT_EQ(SendDlgItemMessageW(dialog, kList, CB_GETDROPPEDSTATE, 0, 0), TRUE);
        RECT combo{};
        RECT list{};
        ASSERT_TRUE(CeUiTestControlRect(dialog, kList, &combo));
        ASSERT_TRUE(CeUiTestDroppedListRect(dialog, kList, &list));
        EXPECT_GE(list.top, combo.bottom - 1);
        EXPECT_LE(list.top, combo.bottom + 2);
        EXPECT_EQ(list.left, combo.left);
        ASSERT_TRUE(CeUiTestKey(dialog, VK_ESCAPE));
        EXPECT_EQ(SendDlgItemMessageW(dialog, kList, CB_GETDROPPEDSTATE, 0, 0), FALSE);
        EXPECT_FALSE(CeUiTestDroppedListRect(dialog, kList, &list));
        EXPECT_EQ(session.Commands().size(), 1u);
    });
}

}  // namespace
