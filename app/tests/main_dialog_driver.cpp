/*
 * Runs the main dialog modally on the calling thread while a second thread plays the user.
 * RunMainDialog publishes the driver through currentDriver; DrivenProc forwards each message to
 * the program's own procedure and starts the thread at WM_INITDIALOG. The two variables serve one
 * run at a time, so runs must not overlap. The remaining helpers read controls and files, store
 * pins and wait for conditions.
 */
#include "main_dialog_driver.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "app_state.h"
#include "ce/files.h"
#include "ce/sync.h"
#include "i2c.h"
#include "main_dialog.h"

namespace main_dialog_testing {

namespace {

const std::function<void(HWND)>* currentDriver = nullptr;
std::thread driverThread;

INT_PTR CALLBACK DrivenProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // The program handles the message first, so the driver meets a dialog that is already set up.
    const INT_PTR result = MainDialogProc(dialog, message, wParam, lParam);
    if (message == WM_INITDIALOG) {
        driverThread = std::thread([dialog, driver = currentDriver] {
            (*driver)(dialog);
            // The driver may have closed the dialog itself, with Escape for instance.
            if (IsWindow(dialog)) CeUiTestClose(dialog);
        });
    }
    return result;
}

}  // namespace

void PrepareProgram() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    g_app.settingsPath = kSettingsPath;
}

INT_PTR RunMainDialog(const std::function<void(HWND)>& driver) {
    EXPECT_TRUE(RegisterMainDialogResource());
    HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(kMainDialogResource), RT_DIALOG);
    auto dialog = static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(nullptr, resource)));
    EXPECT_EQ(dialog, &MainDialogTemplate());
    currentDriver = &driver;
    const INT_PTR result = DialogBoxIndirectParamW(nullptr, dialog, nullptr, &DrivenProc, 0);
    // The driver may use the caller's locals, so it must end before this returns. Assigning a new
    // thread over one still joinable would also terminate the program. Without WM_INITDIALOG there
    // is nothing to join.
    if (driverThread.joinable()) driverThread.join();
    currentDriver = nullptr;
    EXPECT_NE(result, -1) << CeDialogFailureText();
    return result;
}

void StorePins(int instance, PinId scl, PinId sda) {
    // Builds a one-digit name, so instance must be 0 to 9: 1 gives I2C1.
    const WCHAR name[] = {u'I', u'2', u'C', static_cast<WCHAR>(u'0' + instance), 0};
    I2cHandle handle = I2cInit(name);
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(I2cSetParam(handle, I2cParamIoScl, scl, FALSE));
    EXPECT_TRUE(I2cSetParam(handle, I2cParamIoSda, sda, FALSE));
    I2cDeinit(handle);
}

std::u16string DlgText(HWND dialog, int id) {
    WCHAR text[256] = {};
    const UINT units = GetDlgItemTextW(dialog, id, text, 256);
    return std::u16string(text, units);
}

std::u16string ListEntry(HWND dialog, int id, int index) {
    // The length leaves out the terminator, hence the extra unit below, which the last resize
    // drops again. A negative length means there is no such entry.
    const LRESULT length = SendDlgItemMessageW(dialog, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0) return u"<none>";
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::vector<std::u16string> ListEntries(HWND dialog, int id) {
    std::vector<std::u16string> entries;
    const LRESULT count = SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0);
    // An error count of -1 skips the loop and gives an empty list.
    for (int i = 0; i < count; ++i) entries.push_back(ListEntry(dialog, id, i));
    return entries;
}

bool WaitUntil(const std::function<bool()>& condition) {
    for (int waited = 0; waited < 10000; ++waited) {
        if (condition()) return true;
        Sleep(1);
    }
    // One last look, for a condition that came true during the final sleep.
    return condition();
}

std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ReadSettingsFile() { return ReadHostFile(CeModulePathToHost(kSettingsPath)); }

}  // namespace main_dialog_testing
