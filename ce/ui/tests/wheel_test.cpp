// The mouse wheel turns the control with the keyboard focus, wherever the pointer is.
#include <gtest/gtest.h>

#include <vector>

#include "dialog_session.h"

namespace {

using namespace ui_test;
using WheelTest = DialogTest;

LRESULT Selected(HWND dialog, int id) { return SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0); }

// Tab until the control has the focus.
bool FocusOn(HWND dialog, int id) {
    for (int presses = 0; presses < 16 && CeUiTestFocus(dialog) != id; ++presses) CeUiTestKey(dialog, VK_TAB);
    return CeUiTestFocus(dialog) == id;
}

std::vector<int> SelectionChanges(const DialogSession& session) {
    std::vector<int> changed;
    for (const Command& command : session.Commands()) {
        if (command.code == CBN_SELCHANGE) changed.push_back(command.id);
    }
    return changed;
}

}  // namespace

TEST_F(WheelTest, OnlyTheFocusedControlTurns) {
    DialogSession session;
    session.Run(kTestDialog, [&](HWND dialog) {
        for (const WCHAR* entry : {u"one", u"two", u"three"}) {
            SendDlgItemMessageW(dialog, kList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
            SendDlgItemMessageW(dialog, kSortedCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
        }
        SendDlgItemMessageW(dialog, kList, CB_SETCURSEL, 0, 0);
        SendDlgItemMessageW(dialog, kSortedCombo, CB_SETCURSEL, 0, 0);

        // Typing in the edit: the lists under the pointer stay as they are.
        ASSERT_TRUE(FocusOn(dialog, kEdit));
        session.ClearCommands();
        ASSERT_TRUE(CeUiTestWheel(dialog, kList, -1));
        ASSERT_TRUE(CeUiTestWheel(dialog, kSortedCombo, -1));
        EXPECT_EQ(Selected(dialog, kList), 0);
        EXPECT_EQ(Selected(dialog, kSortedCombo), 0);
        EXPECT_TRUE(SelectionChanges(session).empty());

        // The focused list turns, with the pointer on it or anywhere else in the dialog.
        ASSERT_TRUE(FocusOn(dialog, kList));
        ASSERT_TRUE(CeUiTestWheel(dialog, kList, -1));
        EXPECT_EQ(Selected(dialog, kList), 1);
        ASSERT_TRUE(CeUiTestWheel(dialog, kEdit, -1));
        EXPECT_EQ(Selected(dialog, kList), 2);
        ASSERT_TRUE(CeUiTestWheel(dialog, kSortedCombo, 1));
        EXPECT_EQ(Selected(dialog, kList), 1);
        EXPECT_EQ(Selected(dialog, kSortedCombo), 0);
        EXPECT_EQ(SelectionChanges(session), (std::vector<int>{kList, kList, kList}));
        EXPECT_EQ(CeUiTestFocus(dialog), kList);
    });
}
