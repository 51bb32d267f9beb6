// The plugin's entry: starts Qt on the first dialog's thread and carries every call of the
// dialog manager to that thread.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QStyleFactory>
#include <QThreadPool>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../src/ui_plugin_api.h"
#include "ce/errors.h"
#include "control_messages.h"
#include "dialog_window.h"
#include "qt_text.h"
#include "window_table.h"

namespace {

const UiPluginHost* host = nullptr;

int argc = 1;
char programName[] = "tandrel";
char* argv[] = {programName, nullptr};

void ForwardQtMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
    const std::string line = "Qt: " + text.toStdString();
    host->debugLine(line.c_str());
    if (type == QtFatalMsg) std::fprintf(stderr, "%s\n", line.c_str());
}

void Reason(char* reason, std::size_t bytes, const std::string& text) {
    if (bytes == 0) return;
    const std::size_t length = std::min(text.size(), bytes - 1);
    std::memcpy(reason, text.data(), length);
    reason[length] = 0;
}

// Qt ends the process when its platform cannot start, so an X display is tried first.
bool XDisplayReachable() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reachable = connection && xcb_connection_has_error(connection) == 0;
    if (connection) xcb_disconnect(connection);
    return reachable;
}

bool StartGui(char* reason, std::size_t reasonBytes) {
    if (QApplication::instance()) return true;
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    const bool usesX = !(platform && *platform) || std::strncmp(platform, "xcb", 3) == 0;
    if (usesX && display && *display && !XDisplayReachable()) {
        Reason(reason, reasonBytes, std::string("cannot connect to the display ") + display);
        return false;
    }
    qInstallMessageHandler(&ForwardQtMessage);
    // Lives for the rest of the process: Qt cannot be started a second time.
    auto* application = new QApplication(argc, argv);
    application->setQuitOnLastWindowClosed(false);
    // Qt's pooled worker threads are joined before the process ends, so that none is still
    // on its way out when the process's last clean-up (a leak check) stops every thread.
    std::atexit([] { QThreadPool::globalInstance()->waitForDone(); });
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    if (!GuiThread::Instance().Attach()) {
        Reason(reason, reasonBytes, "cannot create the dialog thread's wake-up event");
        return false;
    }
    return true;
}

// Runs on the GUI thread and sets the caller's last error from the outcome.
template <typename Work>
LRESULT OnGui(Work work) {
    const Outcome outcome = GuiThread::Instance().Run(work);
    if (outcome.error) host->setLastError(outcome.error);
    return outcome.value;
}

constexpr Outcome kNoWindow{0, ERROR_INVALID_WINDOW_HANDLE};
constexpr Outcome kNoControl{0, ERROR_CONTROL_ID_NOT_FOUND};

// The dialog a dialog handle names, or null.
DialogWindow* DialogOf(HWND window) {
    const WindowRef ref = LookupWindow(window);
    return ref.control < 0 ? ref.dialog : nullptr;
}

// A control of a dialog that a user could operate now.
template <typename Widget, typename Act>
Outcome UserAction(HWND dialogHandle, int id, Act act) {
    DialogWindow* dialog = DialogOf(dialogHandle);
    if (!dialog) return kNoWindow;
    const int index = dialog->FindControl(id);
    if (index < 0) return kNoControl;
    auto* widget = qobject_cast<Widget*>(dialog->ControlAt(index).widget);
    if (!widget) return {FALSE, ERROR_INVALID_PARAMETER};
    if (!widget->isEnabled() || !widget->isVisible()) return {FALSE, ERROR_ACCESS_DENIED};
    return {act(*dialog, index, *widget), 0};
}

