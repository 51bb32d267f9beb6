// The plugin's entry: starts Qt on the first dialog's thread and carries every call of the
// dialog manager to that thread.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QThreadPool>
#include <QWheelEvent>
#include <QWindow>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../src/ui_plugin_api.h"
#include "ce/errors.h"
#include "control_messages.h"
#include "dialog_window.h"
#include "platform_style.h"
#include "qt_text.h"
#include "window_system.h"
#include "window_table.h"

namespace {

// Null until TandrelUiPlugin stores it; the functions below use it without a check, so that call
// has to come first.
const UiPluginHost* host = nullptr;

// QApplication keeps references to argc and argv for as long as it lives, so these cannot be
// locals of StartGui.
int argc = 1;
char programName[] = "tandrel";
char* argv[] = {programName, nullptr};

// While Qt starts, a fatal failure of its window system ends the process with one line and
// exit code 1, as any other failure to show a dialog is reported, instead of an abort.
bool starting = false;

// Every message goes to the host's debug output, but only fatal ones reach stderr. After start-up
// a fatal message is printed in full and the handler returns, upon which Qt aborts the process.
void ForwardQtMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
    const std::string line = "Qt: " + text.toStdString();
    host->debugLine(line.c_str());
    if (type != QtFatalMsg) return;
    if (starting) {
        std::fprintf(stderr, "%s: cannot show the dialog: %s\n", program_invocation_short_name,
                     text.section(u'\n', 0, 0).toStdString().c_str());
        // Leaves without running exit handlers or static destructors, since Qt is only half
        // constructed at this point.
        std::_Exit(1);
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

// Cuts the text to fit and always terminates it: with 10 bytes, a text of 20 characters leaves its
// first 9. A size of zero writes nothing.
void Reason(char* reason, std::size_t bytes, const std::string& text) {
    if (bytes == 0) return;
    const std::size_t length = std::min(text.size(), bytes - 1);
    std::memcpy(reason, text.data(), length);
    reason[length] = 0;
}

bool StartGui(char* reason, std::size_t reasonBytes) {
    // Qt cannot be started a second time, so a start that went wrong stays wrong.
    static std::string failed;
    // Has to precede the instance check: after a start without a screen the QApplication exists,
    // and that check alone would report success.
    if (!failed.empty()) {
        Reason(reason, reasonBytes, failed);
        return false;
    }
    if (QApplication::instance()) return true;
    std::string why;
    // This failure is not stored in failed, because Qt has not been touched yet; a later call
    // probes again and may succeed.
    if (!WindowSystemAvailable(why)) {
        Reason(reason, reasonBytes, why);
        return false;
    }
    qInstallMessageHandler(&ForwardQtMessage);
    // Set only around the constructor, so that ForwardQtMessage can tell a failed start from a
    // fatal error in a running dialog.
    starting = true;
    // Lives for the rest of the process.
    auto* application = new QApplication(argc, argv);
    starting = false;
    // Only now does Qt hold its own connection, so the one kept by the probe can go.
    WindowSystemProbeDone();
    if (!QGuiApplication::primaryScreen()) {
        failed = "the window system " + QGuiApplication::platformName().toStdString() + " has no screen";
        Reason(reason, reasonBytes, failed);
        return false;
    }
    // Closing one dialog must not ask the application to quit, as later dialogs use the same
    // QApplication.
    application->setQuitOnLastWindowClosed(false);
    // Qt's pooled worker threads are joined before the process ends, so that none is still
    // on its way out when the process's last clean-up (a leak check) stops every thread.
    std::atexit([] { QThreadPool::globalInstance()->waitForDone(); });
    // QApplication takes ownership of the style.
    QApplication::setStyle(new PlatformStyle);
    if (!GuiThread::Instance().Attach()) {
        Reason(reason, reasonBytes, "cannot create the dialog thread's wake-up event");
        return false;
    }
    return true;
}

// Runs on the GUI thread and sets the caller's last error from the outcome.
template <typename Work>
LRESULT OnGui(Work work) {
    // Work can capture the caller's arguments by reference because the caller waits in Run for the
    // outcome. The error is set after Run returns, on the calling thread rather than inside the
    // work, and an error of 0 leaves the previous one in place.
    const Outcome outcome = GuiThread::Instance().Run(work);
    if (outcome.error) host->setLastError(outcome.error);
    return outcome.value;
}

// Both carry the value 0, which the callers below turn into FALSE, a null handle or id 0.
constexpr Outcome kNoWindow{0, ERROR_INVALID_WINDOW_HANDLE};
constexpr Outcome kNoControl{0, ERROR_CONTROL_ID_NOT_FOUND};

// The dialog a dialog handle names, or null.
DialogWindow* DialogOf(HWND window) {
    // A negative control index means that the handle names the dialog itself. A control's handle
    // gives null here, although its ref.dialog is set.
    const WindowRef ref = LookupWindow(window);
    return ref.control < 0 ? ref.dialog : nullptr;
}

// A control of a dialog that a user could operate now.
template <typename Widget, typename Act>
Outcome UserAction(HWND dialogHandle, int id, Act act) {
    // The checks run from the window to the id, the widget type and the usable state, each with
    // its own error. When act itself returns FALSE the error stays 0, so the caller's last error
    // is unchanged.
    DialogWindow* dialog = DialogOf(dialogHandle);
    if (!dialog) return kNoWindow;
    const int index = dialog->FindControl(id);
    if (index < 0) return kNoControl;
    auto* widget = qobject_cast<Widget*>(dialog->ControlAt(index).widget);
    if (!widget) return {FALSE, ERROR_INVALID_PARAMETER};
    // Unlike IsWindowEnabledCall, isEnabled() also counts a disabled parent, as a user could not
    // operate the control then either.
    if (!widget->isEnabled() || !widget->isVisible()) return {FALSE, ERROR_ACCESS_DENIED};
    return {act(*dialog, index, *widget), 0};
}

RECT ToRect(const QRect& rect) {
    // RECT's right and bottom lie one past the last pixel, while QRect::right() is the last pixel.
    // A left of 10 and a width of 50 give 60 here, where QRect::right() would be 59.
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

// Does not go through OnGui: the caller must already be on the GUI thread, because the dialog runs
// there until it ends. A wrong thread returns -1, an unknown parent 0.
INT_PTR DialogBox(LPCDLGTEMPLATEW dialog, HWND parent, DLGPROC dialogProc, LPARAM param) {
    if (!GuiThread::Instance().IsCurrent()) {
        host->setLastError(ERROR_INVALID_THREAD_ID);
        return -1;
    }
    DialogWindow* owner = nullptr;
    if (parent) {
        // The parent may also be a control's handle; the dialog that holds the control then
        // becomes the owner.
        owner = LookupWindow(parent).dialog;
        if (!owner) {
            host->setLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
    }
    // The window lives on this stack frame and is destroyed as soon as RunModal has returned its
    // result.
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
        // A control's handle is a valid window without items of its own, so it reports a missing
        // control rather than an invalid window.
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
        // A dialog has no control id: the result is 0 without an error, which tells it apart from
        // an unknown handle.
        return {ref.control < 0 ? 0 : ref.dialog->ControlAt(ref.control).id, 0};
    }));
}

BOOL IsWindowCall(HWND window) {
    // An unknown handle is an ordinary answer here, so FALSE comes without an error.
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

// Gives the dialog itself or one of its controls, so that both kinds of handle share the enable
// calls below; null for an unknown handle.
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
        // Returns the state before the call: TRUE if the window was disabled, FALSE if it was
        // enabled. FALSE alone is therefore no sign of failure.
        return {wasDisabled ? TRUE : FALSE, 0};
    }));
}

