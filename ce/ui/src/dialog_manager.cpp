// The dialog manager's calls. Windows exist only inside the GUI plugin; until a dialog has
// started it there is no window, and every call on one fails.
#include <string>

#include "ce/errors.h"
#include "ce/sync.h"
#include "ce/ui.h"
#include "ui_plugin_loader.h"

namespace {

// Kept per thread, so a failing call on one thread cannot replace the text another thread is about
// to read. DialogBoxIndirectParamW clears it on entry, so it stays empty when the plugin has
// started and its own dialogBox call fails.
thread_local std::string failureText;

// Sets the last error here because the plugin, which reports its own failures, is not running to
// do so. With a non-null result the last error is left alone.
const UiPluginApi* Plugin() {
    const UiPluginApi* api = RunningUiPlugin();
    if (!api) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return api;
}

}  // namespace

// A failure before the plugin runs gives -1 with both a last error and a text. After that the
// plugin's result is passed on unchanged: a parent handle that names no window gives 0 and only a
// last error.
INT_PTR DialogBoxIndirectParamW(HINSTANCE, LPCDLGTEMPLATEW dialog, HWND parent, DLGPROC dialogProc, LPARAM initParam) {
    failureText.clear();
    if (!dialog || !dialogProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        failureText = "cannot show the dialog: no template or no dialog procedure";
        return -1;
    }
    // StartUiPlugin writes the code and the text only on its failing paths, so both stay as set
    // here when it succeeds.
    DWORD error = ERROR_SUCCESS;
    const UiPluginApi* api = StartUiPlugin(error, failureText);
    if (!api) {
        SetLastError(error);
        return -1;
    }
    return api->dialogBox(dialog, parent, dialogProc, initParam);
}

// Never null: an empty string means no text was recorded. The pointer goes into this thread's
// string, so copy the text before the thread shows another dialog.
const char* CeDialogFailureText() { return failureText.c_str(); }

BOOL EndDialog(HWND dialog, INT_PTR result) {
    const UiPluginApi* api = Plugin();
    return api ? api->endDialog(dialog, result) : FALSE;
}

HWND GetDlgItem(HWND dialog, int id) {
    const UiPluginApi* api = Plugin();
    return api ? api->getDlgItem(dialog, id) : nullptr;
}

int GetDlgCtrlID(HWND control) {
    const UiPluginApi* api = Plugin();
    return api ? api->getDlgCtrlId(control) : 0;
}

// Asks RunningUiPlugin directly instead of Plugin(): before the first dialog, FALSE is a proper
// answer and not an error, so the last error stays untouched.
BOOL IsWindow(HWND window) {
    const UiPluginApi* api = RunningUiPlugin();
    return api ? api->isWindow(window) : FALSE;
}

// The 0 returned without a plugin is also an ordinary answer to many messages, so the result alone
// does not reveal a failure.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const UiPluginApi* api = Plugin();
    return api ? api->sendMessage(window, message, wParam, lParam) : 0;
}

// Resolves the id first and sends only when that worked. For an unknown id CB_GETCURSEL therefore
// gives 0, the same as "first entry selected", and not CB_ERR.
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SendMessageW(control, message, wParam, lParam) : 0;
}

// Compared with TRUE exactly, because a negative answer such as CB_ERR is non-zero and would
// otherwise pass as success.
BOOL SetWindowTextW(HWND window, LPCWSTR text) {
    return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) == TRUE;
}