RECT ToRect(const QRect& rect) {
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

INT_PTR DialogBox(LPCDLGTEMPLATEW dialog, HWND parent, DLGPROC dialogProc, LPARAM param) {
    if (!GuiThread::Instance().IsCurrent()) {
        host->setLastError(ERROR_INVALID_THREAD_ID);
        return -1;
    }
    DialogWindow* owner = nullptr;
    if (parent) {
        owner = LookupWindow(parent).dialog;
        if (!owner) {
            host->setLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
    }
    DialogWindow window(*dialog, owner, dialogProc, param);
    return window.RunModal();
}

BOOL EndDialogCall(HWND dialog, INT_PTR result) {
    return static_cast<BOOL>(OnGui([&]() -> Outcome {
        DialogWindow* window = DialogOf(dialog);
        if (!window) return kNoWindow;
        window->End(result);
        return {TRUE, 0};
    }));
}

HWND GetDlgItemCall(HWND dialog, int id) {
    return reinterpret_cast<HWND>(OnGui([&]() -> Outcome {
        DialogWindow* window = DialogOf(dialog);
        if (!window) return LookupWindow(dialog).dialog ? kNoControl : kNoWindow;
        const int index = window->FindControl(id);
        if (index < 0) return kNoControl;
        return {reinterpret_cast<LRESULT>(window->ControlAt(index).handle), 0};
    }));
}

int GetDlgCtrlIdCall(HWND control) {
    return static_cast<int>(OnGui([&]() -> Outcome {
        const WindowRef ref = LookupWindow(control);
        if (!ref.dialog) return kNoWindow;
        return {ref.control < 0 ? 0 : ref.dialog->ControlAt(ref.control).id, 0};
    }));
}

BOOL IsWindowCall(HWND window) {
    return static_cast<BOOL>(OnGui([&]() -> Outcome { return {LookupWindow(window).dialog ? TRUE : FALSE, 0}; }));
}

LRESULT SendMessageCall(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return OnGui([&]() -> Outcome {
        const WindowRef ref = LookupWindow(window);
        if (!ref.dialog) return kNoWindow;
        if (ref.control < 0) return ref.dialog->DialogMessage(message, wParam, lParam);
        return ControlMessage(*ref.dialog, ref.dialog->ControlAt(ref.control), message, wParam, lParam);
    });
}

QWidget* WidgetOf(const WindowRef& ref) {
    if (!ref.dialog) return nullptr;
    return ref.control < 0 ? static_cast<QWidget*>(ref.dialog) : ref.dialog->ControlAt(ref.control).widget;
}

BOOL EnableWindowCall(HWND window, BOOL enable) {
    return static_cast<BOOL>(OnGui([&]() -> Outcome {
        QWidget* widget = WidgetOf(LookupWindow(window));
        if (!widget) return kNoWindow;
        // A window's own state, not the one it inherits from the dialog.
        const bool wasDisabled = widget->testAttribute(Qt::WA_ForceDisabled);
        widget->setEnabled(enable != FALSE);
        return {wasDisabled ? TRUE : FALSE, 0};
    }));
}

BOOL IsWindowEnabledCall(HWND window) {
    return static_cast<BOOL>(OnGui([&]() -> Outcome {
        QWidget* widget = WidgetOf(LookupWindow(window));
        if (!widget) return kNoWindow;
        return {widget->testAttribute(Qt::WA_ForceDisabled) ? FALSE : TRUE, 0};
    }));
}

BOOL MapDialogRectCall(HWND dialog, RECT* rect) {
    return static_cast<BOOL>(OnGui([&]() -> Outcome {
        DialogWindow* window = DialogOf(dialog);
        if (!window) return kNoWindow;
        if (!rect) return {FALSE, ERROR_INVALID_PARAMETER};
        const DialogUnits& units = window->Units();
        *rect = {units.X(rect->left), units.Y(rect->top), units.X(rect->right), units.Y(rect->bottom)};
        return {TRUE, 0};
    }));
}

DWORD WaitServingCall(HANDLE object, DWORD timeoutMs) {
    return GuiThread::Instance().Wait(object, timeoutMs, host->waitForObject);
}

BOOL TestClickCall(HWND dialog, int id) {
    return static_cast<BOOL>(OnGui([&] {
        return UserAction<QAbstractButton>(dialog, id, [](DialogWindow&, int, QAbstractButton& button) {
            button.click();
            return TRUE;
        });
    }));
}

BOOL TestSelectCall(HWND dialog, int id, int entry) {
    return static_cast<BOOL>(OnGui([&] {
        return UserAction<QComboBox>(dialog, id, [entry](DialogWindow& window, int index, QComboBox& combo) {
            if (entry < 0 || entry >= combo.count()) return FALSE;
            combo.setCurrentIndex(entry);
            window.UserSelected(index);
            return TRUE;
        });
    }));
}

BOOL TestTypeCall(HWND dialog, int id, LPCWSTR text) {
    const QString typed = ToQString(text);
    return static_cast<BOOL>(OnGui([&]() -> Outcome {
        DialogWindow* window = DialogOf(dialog);
        const int index = window ? window->FindControl(id) : -1;
        auto* combo = index < 0 ? nullptr : qobject_cast<QComboBox*>(window->ControlAt(index).widget);
        if (combo && combo->isEditable()) {
            return UserAction<QComboBox>(dialog, id, [&typed](DialogWindow& owner, int at, QComboBox& box) {
                box.lineEdit()->setText(typed);
                owner.UserEdited(at);
                return TRUE;
            });
        }
        return UserAction<QLineEdit>(dialog, id, [&typed](DialogWindow& owner, int at, QLineEdit& edit) {
            if (edit.isReadOnly()) return FALSE;
            edit.setText(typed);
            owner.UserEdited(at);
            return TRUE;
        });
    }));
}

BOOL TestCloseCall(HWND dialog) {
    return static_cast<BOOL>(OnGui([&]() -> Outcome {
        DialogWindow* window = DialogOf(dialog);
        if (!window) return kNoWindow;
        window->CloseBox();
        return {TRUE, 0};
    }));
}

BOOL TestControlRectCall(HWND dialog, int id, RECT* pixels) {
    return static_cast<BOOL>(OnGui([&]() -> Outcome {
        DialogWindow* window = DialogOf(dialog);
        if (!window) return kNoWindow;
        const int index = window->FindControl(id);
        if (index < 0) return kNoControl;
        if (pixels) *pixels = ToRect(window->ControlAt(index).widget->geometry());
        return {TRUE, 0};
    }));
}

BOOL TestClientRectCall(HWND dialog, RECT* pixels) {
    return static_cast<BOOL>(OnGui([&]() -> Outcome {
        DialogWindow* window = DialogOf(dialog);
        if (!window) return kNoWindow;
        if (pixels) *pixels = ToRect(window->rect());
        return {TRUE, 0};
    }));
}

const UiPluginApi api{
    kUiPluginAbiVersion, &StartGui,          &DialogBox,           &EndDialogCall,       &GetDlgItemCall,
    &GetDlgCtrlIdCall,   &IsWindowCall,      &SendMessageCall,     &EnableWindowCall,    &IsWindowEnabledCall,
    &MapDialogRectCall,  &WaitServingCall,   &TestClickCall,       &TestSelectCall,      &TestTypeCall,
    &TestCloseCall,      &TestControlRectCall, &TestClientRectCall,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const UiPluginApi* TandrelUiPlugin(const UiPluginHost* ceHost) {
    host = ceHost;
    return &api;
}
