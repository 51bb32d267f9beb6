/*
 * Checks how single controls behave: radio groups, a drop-down list, a sorted editable combo box
 * and edits. Each test creates a DialogSession whose Run shows kTestDialog and passes its handle
 * to a driver lambda, and the checks run in there while the windows exist. Window messages stand
 * for the program's side and the CeUiTest calls for the user's, so a test can compare what each of
 * them causes. Combo, Entries and Checks turn control state into values that can be compared
 * whole.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "ce/errors.h"
#include "dialog_session.h"

namespace {

using namespace ui_test;
using ControlsTest = DialogTest;

// Queries leave out the last two arguments; a null text then travels as an lParam of 0.
LRESULT Combo(HWND dialog, int id, UINT message, WPARAM wParam = 0, const WCHAR* text = nullptr) {
    return SendDlgItemMessageW(dialog, id, message, wParam, reinterpret_cast<LPARAM>(text));
}

std::vector<std::u16string> Entries(HWND dialog, int id) {
    std::vector<std::u16string> entries;
    // An error answer is negative, so the loop does not run and the result is an empty vector.
    const LRESULT count = Combo(dialog, id, CB_GETCOUNT);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = Combo(dialog, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(i));
        // CB_GETLBTEXT carries no buffer size, so entries read through this helper must be shorter
        // than 64 units.
        WCHAR buffer[64] = {};
        // The number of units copied must equal the length that CB_GETLBTEXTLEN gave just before.
        EXPECT_EQ(
            SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer)),
            length);
        entries.emplace_back(buffer);
    }
    return entries;
}

// The order is A1, A2, B1, B2, B3, so {1, 0, 0, 0, 1} means A1 and B3 are checked.
std::array<UINT, 5> Checks(HWND dialog) {
    return {IsDlgButtonChecked(dialog, kRadioA1), IsDlgButtonChecked(dialog, kRadioA2),
            IsDlgButtonChecked(dialog, kRadioB1), IsDlgButtonChecked(dialog, kRadioB2),
            IsDlgButtonChecked(dialog, kRadioB3)};
}

// Groups run from a WS_GROUP control to the next one; a click on an auto radio button unchecks
// the other auto radio buttons of its group only.
TEST_F(ControlsTest, AutoRadioButtonsExcludeEachOtherWithinTheirGroup) {
    DialogSession session;
    session.Run(kTestDialog, [](HWND dialog) {
        using C = std::array<UINT, 5>;
        // B3 is checked first so that the clicks in group A can be seen to leave group B alone.
        ASSERT_TRUE(CheckRadioButton(dialog, kRadioB1, kRadioB3, kRadioB3));
        ASSERT_TRUE(CeUiTestClick(dialog, kRadioA1));
        EXPECT_EQ(Checks(dialog), (C{1, 0, 0, 0, 1}));
        ASSERT_TRUE(CeUiTestClick(dialog, kRadioA2));
        EXPECT_EQ(Checks(dialog), (C{0, 1, 0, 0, 1}));
        ASSERT_TRUE(CeUiTestClick(dialog, kRadioA2));  // clicking the checked one keeps it checked
        EXPECT_EQ(Checks(dialog), (C{0, 1, 0, 0, 1}));
        ASSERT_TRUE(CeUiTestClick(dialog, kRadioB1));
        // Now group B reacts: B3 loses its check to B1, while A2 in the other group keeps its own.
        EXPECT_EQ(Checks(dialog), (C{0, 1, 1, 0, 0}));

        // Setting a check directly touches that button only, as on the platform.
        ASSERT_TRUE(CheckDlgButton(dialog, kRadioB2, BST_CHECKED));
        EXPECT_EQ(Checks(dialog), (C{0, 1, 1, 1, 0}));
        // Clears the double check left by the line above. It works on the id range, sending every
        // button from B1 to B3 its state, so B1 goes off and B2 stays on.
        ASSERT_TRUE(CheckRadioButton(dialog, kRadioB1, kRadioB3, kRadioB2));
        EXPECT_EQ(Checks(dialog), (C{0, 1, 0, 1, 0}));
        EXPECT_FALSE(CheckRadioButton(dialog, kRadioB1, kRadioB3, kRadioA1));  // outside the range
        // A push button has no check state and reads as unchecked.
        EXPECT_EQ(IsDlgButtonChecked(dialog, kGo), BST_UNCHECKED);
    });
}

// CB_ADDSTRING answers with the new entry's index. The answers 0, 1, 2 show that entries are
// appended and not sorted, as "I2C3" stays ahead of "I2C1", and adding them selects nothing.
TEST_F(ControlsTest, DropDownListKeepsOrderAndSelectsOnlyWhenAsked) {
    DialogSession session;
    session.Run(kTestDialog, [](HWND dialog) {
        EXPECT_EQ(Combo(dialog, kList, CB_ADDSTRING, 0, u"I2C3"), 0);
        EXPECT_EQ(Combo(dialog, kList, CB_ADDSTRING, 0, u"I2C1"), 1);
        EXPECT_EQ(Combo(dialog, kList, CB_ADDSTRING, 0, u"i2c9"), 2);
        EXPECT_EQ(Entries(dialog, kList), (std::vector<std::u16string>{u"I2C3", u"I2C1", u"i2c9"}));
        EXPECT_EQ(Combo(dialog, kList, CB_GETCURSEL), CB_ERR);
        EXPECT_EQ(DlgText(dialog, kList), u"");

        EXPECT_EQ(Combo(dialog, kList, CB_SETCURSEL, 2), 2);
        EXPECT_EQ(DlgText(dialog, kList), u"i2c9");
        EXPECT_EQ(Combo(dialog, kList, CB_SETCURSEL, 3), CB_ERR);  // past the end clears the selection
        EXPECT_EQ(Combo(dialog, kList, CB_GETCURSEL), CB_ERR);
        EXPECT_EQ(Combo(dialog, kList, CB_GETLBTEXTLEN, 3), CB_ERR);
        // The 'x' is a marker: a failed CB_GETLBTEXT must leave the caller's buffer as it was.
        WCHAR unused[8] = {u'x'};
        EXPECT_EQ(SendDlgItemMessageW(dialog, kList, CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(unused)), CB_ERR);
        EXPECT_EQ(unused[0], u'x');

        EXPECT_FALSE(SetDlgItemTextW(dialog, kList, u"I2C1"));  // a list has no text of its own
        EXPECT_EQ(Combo(dialog, kList, CB_RESETCONTENT), CB_OKAY);
        EXPECT_EQ(Combo(dialog, kList, CB_GETCOUNT), 0);
    });
}

// The select-string search: the first entry after `start` (from the top for -1, wrapping
// round) that begins with the text, without regard to case; no match keeps the selection.
TEST_F(ControlsTest, SelectStringFindsTheFirstEntryBeginningWithTheText) {
    // With entries I2C3, I2C1 and i2c9, a start of 0 begins at entry 1, so "I2C" finds I2C1. A
    // start of 2 is the last entry, so the search goes on at the top and "I2C3" finds 0. "I2C10"
    // is longer than the I2C1 entry and matches nothing, so the selection stays at 2. An empty
    // text begins every entry and so finds the first.
    const struct {
        WPARAM start;
        const WCHAR* text;
        LRESULT found;
        LRESULT selectedAfter;
    } cases[] = {
        {static_cast<WPARAM>(-1), u"I2C1", 1, 1},
        {static_cast<WPARAM>(-1), u"i2c1", 1, 1},
        {static_cast<WPARAM>(-1), u"I2C", 0, 0},
        {0, u"I2C", 1, 1},
        {2, u"I2C3", 0, 0},  // wraps round
        {static_cast<WPARAM>(-1), u"I2C4", CB_ERR, 2},
        {static_cast<WPARAM>(-1), u"I2C10", CB_ERR, 2},
        {static_cast<WPARAM>(-1), u"", 0, 0},
    };
    DialogSession session;
    session.Run(kTestDialog, [&](HWND dialog) {
        for (const WCHAR* entry : {u"I2C3", u"I2C1", u"i2c9"}) Combo(dialog, kList, CB_ADDSTRING, 0, entry);
        for (const auto& c : cases) {
            // Every case starts with entry 2 selected, so a search without a match must show 2 and
            // not what the previous case found.
            Combo(dialog, kList, CB_SETCURSEL, 2);
            EXPECT_EQ(Combo(dialog, kList, CB_SELECTSTRING, c.start, c.text), c.found) << static_cast<long>(c.start);
            EXPECT_EQ(Combo(dialog, kList, CB_GETCURSEL), c.selectedAfter);
        }
        // The exact search still ignores case, so "I2C9" finds "i2c9", but it needs the whole
        // entry: "I2C" alone finds nothing.
        EXPECT_EQ(Combo(dialog, kList, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), u"I2C9"), 2);
        EXPECT_EQ(Combo(dialog, kList, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), u"I2C"), CB_ERR);
    });
}

TEST_F(ControlsTest, SortedEditableComboOrdersEntriesAndKeepsWhatWasTyped) {
    DialogSession session;
    session.Run(kTestDialog, [](HWND dialog) {
        // Typed before the entries are added, so the later checks show that inserting neither
        // changes the text nor selects an entry.
        ASSERT_TRUE(CeUiTestType(dialog, kSortedCombo, u"0x2"));
        EXPECT_EQ(Combo(dialog, kSortedCombo, CB_ADDSTRING, 0, u"0x50"), 0);
        EXPECT_EQ(Combo(dialog, kSortedCombo, CB_ADDSTRING, 0, u"0x1a"), 0);
        // The order ignores case: 'B' has a smaller code than 'a', so a plain comparison would put
        // "0x1B" first and answer 0.
        EXPECT_EQ(Combo(dialog, kSortedCombo, CB_ADDSTRING, 0, u"0x1B"), 1);
        EXPECT_EQ(Combo(dialog, kSortedCombo, CB_ADDSTRING, 0, u"0x08"), 0);
        EXPECT_EQ(Entries(dialog, kSortedCombo), (std::vector<std::u16string>{u"0x08", u"0x1a", u"0x1B", u"0x50"}));
        EXPECT_EQ(DlgText(dialog, kSortedCombo), u"0x2");
        EXPECT_EQ(Combo(dialog, kSortedCombo, CB_GETCURSEL), CB_ERR);

        EXPECT_EQ(Combo(dialog, kSortedCombo, CB_SETCURSEL, 3), 3);
        EXPECT_EQ(DlgText(dialog, kSortedCombo), u"0x50");
        EXPECT_EQ(Combo(dialog, kSortedCombo, CB_ADDSTRING, 0, u"0x10"), 1);  // selection moves with its entry
        // "0x50" was entry 3; "0x10" went in at 1, ahead of it, so the selected entry is now
        // number 4.
        EXPECT_EQ(Combo(dialog, kSortedCombo, CB_GETCURSEL), 4);

        EXPECT_TRUE(SetDlgItemTextW(dialog, kSortedCombo, u"0x77"));
        EXPECT_EQ(DlgText(dialog, kSortedCombo), u"0x77");
        Combo(dialog, kSortedCombo, CB_RESETCONTENT);
        EXPECT_EQ(Combo(dialog, kSortedCombo, CB_GETCOUNT), 0);
        // Resetting empties the edit field as well as the list, even though the text "0x77" was
        // set by the program and is no entry.
        EXPECT_EQ(DlgText(dialog, kSortedCombo), u"");
    });
}

// The unit count includes the terminator: 4 units give "ABC" and 3 copied, 1 unit gives just the
// terminator, and 8 units hold all seven letters. The unknown id 999 copies nothing but still
// leaves an empty string.
TEST_F(ControlsTest, GetDlgItemTextIsBoundedAndAlwaysTerminated) {
    const struct {
        int id;
        int units;
        UINT copied;
        std::u16string text;
    } cases[] = {
        {kEdit, 4, 3, u"ABC"},      {kEdit, 1, 0, u""}, {kEdit, 8, 7, u"ABCDEFG"},
        {kEdit, 64, 7, u"ABCDEFG"}, {999, 8, 0, u""},  // no such control
    };
    DialogSession session;
    session.Run(kTestDialog, [&](HWND dialog) {
        ASSERT_TRUE(SetDlgItemTextW(dialog, kEdit, u"ABCDEFG"));
        for (const auto& c : cases) {
            // The largest case passes 64 units and then looks at index 64, so the array must be
            // longer than 64.
            std::array<WCHAR, 66> buffer;
            // The filler shows both a missing terminator and a write past the stated size, as the
            // unit just behind it must still be '#'.
            buffer.fill(u'#');
            EXPECT_EQ(GetDlgItemTextW(dialog, c.id, buffer.data(), c.units), c.copied) << c.units;
            EXPECT_EQ(std::u16string(buffer.data()), c.text) << c.units;
            EXPECT_EQ(buffer[static_cast<std::size_t>(c.units)], u'#') << "wrote past the buffer of " << c.units;
        }
    });
}

// Setting an edit's text reports EN_CHANGE like typing does; the dialog procedure may use the
// dialog from inside that notification.
TEST_F(ControlsTest, ProgramSetEditTextNotifiesAndTheNotificationMayUseTheDialog) {
    DialogSession session;
    session.onMessage = [](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_COMMAND && LOWORD(wParam) == kEdit && HIWORD(wParam) == EN_CHANGE) {
            // Reads the edit and sets the label while the SetDlgItemTextW call on the edit is
            // still in progress, so messages to the dialog must work when nested.
            SetDlgItemTextW(dialog, kLabel, (u"seen " + DlgText(dialog, kEdit)).c_str());
        }
        return 0;
    };
    session.Run(kTestDialog, [&](HWND dialog) {
        ASSERT_TRUE(SetDlgItemTextW(dialog, kEdit, u"0x10"));
        // The label is ready as soon as the call on the edit returns, so the notification runs
        // inside that call and is not queued.
        EXPECT_EQ(DlgText(dialog, kLabel), u"seen 0x10");
        ASSERT_TRUE(SetDlgItemTextW(dialog, kLabel, u"plain"));  // static text: no notification
        const auto commands = session.Commands();
        // The label was set twice, by the handler and by the driver, yet the edit's change is the
        // only command.
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].id, kEdit);
        EXPECT_EQ(commands[0].code, EN_CHANGE);
    });
}

// Text the program sets shows from its first character, the caret before it; what the user
// types leaves the caret after it.
TEST_F(ControlsTest, ProgramSetTextShowsFromItsStart) {
    auto selection = [](HWND dialog, int id) {
        // 99 is a marker that neither expected selection uses, so a value the message did not
        // write shows up.
        DWORD start = 99, end = 99;
        const LRESULT both = SendDlgItemMessageW(dialog, id, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                                                 reinterpret_cast<LPARAM>(&end));
        // EM_GETSEL answers twice, through the pointers and packed with the start in the low word:
        // a caret at 5 gives 5 | 5 << 16 = 327685.
        EXPECT_EQ(both, static_cast<LRESULT>(start | end << 16));
        return std::array<DWORD, 2>{start, end};
    };
    DialogSession session;
    session.Run(kTestDialog, [&](HWND dialog) {
        ASSERT_TRUE(SetDlgItemTextW(dialog, kEdit, u"A string longer than its field"));
        EXPECT_EQ(selection(dialog, kEdit), (std::array<DWORD, 2>{0, 0}));
        ASSERT_TRUE(CeUiTestType(dialog, kEdit, u"typed"));
        // Five typed letters leave an empty selection at 5, behind the last one.
        EXPECT_EQ(selection(dialog, kEdit), (std::array<DWORD, 2>{5, 5}));
    });
}

}  // namespace
