/*
 * Shows a modal dialog on the calling thread and records each message its procedure gets, while an
 * optional driver works on it from a second thread. Run publishes the session and Proc routes
 * messages to Handle. The lock lets the driver read the records while more arrive.
 */
#include "dialog_session.h"

#include <cstdlib>

namespace ui_test {

namespace {
DialogSession* running = nullptr;  // the session whose dialog is up, for messages after WM_INITDIALOG
}

INT_PTR DialogSession::Run(const DialogTemplate& dialog, Driver driver, HWND owner) {
    driver_ = std::move(driver);
    // Kept so that a Run made from inside another dialog's handler gives the outer session its
    // messages back.
    DialogSession* outer = running;
    running = this;
    const INT_PTR result = DialogBoxIndirectParamW(nullptr, &dialog, owner, &Proc, reinterpret_cast<LPARAM>(this));
    running = outer;
    // The driver may use the caller's locals by reference, so it must finish before Run returns.
    if (driverThread_.joinable()) driverThread_.join();
    return result;
}

INT_PTR CALLBACK DialogSession::Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogSession* session = message == WM_INITDIALOG ? reinterpret_cast<DialogSession*>(lParam) : running;
    return session ? session->Handle(dialog, message, wParam, lParam) : 0;
}

INT_PTR DialogSession::Handle(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    {
        // The block ends the lock before onMessage runs; a handler that calls Commands would
        // otherwise lock the same mutex twice.
        std::lock_guard guard(lock_);
        messages_.push_back(message);
        if (message == WM_COMMAND) {
            commands_.push_back({LOWORD(wParam), HIWORD(wParam), lParam, std::this_thread::get_id()});
        }
    }
    if (message == WM_INITDIALOG) {
        initParam_ = lParam;
        dialog_ = dialog;
        if (driver_) {
            driverThread_ = std::thread([this, dialog] {
                driver_(dialog);
                EndDialog(dialog, kDriverDone);
            });
        }
    }
    // A nonzero result also skips the IDCANCEL handling below.
    if (onMessage) {
        if (const INT_PTR handled = onMessage(dialog, message, wParam, lParam)) return handled;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

std::vector<Command> DialogSession::Commands() const {
    std::lock_guard guard(lock_);
    return commands_;
}

void DialogSession::ClearCommands() {
    std::lock_guard guard(lock_);
    commands_.clear();
}

std::vector<UINT> DialogSession::Messages() const {
    std::lock_guard guard(lock_);
    return messages_;
}

void DialogTest::SetUp() { ::setenv("QT_QPA_PLATFORM", "offscreen", 1); }

std::u16string DlgText(HWND dialog, int id) {
    WCHAR text[128] = {};
    const UINT units = GetDlgItemTextW(dialog, id, text, 128);
    return std::u16string(text, units);
}

}  // namespace ui_test