int GetWindowTextW(HWND window, LPWSTR text, int maxUnits) {
    if (!text || maxUnits <= 0) return 0;
    // Terminated before the message goes out, so the caller gets a valid empty string even when no
    // window answers.
    text[0] = 0;
    // maxUnits includes the terminator: with 4 units, "ABCDEFG" comes back as "ABC" and the result
    // is 3.
    return static_cast<int>(
        SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(maxUnits), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthW(HWND window) { return static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)); }

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SetWindowTextW(control, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int maxUnits) {
    // Done before the lookup, since an unknown id returns without reaching GetWindowTextW, which
    // would clear the buffer. A null or zero-sized buffer is skipped here and turned away there.
    if (text && maxUnits > 0) text[0] = 0;
    HWND control = GetDlgItem(dialog, id);
    return control ? static_cast<UINT>(GetWindowTextW(control, text, maxUnits)) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) return FALSE;
    // The answer is ignored: TRUE from this function means only that the control exists.
    SendMessageW(control, BM_SETCHECK, check, 0);
    return TRUE;
}

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
    // A reversed range also ends here, because no checkId can lie between a larger firstId and a
    // smaller lastId.
    if (checkId < firstId || checkId > lastId) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The button to check is looked up before anything changes, so when it is missing the other
    // buttons keep their checks.
    if (!GetDlgItem(dialog, checkId)) return FALSE;
    for (int id = firstId; id <= lastId; ++id) {
        // Ids in the range may have gaps; those without a control are skipped and the call still
        // succeeds.
        if (HWND control = GetDlgItem(dialog, id)) {
            SendMessageW(control, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    return control ? static_cast<UINT>(SendMessageW(control, BM_GETCHECK, 0, 0)) : BST_UNCHECKED;
}

// The result is the former state and not success: TRUE when the window was disabled before the
// call.
BOOL EnableWindow(HWND window, BOOL enable) {
    const UiPluginApi* api = Plugin();
    return api ? api->enableWindow(window, enable) : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
    const UiPluginApi* api = Plugin();
    return api ? api->isWindowEnabled(window) : FALSE;
}

BOOL MapDialogRect(HWND dialog, RECT* rect) {
    const UiPluginApi* api = Plugin();
    return api ? api->mapDialogRect(dialog, rect) : FALSE;
}

DWORD CeWaitServingDialogs(HANDLE object, DWORD timeoutMs) {
    const UiPluginApi* api = RunningUiPlugin();
    // Having no plugin is no failure here: with no dialog to serve, a plain wait does the same
    // job, and the last error is not touched first.
    return api ? api->waitServing(object, timeoutMs) : WaitForSingleObject(object, timeoutMs);
}

BOOL CeUiTestClick(HWND dialog, int id) {
    const UiPluginApi* api = Plugin();
    return api ? api->testClick(dialog, id) : FALSE;
}

BOOL CeUiTestSelect(HWND dialog, int id, int index) {
    const UiPluginApi* api = Plugin();
    return api ? api->testSelect(dialog, id, index) : FALSE;
}

BOOL CeUiTestType(HWND dialog, int id, LPCWSTR text) {
    const UiPluginApi* api = Plugin();
    return api ? api->testType(dialog, id, text) : FALSE;
}

BOOL CeUiTestClose(HWND dialog) {
    const UiPluginApi* api = Plugin();
    return api ? api->testClose(dialog) : FALSE;
}

BOOL CeUiTestControlRect(HWND dialog, int id, RECT* pixels) {
    const UiPluginApi* api = Plugin();
    return api ? api->testControlRect(dialog, id, pixels) : FALSE;
}

BOOL CeUiTestClientRect(HWND dialog, RECT* pixels) {
    const UiPluginApi* api = Plugin();
    return api ? api->testClientRect(dialog, pixels) : FALSE;
}

BOOL CeUiTestKey(HWND dialog, UINT virtualKey, UINT modifiers) {
    const UiPluginApi* api = Plugin();
    return api ? api->testKey(dialog, virtualKey, modifiers) : FALSE;
}

int CeUiTestFocus(HWND dialog) {
    const UiPluginApi* api = Plugin();
    return api ? api->testFocus(dialog) : 0;
}

BOOL CeUiTestDroppedListRect(HWND dialog, int id, RECT* pixels) {
    const UiPluginApi* api = Plugin();
    return api ? api->testDroppedListRect(dialog, id, pixels) : FALSE;
}

BOOL CeUiTestWheel(HWND dialog, int id, int notches) {
    const UiPluginApi* api = Plugin();
    return api ? api->testWheel(dialog, id, notches) : FALSE;
}

// Fontconfig, loaded with Qt, keeps its caches until the process ends; a leak checker of a
// sanitizer build is told so. Without a sanitizer nothing calls this.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    // One suppression per line; the part after "leak:" is matched against the module, function and
    // file names in a leak's stack.
    return "leak:libfontconfig.so\n";
}
