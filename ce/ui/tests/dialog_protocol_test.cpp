/*
 * Checks what passes between a dialog and its procedure: which messages arrive, in what order and
 * with what arguments, and what a call on a missing window returns. DialogSession records the
 * messages and commands its procedure receives, while a driver lambda acts on the running dialog.
 * Some records are compared inside the driver and others after Run has returned, when the handles
 * are stale. A test that needs its own answer to a message sets onMessage before Run.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ce/errors.h"
#include "dialog_session.h"

namespace {

using namespace ui_test;
using ProtocolTest = DialogTest;

// The driver ends the dialog with a value of its own, which must come back from Run unchanged. The
// checks on the first and last message fix the lifetime: nothing before WM_INITDIALOG, nothing
// after WM_DESTROY, and an unknown handle afterwards.
TEST_F(ProtocolTest, InitDialogCarriesTheParamAndEndDialogsResultIsReturned) {
    DialogSession session;
    const INT_PTR result = session.Run(kTestDialog, [](HWND dialog) { EXPECT_TRUE(EndDialog(dialog, 4242)); });
    EXPECT_EQ(result, 4242);
    EXPECT_EQ(session.InitParam(), reinterpret_cast<LPARAM>(&session));
    const auto messages = session.Messages();
    // Stops the test here on an empty list, since front and back below need an element.
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), WM_INITDIALOG);
    EXPECT_EQ(messages.back(), WM_DESTROY);
    EXPECT_FALSE(IsWindow(session.Dialog()));
}

TEST_F(ProtocolTest, EndDialogDuringInitDialogNeverRunsTheDialog) {
    DialogSession session;
    session.onMessage = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG) EndDialog(dialog, 9);
        return 0;
    };
    // There is no driver because the dialog ends before it would run. The procedure sees just the
    // two messages, and the result 9 still comes through.
    EXPECT_EQ(session.Run(kTestDialog, nullptr), 9);
    EXPECT_EQ(session.Messages(), (std::vector<UINT>{WM_INITDIALOG, WM_DESTROY}));
}

// Each user action reaches the dialog procedure as WM_COMMAND with the control's id, the
// platform's notification code and the control's handle, on the dialog's own thread.
TEST_F(ProtocolTest, UserActionsArriveAsCommandsWithTheirNotificationCodes) {
    const struct {
        const char* action;
        int id;
        WORD code;
        std::function<BOOL(HWND)> act;
    } cases[] = {
        {"push button", kGo, BN_CLICKED, [](HWND d) { return CeUiTestClick(d, kGo); }},
        {"auto radio button", kRadioB2, BN_CLICKED, [](HWND d) { return CeUiTestClick(d, kRadioB2); }},
        {"check box", kCheck, BN_CLICKED, [](HWND d) { return CeUiTestClick(d, kCheck); }},
        {"list selection", kList, CBN_SELCHANGE, [](HWND d) { return CeUiTestSelect(d, kList, 1); }},
        {"typing into an edit", kEdit, EN_CHANGE, [](HWND d) { return CeUiTestType(d, kEdit, u"0x50"); }},
        {"typing into a combo box", kSortedCombo, CBN_EDITCHANGE,
         [](HWND d) { return CeUiTestType(d, kSortedCombo, u"0x2"); }},
    };
    // The dialog runs on the thread that calls Run, so each command must have been recorded on
    // this one.
    const auto dialogThread = std::this_thread::get_id();
    for (const auto& c : cases) {
        // A new session for each case keeps the commands of one action out of the next one's
        // count.
        DialogSession session;
        HWND control = nullptr;
        session.Run(kTestDialog, [&](HWND dialog) {
            // Two entries are needed so that the list case can select index 1.
            SendDlgItemMessageW(dialog, kList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"I2C1"));
            SendDlgItemMessageW(dialog, kList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"I2C3"));
            // Drops whatever the set-up caused, so the count of one below covers the action alone.
            session.ClearCommands();
            // Fetched while the dialog runs; after Run the handle is only compared with the
            // recorded one and no longer used.
            control = GetDlgItem(dialog, c.id);
            EXPECT_TRUE(c.act(dialog)) << c.action;
        });
        const auto commands = session.Commands();
        ASSERT_EQ(commands.size(), 1u) << c.action;
        EXPECT_EQ(commands[0].id, c.id) << c.action;
        EXPECT_EQ(commands[0].code, c.code) << c.action;
        EXPECT_EQ(commands[0].control, reinterpret_cast<LPARAM>(control)) << c.action;
        EXPECT_EQ(commands[0].thread, dialogThread) << c.action;
    }
}

TEST_F(ProtocolTest, ClickAndSelectionChangeTheControlAsTheUserSees) {
    DialogSession session;
    session.Run(kTestDialog, [](HWND dialog) {
        SendDlgItemMessageW(dialog, kList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"I2C1"));
        SendDlgItemMessageW(dialog, kList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"I2C3"));
        ASSERT_TRUE(CeUiTestSelect(dialog, kList, 1));
        EXPECT_EQ(SendDlgItemMessageW(dialog, kList, CB_GETCURSEL, 0, 0), 1);
        EXPECT_EQ(DlgText(dialog, kList), u"I2C3");
        ASSERT_TRUE(CeUiTestClick(dialog, kCheck));
        EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), BST_CHECKED);
        // The second click takes the check away again: the box toggles by itself, without help
        // from the procedure.
        ASSERT_TRUE(CeUiTestClick(dialog, kCheck));
        EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), BST_UNCHECKED);
        // The two entries have indices 0 and 1, so 2 is the first one out of range.
        EXPECT_FALSE(CeUiTestSelect(dialog, kList, 2));  // no such entry
    });
}

TEST_F(ProtocolTest, DisabledControlsTakeNoInputUntilEnabled) {
    DialogSession session;
    session.Run(kTestDialog, [&](HWND dialog) {
        HWND off = GetDlgItem(dialog, kDisabled);
        EXPECT_FALSE(IsWindowEnabled(off));
        EXPECT_FALSE(CeUiTestClick(dialog, kDisabled));
        // BM_CLICK is the program's way to click. Its answer of 0 proves little, so the empty
        // command list below is what shows that the disabled button ignored it.
        EXPECT_EQ(SendMessageW(off, BM_CLICK, 0, 0), 0);
        EXPECT_TRUE(session.Commands().empty());

        EXPECT_TRUE(EnableWindow(off, TRUE));  // it was disabled
        EXPECT_TRUE(IsWindowEnabled(off));
        EXPECT_TRUE(CeUiTestClick(dialog, kDisabled));
        EXPECT_EQ(session.Commands().size(), 1u);

        HWND edit = GetDlgItem(dialog, kEdit);
        EXPECT_FALSE(EnableWindow(edit, FALSE));  // it was enabled
        EXPECT_FALSE(IsWindowEnabled(edit));
        // Typing is refused as clicking was, so the input calls report a disabled control instead
        // of changing it.
        EXPECT_FALSE(CeUiTestType(dialog, kEdit, u"1"));
    });
}

TEST_F(ProtocolTest, CloseBoxSendsCloseThenCancelUnlessTheProcedureHandlesClose) {
    DialogSession session;
    // The session leaves WM_CLOSE unanswered, so a cancel command follows and the dialog ends with
    // IDCANCEL.
    EXPECT_EQ(session.Run(kTestDialog, [](HWND dialog) { EXPECT_TRUE(CeUiTestClose(dialog)); }), IDCANCEL);
    const auto messages = session.Messages();
    const auto close = std::find(messages.begin(), messages.end(), WM_CLOSE);
    ASSERT_NE(close, messages.end());
    // The command must come directly after WM_CLOSE, with no message between them.
    EXPECT_EQ(*(close + 1), WM_COMMAND);
    const auto commands = session.Commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].id, IDCANCEL);
    EXPECT_EQ(commands[0].code, BN_CLICKED);
    EXPECT_EQ(commands[0].control, 0);  // the template has no cancel button

    DialogSession keepsOpen;
    // Answering non-zero claims WM_CLOSE as handled, so no cancel command follows. The dialog
    // stays open until the driver is finished, which gives kDriverDone.
    keepsOpen.onMessage = [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR { return message == WM_CLOSE; };
    EXPECT_EQ(keepsOpen.Run(kTestDialog, [](HWND dialog) { CeUiTestClose(dialog); }), DialogSession::kDriverDone);
    EXPECT_TRUE(keepsOpen.Commands().empty());
}

// A dialog procedure may show a dialog of its own, owned by its dialog; the owner carries on
// once the inner one has ended.
TEST_F(ProtocolTest, DialogOwnedByARunningDialogRunsInsideItAndReturnsItsResult) {
    DialogSession outer;
    INT_PTR innerResult = 0;
    HWND innerDialog = nullptr;
    outer.onMessage = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_COMMAND && LOWORD(wParam) == kGo) {
            DialogSession inner;
            // Runs a whole dialog inside the outer one's WM_COMMAND, with the outer handle as its
            // parent. The handler returns only when the inner dialog has ended.
            innerResult = inner.Run(
                kTestDialog, [](HWND d) { EXPECT_TRUE(SetDlgItemTextW(d, kEdit, u"inner")); }, dialog);
            // Copied out because the inner session is gone at the end of this block.
            innerDialog = inner.Dialog();
        }
        return 0;
    };
    outer.Run(kTestDialog, [&](HWND dialog) {
        ASSERT_TRUE(CeUiTestClick(dialog, kGo));
        // The result can be read right after the click, because the click does not return before
        // its command has been handled.
        EXPECT_EQ(innerResult, DialogSession::kDriverDone);
        EXPECT_NE(innerDialog, dialog);
        EXPECT_FALSE(IsWindow(innerDialog));
        EXPECT_TRUE(SetDlgItemTextW(dialog, kEdit, u"outer"));
        EXPECT_EQ(DlgText(dialog, kEdit), u"outer");
    });

    // Cleared so that an error left by an earlier call cannot satisfy the check below.
    SetLastError(0);
    // The plugin is already running, so the bad parent is found there: the result is 0 and not the
    // -1 used when the plugin cannot start.
    EXPECT_EQ(DialogBoxIndirectParamW(
                  nullptr, &kTestDialog, reinterpret_cast<HWND>(0x1234),
                  [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; }, 0),
              0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(ProtocolTest, TitleAndControlLookupsFollowTheTemplate) {
    DialogSession session;
    session.Run(kTestDialog, [](HWND dialog) {
        WCHAR title[32] = {};
        // "Test dialog" has 11 units; the terminator is not counted.
        EXPECT_EQ(GetWindowTextW(dialog, title, 32), 11);
        EXPECT_EQ(std::u16string(title), u"Test dialog");
        EXPECT_TRUE(SetWindowTextW(dialog, u"Tandrel V1.3"));
        EXPECT_EQ(GetWindowTextLengthW(dialog), 12);
        EXPECT_EQ(DlgText(dialog, kGo), u"Go");
        // Goes from id to handle and back, so both lookups must agree on the same control.
        EXPECT_EQ(GetDlgCtrlID(GetDlgItem(dialog, kRadioA2)), kRadioA2);

        SetLastError(0);
        EXPECT_EQ(GetDlgItem(dialog, 999), nullptr);
        // The dialog is valid and only the id is unknown, so the code differs from the one for a
        // bad dialog handle.
        EXPECT_EQ(GetLastError(), ERROR_CONTROL_ID_NOT_FOUND);
    });
}

TEST_F(ProtocolTest, HandlesThatNameNoWindowFail) {
    DialogSession session;
    // Run with an empty driver for two effects: it leaves a handle that was once valid, and it has
    // the plugin running, so the failures below come from its own lookup.
    session.Run(kTestDialog, [](HWND) {});
    HWND gone = session.Dialog();
    HWND made_up = reinterpret_cast<HWND>(0x1234);
    for (HWND window : {gone, made_up}) {
        // Reset in each round, so the second handle has to set the error itself.
        SetLastError(0);
        EXPECT_EQ(GetDlgItem(window, kGo), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
        // The answer is 0 and not CB_ERR, because the lookup fails and no message is sent.
        EXPECT_EQ(SendDlgItemMessageW(window, kList, CB_GETCOUNT, 0, 0), 0);
        EXPECT_FALSE(SetDlgItemTextW(window, kEdit, u"x"));
        EXPECT_FALSE(EndDialog(window, 1));
        EXPECT_FALSE(IsWindow(window));
    }
}

}  // namespace