BOOL IsWindowEnabledCall(HWND window) {
    return static_cast<BOOL>(OnGui([&]() -> Outcome {
        QWidget* widget = WidgetOf(LookupWindow(window));
        if (!widget) return kNoWindow;
        // Reads the same attribute as EnableWindowCall, so a control in a disabled dialog still
        // counts as enabled unless it was disabled itself.
        return {widget->testAttribute(Qt::WA_ForceDisabled) ? FALSE : TRUE, 0};
    }));
}

BOOL MapDialogRectCall(HWND dialog, RECT* rect) {
    return static_cast<BOOL>(OnGui([&]() -> Outcome {
        DialogWindow* window = DialogOf(dialog);
        if (!window) return kNoWindow;
        if (!rect) return {FALSE, ERROR_INVALID_PARAMETER};
        // Left and right are converted by X, top and bottom by Y. The new rectangle is complete
        // before it is assigned, so converting in place is fine.
        const DialogUnits& units = window->Units();
        *rect = {units.X(rect->left), units.Y(rect->top), units.X(rect->right), units.Y(rect->bottom)};
        return {TRUE, 0};
    }));
}

// Bypasses OnGui because it is the GUI thread that waits here. Calls queued by other threads are
// served meanwhile; otherwise a thread that must make a call before it signals the object would
// never get there.
DWORD WaitServingCall(HANDLE object, DWORD timeoutMs) {
    return GuiThread::Instance().Wait(object, timeoutMs, host->waitForObject);
}

