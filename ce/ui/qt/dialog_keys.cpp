// The keys the dialog manager gives every dialog: Tab and Shift+Tab between tab stops, the
// arrow keys within a group (checking the radio button they land on), Enter for the focused or
// default push button, Escape for IDCANCEL, and a mnemonic with Alt (or alone where the focus
// is on a button, which takes no typing).
#include <QAbstractButton>
#include <QKeyEvent>
#include <QWheelEvent>

#include "dialog_window.h"
#include "platform_controls.h"

namespace {

bool IsRadio(DialogControlKind kind) {
    return kind == DialogControlKind::RadioButton || kind == DialogControlKind::AutoRadioButton;
}

bool IsPush(DialogControlKind kind) {
    return kind == DialogControlKind::PushButton || kind == DialogControlKind::DefPushButton;
}

bool IsButton(DialogControlKind kind) {
    return IsRadio(kind) || IsPush(kind) || kind == DialogControlKind::CheckBox ||
        kind == DialogControlKind::AutoCheckBox;
}

QAbstractButton* ButtonOf(const Control& control) { return qobject_cast<QAbstractButton*>(control.widget); }

// The text a control's mnemonic comes from; edits and lists have none.
QString LabelOf(const Control& control) {
    if (QAbstractButton* button = ButtonOf(control)) return button->text();
    if (auto* box = dynamic_cast<PlatformGroupBox*>(control.widget)) return box->Title();
    if (auto* label = dynamic_cast<PlatformLabel*>(control.widget)) return label->Text();
    return {};
}

// The letter or digit of a key, in lower case; null for any other key.
QChar CharacterOf(const QKeyEvent& key) {
    if (key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z) return QChar(u'a' + (key.key() - Qt::Key_A));
    if (key.key() >= Qt::Key_0 && key.key() <= Qt::Key_9) return QChar(u'0' + (key.key() - Qt::Key_0));
    return {};
}

}  // namespace

bool CanTakeFocus(DialogControlKind kind) {
    return kind != DialogControlKind::GroupBox && kind != DialogControlKind::StaticText &&
        kind != DialogControlKind::Unsupported;
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && DialogKey(*static_cast<QKeyEvent*>(event))) return true;
    if (event->type() == QEvent::Wheel && WheelOver(watched, *static_cast<QWheelEvent*>(event))) return true;
    return QDialog::eventFilter(watched, event);
}

bool DialogWindow::DialogKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers =
        key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const int focused = FocusedControl();
    const bool onButton = focused >= 0 && IsButton(ControlAt(focused).kind);
    switch (key.key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            if (modifiers & ~Qt::ShiftModifier) return false;
            MoveTab(key.key() == Qt::Key_Backtab || modifiers == Qt::ShiftModifier);
            return true;
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down:
            // Edits and lists use the arrow keys themselves (Alt+Down opens a list).
            if (modifiers || !onButton) return false;
            MoveInGroup(focused, key.key() == Qt::Key_Left || key.key() == Qt::Key_Up);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (modifiers & ~(Qt::ShiftModifier | Qt::KeypadModifier)) return false;
            PressEnter(focused);
            return true;
        case Qt::Key_Escape:
            if (modifiers) return false;
            SendCommand(IDCANCEL);
            return true;
        default: break;
    }
    const QChar letter = CharacterOf(key);
    if (letter.isNull()) return false;
    const bool alt = modifiers == Qt::AltModifier;
    if (!alt && !((modifiers & ~Qt::ShiftModifier) == 0 && (onButton || focused < 0))) return false;
    // Alt with a letter that no control has is swallowed, as the platform only beeps.
    return Mnemonic(letter, focused) || alt;
}

int DialogWindow::FocusedControl() const {
    const QWidget* focus = focusWidget();
    if (!focus) return -1;
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        const QWidget* widget = controls_[i].widget;
        if (widget == focus || widget->isAncestorOf(focus)) return static_cast<int>(i);
    }
    return -1;
}

bool DialogWindow::Reachable(int index) const {
    const Control& control = controls_[static_cast<std::size_t>(index)];
    return CanTakeFocus(control.kind) && control.widget->isEnabled() && control.widget->isVisibleTo(this);
}

bool DialogWindow::IsTabStop(int index) const {
    if (!Reachable(index)) return false;
    const Control& control = controls_[static_cast<std::size_t>(index)];
    if (IsRadio(control.kind)) {
        // The tab stop of a group's radio buttons moves to the checked one.
        for (int i = control.groupFirst; i <= control.groupLast; ++i) {
            const Control& other = controls_[static_cast<std::size_t>(i)];
            if (IsRadio(other.kind) && Reachable(i) && ButtonOf(other)->isChecked()) return i == index;
        }
    }
    return (control.style & WS_TABSTOP) != 0;
}

void DialogWindow::Focus(int index, Qt::FocusReason reason) { ControlAt(index).widget->setFocus(reason); }

void DialogWindow::MoveTab(bool backward) {
    const int count = static_cast<int>(controls_.size());
    const int focused = FocusedControl();
    const int from = focused >= 0 ? focused : (backward ? 0 : count - 1);
    for (int step = 1; step <= count; ++step) {
        const int index = ((from + (backward ? -step : step)) % count + count) % count;
        if (IsTabStop(index)) {
            Focus(index, backward ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            return;
        }
    }
}

void DialogWindow::MoveInGroup(int from, bool backward) {
    const Control& control = ControlAt(from);
    const int first = control.groupFirst;
    const int size = control.groupLast - first + 1;
    for (int step = 1; step < size; ++step) {
        const int offset = from - first + (backward ? -step : step);
        const int index = first + (offset % size + size) % size;
        if (!Reachable(index)) continue;
        Focus(index, Qt::OtherFocusReason);
        // Landing on a radio button checks it as a click does.
        if (IsRadio(ControlAt(index).kind)) ButtonOf(ControlAt(index))->click();
        return;
    }
}

bool DialogWindow::Mnemonic(QChar letter, int from) {
    const int count = static_cast<int>(controls_.size());
    for (int step = 1; step <= count; ++step) {
        const int index = (from + step + count) % count;
        const Control& control = ControlAt(index);
        if (MnemonicOf(LabelOf(control)) != letter) continue;
        if (!control.widget->isEnabled() || !control.widget->isVisibleTo(this)) continue;
        if (QAbstractButton* button = ButtonOf(control)) {
            Focus(index, Qt::ShortcutFocusReason);
            button->click();
            return true;
        }
        // A label hands the focus to the control after it.
        for (int next = index + 1; next < count; ++next) {
            if (Reachable(next)) {
                Focus(next, Qt::ShortcutFocusReason);
                break;
            }
        }
        return true;
    }
    return false;
}

void DialogWindow::PressEnter(int focused) {
    if (focused >= 0 && IsPush(ControlAt(focused).kind)) {
        ButtonOf(ControlAt(focused))->click();
        return;
    }
    for (const Control& control : controls_) {
        if (control.kind == DialogControlKind::DefPushButton && control.widget->isEnabled()) {
            ButtonOf(control)->click();
            return;
        }
    }
    SendCommand(IDOK);
}

void DialogWindow::SendCommand(int id) {
    const int index = FindControl(id);
    CallProc(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
             index < 0 ? 0 : reinterpret_cast<LPARAM>(ControlAt(index).handle));
}
