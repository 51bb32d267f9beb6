#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "ce/errors.h"
#include "ce/sync.h"
#include "dialog_session.h"

namespace {

using namespace ui_test;
using ThreadsTest = DialogTest;

constexpr int kWorkerEntries = 40;

// Fills the list and the label the way a scan thread does while the dialog runs.
DWORD FillFromWorker(LPVOID dialogHandle) {
    HWND dialog = static_cast<HWND>(dialogHandle);
    SendDlgItemMessageW(dialog, kList, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < kWorkerEntries; ++i) {
        const std::u16string text = u"0x" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
        SendDlgItemMessageW(dialog, kList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    SetDlgItemTextW(dialog, kLabel, u"40 Devices");
    SendDlgItemMessageW(dialog, kList, CB_SETCURSEL, 0, 0);
    return 0;
}

TEST_F(ThreadsTest, CallsFromAnotherThreadRunOnTheDialogThread) {
    DialogSession session;
    session.Run(kTestDialog, [&](HWND dialog) {
        FillFromWorker(dialog);  // the driver is itself a second thread
        EXPECT_EQ(SendDlgItemMessageW(dialog, kList, CB_GETCOUNT, 0, 0), kWorkerEntries);
        EXPECT_EQ(DlgText(dialog, kLabel), u"40 Devices");
        ASSERT_TRUE(SetDlgItemTextW(dialog, kEdit, u"x"));  // its EN_CHANGE goes to the dialog thread
    });
    const auto commands = session.Commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].thread, std::this_thread::get_id());
}

// The dialog procedure stops a worker and waits for it while the worker still updates the
// dialog: the wait must carry out the worker's calls or both threads would wait for ever.
TEST_F(ThreadsTest, DialogThreadWaitingForAWorkerServesTheWorkersCalls) {
    DialogSession session;
    LRESULT countAfterWait = -1;
    DWORD waitResult = WAIT_FAILED;
    session.onMessage = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_COMMAND && LOWORD(wParam) == kGo) {
            HANDLE worker = CreateThread(nullptr, 0, &FillFromWorker, dialog, 0, nullptr);
            waitResult = CeWaitServingDialogs(worker, INFINITE);
            CloseHandle(worker);
            countAfterWait = SendDlgItemMessageW(dialog, kList, CB_GETCOUNT, 0, 0);
        }
        return 0;
    };
    session.Run(kTestDialog, [](HWND dialog) { EXPECT_TRUE(CeUiTestClick(dialog, kGo)); });
    EXPECT_EQ(waitResult, WAIT_OBJECT_0);
    EXPECT_EQ(countAfterWait, kWorkerEntries);
}

TEST_F(ThreadsTest, WaitServingTimesOutLikeAPlainWait) {
    DialogSession session;
    DWORD waitResult = WAIT_FAILED;
    session.onMessage = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_COMMAND && LOWORD(wParam) == kGo) {
            HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
            waitResult = CeWaitServingDialogs(never, 0);
            CloseHandle(never);
        }
        return 0;
    };
    session.Run(kTestDialog, [](HWND dialog) { CeUiTestClick(dialog, kGo); });
    EXPECT_EQ(waitResult, WAIT_TIMEOUT);
}

// A worker that outlives the dialog gets failures at once, never a wait without end.
TEST_F(ThreadsTest, CallsFromAnotherThreadAfterTheDialogEndedFailAtOnce) {
    DialogSession session;
    session.Run(kTestDialog, [](HWND) {});
    HWND gone = session.Dialog();
    std::thread late([gone] {
        SetLastError(0);
        EXPECT_FALSE(SetDlgItemTextW(gone, kLabel, u"late"));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
        EXPECT_EQ(SendDlgItemMessageW(gone, kList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"0x50")), 0);
    });
    late.join();
}

TEST_F(ThreadsTest, DialogsRunOnlyOnTheThreadThatShowedTheFirst) {
    DialogSession first;
    first.Run(kTestDialog, [](HWND) {});
    INT_PTR result = 0;
    DWORD error = 0;
    std::thread other([&] {
        result = DialogBoxIndirectParamW(
            nullptr, &kTestDialog, nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; }, 0);
        error = GetLastError();
    });
    other.join();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(error, ERROR_INVALID_THREAD_ID);
}

}  // namespace