BOOL TestClickCall(HWND dialog, int id) {
    return static_cast<BOOL>(OnGui([&] {
        return UserAction<QAbstractButton>(dialog, id, [](DialogWindow&, int, QAbstractButton& button) {
            // click() takes the path of a real click, through nextCheckState and the button's
            // signals.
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
            // setCurrentIndex does not emit the signal for a choice by the user, so the dialog is
            // told explicitly.
            window.UserSelected(index);
            return TRUE;
        });
    }));
}

BOOL TestTypeCall(HWND dialog, int id, LPCWSTR text) {
    // A null text becomes an empty one, which clears the field.
    const QString typed = ToQString(text);
    return static_cast<BOOL>(OnGui([&]() -> Outcome {
        DialogWindow* window = DialogOf(dialog);
        // Looks ahead only to choose between an editable combo box and a line edit. A missing
        // dialog or id falls through to the last UserAction, which looks again and reports the
        // matching error.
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
            // setText would change even a read-only field, which a user could not do.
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
        // The position is relative to the widget's parent. A null pointer is allowed and only
        // tests whether the control exists.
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

struct KeyOfVirtualKey {
    // A text of 0 marks a key that types nothing, such as an arrow; QtKeyOf then gives an empty
    // string.
    UINT virtualKey;
    Qt::Key key;
    char16_t text;
};
// Keys other than letters and digits must be listed here, or TestKeyCall refuses them with
// ERROR_INVALID_PARAMETER.
constexpr KeyOfVirtualKey kNamedKeys[] = {
    {VK_TAB, Qt::Key_Tab, u'\t'},    {VK_RETURN, Qt::Key_Return, u'\r'}, {VK_ESCAPE, Qt::Key_Escape, 0x1B},
    {VK_SPACE, Qt::Key_Space, u' '}, {VK_LEFT, Qt::Key_Left, 0},         {VK_UP, Qt::Key_Up, 0},
    {VK_RIGHT, Qt::Key_Right, 0},    {VK_DOWN, Qt::Key_Down, 0},         {VK_F4, Qt::Key_F4, 0},
};

// The key Qt reports for a virtual key with its modifiers, and the text it types.
bool QtKeyOf(UINT virtualKey, UINT modifiers, int& key, QString& text) {
    const bool shift = modifiers & MOD_SHIFT;
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9')) {
        key = static_cast<int>(virtualKey);  // Qt's codes of letters and digits are their ASCII codes
        const QChar character(static_cast<char16_t>(virtualKey));
        // 'A' gives the key code 0x41 either way, with the text "A" when Shift is held and "a"
        // when it is not.
        text = shift ? QString(character) : QString(character.toLower());
        return true;
    }
    for (const KeyOfVirtualKey& named : kNamedKeys) {
        if (named.virtualKey != virtualKey) continue;
        // Qt reports Shift+Tab as a key of its own.
        key = named.key == Qt::Key_Tab && shift ? Qt::Key_Backtab : named.key;
        text = named.text ? QString(QChar(named.text)) : QString();
        return true;
    }
    return false;
}

BOOL TestKeyCall(HWND dialog, UINT virtualKey, UINT modifiers) {
    return static_cast<BOOL>(OnGui([&]() -> Outcome {
        DialogWindow* window = DialogOf(dialog);
        if (!window) return kNoWindow;
        int key = 0;
        QString text;
        if (!QtKeyOf(virtualKey, modifiers, key, text)) return {FALSE, ERROR_INVALID_PARAMETER};
        Qt::KeyboardModifiers held;
        if (modifiers & MOD_SHIFT) held |= Qt::ShiftModifier;
        if (modifiers & MOD_CONTROL) held |= Qt::ControlModifier;
        if (modifiers & MOD_ALT) held |= Qt::AltModifier;
        // Where a real key goes: an open list, else the dialog's focus.
        auto target = [window]() -> QWidget* {
            QWidget* popup = QApplication::activePopupWidget();
            QWidget* holder = popup ? popup : window;
            return holder->focusWidget() ? holder->focusWidget() : holder;
        };
        QKeyEvent press(QEvent::KeyPress, key, held, text);
        QCoreApplication::sendEvent(target(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, held, text);
        // The target is worked out again, as the press may have opened or closed a list or moved
        // the focus.
        QCoreApplication::sendEvent(target(), &release);
        return {TRUE, 0};
    }));
}

BOOL TestWheelCall(HWND dialog, int id, int notches) {
    return static_cast<BOOL>(OnGui([&]() -> Outcome {
        DialogWindow* window = DialogOf(dialog);
        if (!window) return kNoWindow;
        const int index = window->FindControl(id);
        if (index < 0) return kNoControl;
        // The native window does not exist before the dialog is first shown; until then there is
        // nothing to deliver the event to.
        QWindow* shown = window->windowHandle();
        if (!shown) return kNoWindow;
        // As the pointing device delivers it: to the dialog's window, at the pointer, from
        // where it goes to the widget under the pointer.
        const QPointF at = window->ControlAt(index).widget->geometry().center();
        // One notch is 120 units of angle: 2 notches send 240, and -1 sends -120, the opposite
        // direction.
        QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), QPoint(0, QWheelEvent::DefaultDeltasPerStep * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(shown, &wheel);
        return {TRUE, 0};
    }));
}

int TestFocusCall(HWND dialog) {
    return static_cast<int>(OnGui([&]() -> Outcome {
        DialogWindow* window = DialogOf(dialog);
        if (!window) return kNoWindow;
        const int focused = window->FocusedControl();
        // No focused control gives 0 without an error, whereas an unknown dialog gives 0 with one.
        return {focused < 0 ? 0 : window->ControlAt(focused).id, 0};
    }));
}

BOOL TestDroppedListRectCall(HWND dialog, int id, RECT* pixels) {
    return static_cast<BOOL>(OnGui([&]() -> Outcome {
        DialogWindow* window = DialogOf(dialog);
        if (!window) return kNoWindow;
        const int index = window->FindControl(id);
        if (index < 0) return kNoControl;
        auto* combo = qobject_cast<QComboBox*>(window->ControlAt(index).widget);
        // A closed list, or a control that is not a combo box, is FALSE without an error.
        if (!combo || !combo->view()->isVisible()) return {FALSE, 0};
        // The list opens in a top-level window of its own, so its corner goes through screen
        // coordinates into the dialog's. With the dialog's client area at (100, 100) and the list
        // at (120, 180), the result starts at (20, 80); it may also lie outside the dialog.
        const QWidget* list = combo->view()->window();
        const QRect place(window->mapFromGlobal(list->mapToGlobal(QPoint(0, 0))), list->size());
        if (pixels) *pixels = ToRect(place);
        return {TRUE, 0};
    }));
}

// Filled by position, so the order must match the fields of UiPluginApi. Swapping two entries with
// the same signature, such as IsWindowCall and IsWindowEnabledCall, would still compile.
const UiPluginApi api{
    kUiPluginAbiVersion,
    &StartGui,
    &DialogBox,
    &EndDialogCall,
    &GetDlgItemCall,
    &GetDlgCtrlIdCall,
    &IsWindowCall,
    &SendMessageCall,
    &EnableWindowCall,
    &IsWindowEnabledCall,
    &MapDialogRectCall,
    &WaitServingCall,
    &TestClickCall,
    &TestSelectCall,
    &TestTypeCall,
    &TestCloseCall,
    &TestControlRectCall,
    &TestClientRectCall,
    &TestKeyCall,
    &TestFocusCall,
    &TestDroppedListRectCall,
    &TestWheelCall,
};

}  // namespace

// C linkage and default visibility keep the name plain and exported, so it can be looked up in the
// loaded library. The host table is not copied and must outlive every call made through the
// returned one, which is static. Nothing of Qt starts here; that is left to StartGui, which has to
// succeed before the first dialog.
extern "C" __attribute__((visibility("default"))) const UiPluginApi* TandrelUiPlugin(const UiPluginHost* ceHost) {
    host = ceHost;
    return &api;
}
