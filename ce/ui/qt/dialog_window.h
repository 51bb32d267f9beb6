// One modal dialog built from its template: the window, its controls and the dialog
// procedure protocol (WM_INITDIALOG, WM_COMMAND notifications, WM_CLOSE, WM_DESTROY).
#pragma once

#include <QDialog>
#include <QEventLoop>

#include <vector>

#include "ce/ui.h"
#include "dialog_units.h"
#include "gui_thread.h"

struct Control {
    HWND handle = nullptr;
    int id = 0;
    DialogControlKind kind = DialogControlKind::Unsupported;
    DWORD style = 0;
    QWidget* widget = nullptr;
    // The controls from the group's first (marked WS_GROUP) to the one before the next group.
    int groupFirst = 0;
    int groupLast = 0;
};

// Group boxes and static text never take the keyboard focus.
bool CanTakeFocus(DialogControlKind kind);

class DialogWindow : public QDialog {
public:
    DialogWindow(const DialogTemplate& dialog, DialogWindow* owner, DLGPROC dialogProc, LPARAM param);
    ~DialogWindow() override;

    INT_PTR RunModal();
    void End(INT_PTR result);

    HWND Handle() const { return handle_; }
    const DialogUnits& Units() const { return units_; }
    int FindControl(int id) const;  // index, or -1
    int FocusedControl() const;     // index of the control with the keyboard focus, or -1
    Control& ControlAt(int index) { return controls_[static_cast<std::size_t>(index)]; }

    Outcome DialogMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // WM_COMMAND for a control's notification to the dialog procedure.
    void Notify(const Control& control, WORD code);
    // The user's actions, shared by real input and the automation calls.
    void UserClicked(int index);
    void UserSelected(int index);
    void UserEdited(int index);
    // As the close box: WM_CLOSE, and IDCANCEL when the procedure leaves it to the default.
    void CloseBox();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    QWidget* MakeWidget(const DialogControl& row, DialogControlKind kind);
    void ConnectUserInput(int index);
    void UncheckGroupRadios(int index);

    // The dialog keys the platform gives every dialog (dialog_keys.cpp); true when handled.
    bool DialogKey(const QKeyEvent& key);
    // The mouse wheel turned over a control (dialog_wheel.cpp); true when taken from it.
    bool WheelOver(QObject* watched, const QWheelEvent& wheel);
    bool Reachable(int index) const;
    bool IsTabStop(int index) const;
    void Focus(int index, Qt::FocusReason reason);
    void MoveTab(bool backward);
    void MoveInGroup(int from, bool backward);
    bool Mnemonic(QChar letter, int from);
    void PressEnter(int focused);
    // WM_COMMAND with BN_CLICKED for id, from its control when the dialog has one.
    void SendCommand(int id);
    LRESULT CallProc(UINT message, WPARAM wParam, LPARAM lParam);

    const DialogTemplate& template_;
    DLGPROC dialogProc_;
    LPARAM param_;
    HWND handle_;
    DialogUnits units_;
    std::vector<Control> controls_;
    QEventLoop loop_;
    INT_PTR result_ = 0;
    bool ended_ = false;
    bool firstFrameSeen_ = false;
    bool forwardingWheel_ = false;
};
