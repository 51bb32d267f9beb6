/*
 * Turns a dialog template into a Qt window with child widgets and runs it modally against a dialog
 * procedure. The constructor builds every control; RunModal then sends WM_INITDIALOG, runs a
 * nested event loop until End stops it, and sends WM_DESTROY. User input arrives as Qt signals
 * carrying an index into controls_ and leaves as WM_COMMAND through CallProc. Those indices follow
 * the template's row order and are also what the window handles are registered with, so the vector
 * must not be reordered or resized after construction.
 */
#include "dialog_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "first_frame.h"
#include "platform_controls.h"
#include "qt_text.h"
#include "window_table.h"

namespace {

Qt::Alignment StaticAlignment(DWORD style) {
    // The alignment is a number in the style's low bits, not a set of flags, so it is masked and
    // compared whole.
    switch (style & SS_TYPEMASK) {
        case SS_CENTER: return Qt::AlignHCenter | Qt::AlignTop;
        case SS_RIGHT: return Qt::AlignRight | Qt::AlignTop;
        default: return Qt::AlignLeft | Qt::AlignTop;
    }
}

Qt::WindowFlags FlagsOf(DWORD style) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    // WS_CAPTION is made of two bits, one of them WS_BORDER. Testing for nonzero would give a
    // merely bordered dialog a title bar.
    if ((style & WS_CAPTION) == WS_CAPTION)
        flags |= Qt::WindowTitleHint;
    else
        flags |= Qt::FramelessWindowHint;
    if (style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    return flags;
}

}  // namespace

// The template is kept by reference and must outlive the window. The order matters: the font
// determines units_, and both the window size and BuildControls convert through units_.
DialogWindow::DialogWindow(const DialogTemplate& dialog, DialogWindow* owner, DLGPROC dialogProc, LPARAM param)
    : QDialog(owner, FlagsOf(dialog.style)), template_(dialog), dialogProc_(dialogProc), param_(param),
      handle_(RegisterWindow(this, -1)) {
    GuiThread::Instance().DialogOpened();
    setFont(DialogFont(dialog));
    units_ = UnitsOf(font());
    setWindowTitle(ToQString(dialog.caption));
    setFixedSize(units_.X(dialog.cx), units_.Y(dialog.cy));
    // A position of 0,0 or DS_CENTER leaves the placement to Qt. Otherwise the template's position
    // counts from the owner's top left corner, or from the screen origin without an owner.
    if ((dialog.x || dialog.y) && !(dialog.style & DS_CENTER)) {
        const QPoint origin = owner ? owner->geometry().topLeft() : QPoint();
        move(origin + QPoint(units_.X(dialog.x), units_.Y(dialog.y)));
    }
    if (dialog.style & WS_DISABLED) setEnabled(false);
    setWindowModality(Qt::ApplicationModal);
    BuildControls();
}

DialogWindow::~DialogWindow() {
    for (const Control& control : controls_) UnregisterWindow(control.handle);
    UnregisterWindow(handle_);
    // After the handles: a call that still waits now fails instead of reaching a gone window.
    GuiThread::Instance().DialogClosed();
}

void DialogWindow::BuildControls() {
    const auto rows = template_.controls;
    // Sized once up front, so references and pointers to elements, such as the initial focus in
    // RunModal, stay valid.
    controls_.resize(rows.size());
    int groupFirst = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const DialogControl& row = rows[i];
        Control& control = controls_[i];
        // Rows before the first WS_GROUP form a group that starts at 0.
        if (row.style & WS_GROUP) groupFirst = static_cast<int>(i);
        control.handle = RegisterWindow(this, static_cast<int>(i));
        control.id = row.id;
        control.kind = DialogControlKindOf(row);
        control.style = row.style;
        control.groupFirst = groupFirst;
        control.widget = MakeWidget(row, control.kind);
        QRect place = units_.Map(row.x, row.y, row.cx, row.cy);
        if (auto* combo = qobject_cast<QComboBox*>(control.widget)) {
            // The template's height includes the dropped-down list. The closed field is as tall
            // as the platform makes it: the font's height with a quarter of it above and below.
            const int closed = units_.baseY + 2 * ((units_.baseY + 3) / 4);
            // With baseY 16 the closed field is 16 + 2 * 4 = 24 pixels. A template height of 120
            // and items 16 high then show (120 - 24) / 16 = 6 rows. The lower bounds prevent a
            // division by zero and an empty list.
            const int itemHeight = std::max(1, combo->fontMetrics().height());
            combo->setMaxVisibleItems(std::max(1, (place.height() - closed) / itemHeight));
            place.setHeight(closed);
        }
        control.widget->setGeometry(place);
        // A control without WS_TABSTOP can still be focused with the mouse.
        control.widget->setFocusPolicy(!CanTakeFocus(control.kind)    ? Qt::NoFocus
                                           : (row.style & WS_TABSTOP) ? Qt::StrongFocus
                                                                      : Qt::ClickFocus);
        control.widget->setEnabled(!(row.style & WS_DISABLED));
        // An explicit hide is needed, since Qt would otherwise show the child together with the
        // dialog.
        control.widget->setVisible(row.style & WS_VISIBLE);
        ConnectUserInput(static_cast<int>(i));
    }
    // Runs backward because a group's end is known only from the row after it. With WS_GROUP on
    // rows 0 and 3 of five, rows 4 and 3 get 4, and rows 2 to 0 get 2.
    for (std::size_t i = rows.size(); i-- > 0;) {
        const bool groupEnds = i + 1 == rows.size() || (rows[i + 1].style & WS_GROUP);
        controls_[i].groupLast = groupEnds ? static_cast<int>(i) : controls_[i + 1].groupLast;
    }
    // Group boxes are drawn behind the controls they frame and never take the mouse from them.
    for (const Control& control : controls_) {
        if (control.kind == DialogControlKind::GroupBox) control.widget->lower();
    }
}

// The dialog becomes the Qt parent of each widget and deletes it. The result is never null: static
// text and unsupported kinds both become a label, so each template row keeps its index.
QWidget* DialogWindow::MakeWidget(const DialogControl& row, DialogControlKind kind) {
    const QString text = ToQString(row.text);
    switch (kind) {
        case DialogControlKind::PushButton:
        case DialogControlKind::DefPushButton: {
            auto* button = new QPushButton(this);
            SetButtonText(*button, text);
            // Inside a QDialog push buttons are auto-default, which would move the default mark to
            // whichever has the focus.
            button->setAutoDefault(false);
            button->setDefault(kind == DialogControlKind::DefPushButton);
            return button;
        }
        case DialogControlKind::CheckBox:
        case DialogControlKind::AutoCheckBox:
            return new PlatformCheckBox(text, kind == DialogControlKind::AutoCheckBox, this);
        case DialogControlKind::RadioButton:
        case DialogControlKind::AutoRadioButton:
            return new PlatformRadioButton(text, kind == DialogControlKind::AutoRadioButton, this);
        case DialogControlKind::GroupBox: {
            auto* box = new PlatformGroupBox(text, this);
            box->setAttribute(Qt::WA_TransparentForMouseEvents);
            return box;
        }
        case DialogControlKind::Edit: {
            auto* edit = new QLineEdit(text, this);
            edit->setFrame(row.style & WS_BORDER);
            edit->setReadOnly(row.style & ES_READONLY);
            return edit;
        }
        case DialogControlKind::DropDownCombo:
        case DialogControlKind::DropDownList: {
            auto* combo = new QComboBox(this);
            if (kind == DialogControlKind::DropDownCombo) {
                combo->setEditable(true);
                // Without this Qt adds the typed text to the list on Enter, and its completer
                // would alter what the user types.
                combo->setInsertPolicy(QComboBox::NoInsert);
                combo->setCompleter(nullptr);
            }
            return combo;
        }
        case DialogControlKind::StaticText:
        case DialogControlKind::Unsupported: break;
    }
    auto* label = new PlatformLabel(text, this);
    label->setWordWrap(true);
    label->setAlignment(StaticAlignment(row.style));
    return label;
}

// The edit and combo signals chosen here fire for user actions but not for changes made by the
// program, so setting text or selection does not echo back as a notification. Button clicks also
// come from click(), which the keyboard handling and BM_CLICK rely on.
void DialogWindow::ConnectUserInput(int index) {
    QWidget* widget = controls_[static_cast<std::size_t>(index)].widget;
    // Keys reach the dialog's keyboard handling before the control sees them.
    widget->installEventFilter(this);
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        connect(button, &QAbstractButton::clicked, this, [this, index] { UserClicked(index); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        connect(edit, &QLineEdit::textEdited, this, [this, index] { UserEdited(index); });
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        connect(combo, &QComboBox::activated, this, [this, index] { UserSelected(index); });
        // Only an editable combo has this inner edit. It receives the typing itself, so it needs
        // its own filter.
        if (QLineEdit* comboEdit = combo->lineEdit()) {
            comboEdit->installEventFilter(this);
            connect(comboEdit, &QLineEdit::textEdited, this, [this, index] { UserEdited(index); });
        }
    }
}

void DialogWindow::UserClicked(int index) {
    const Control& control = controls_[static_cast<std::size_t>(index)];
    // Done before the notification, so the procedure already finds the other automatic radio
    // buttons cleared.
    if (control.kind == DialogControlKind::AutoRadioButton) UncheckGroupRadios(index);
    Notify(control, BN_CLICKED);
}

void DialogWindow::UserSelected(int index) { Notify(controls_[static_cast<std::size_t>(index)], CBN_SELCHANGE); }

void DialogWindow::UserEdited(int index) {
    const Control& control = controls_[static_cast<std::size_t>(index)];
    Notify(control, control.kind == DialogControlKind::Edit ? EN_CHANGE : CBN_EDITCHANGE);
}

// Radio buttons of the non-automatic kind are skipped; their state is left to the dialog
// procedure. setChecked emits no clicked signal, so this cannot recurse into UserClicked.
void DialogWindow::UncheckGroupRadios(int index) {
    const Control& clicked = controls_[static_cast<std::size_t>(index)];
    for (int i = clicked.groupFirst; i <= clicked.groupLast; ++i) {
        Control& other = controls_[static_cast<std::size_t>(i)];
        if (i != index && other.kind == DialogControlKind::AutoRadioButton) {
            static_cast<QAbstractButton*>(other.widget)->setChecked(false);
        }
    }
}

void DialogWindow::Notify(const Control& control, WORD code) {
    // The id is the low word and the code the high word: id 1001 with EN_CHANGE (0x0300) gives
    // 0x030003E9.
    CallProc(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(control.id), code), reinterpret_cast<LPARAM>(control.handle));
}

// The call is synchronous, and the procedure may change controls or call End before it returns.
LRESULT DialogWindow::CallProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return dialogProc_(handle_, message, wParam, lParam);
}

INT_PTR DialogWindow::RunModal() {
    const Control* focus = nullptr;
    for (const Control& control : controls_) {
        // Comparing all three bits at once demands a visible tab stop that is not disabled. This
        // reads the template's styles, not the widget's present state.
        if (CanTakeFocus(control.kind) &&
            (control.style & (WS_TABSTOP | WS_VISIBLE | WS_DISABLED)) == (WS_TABSTOP | WS_VISIBLE)) {
            focus = &control;
            break;
        }
    }
    const LRESULT setFocus = CallProc(WM_INITDIALOG, reinterpret_cast<WPARAM>(focus ? focus->handle : nullptr), param_);
    // A dialog ended during WM_INITDIALOG is never shown.
    if (!ended_) {
        show();
        // A zero answer to WM_INITDIALOG means the procedure has set the focus itself, so it is
        // not overridden.
        if (setFocus && focus) focus->widget->setFocus(Qt::OtherFocusReason);
        loop_.exec();
    }
    hide();
    // Sent also when the dialog ended before being shown. The handles are still registered here;
    // the destructor removes them.
    CallProc(WM_DESTROY, 0, 0);
    return result_;
}

// The first result wins and later calls are ignored. This only stops the loop, so the calling
// procedure still runs to its end. Before the loop has started quit() has no effect, and RunModal
// relies on ended_ instead.
void DialogWindow::End(INT_PTR result) {
    if (ended_) return;
    result_ = result;
    ended_ = true;
    loop_.quit();
}

void DialogWindow::CloseBox() {
    if (ended_) return;
    // A nonzero answer means the procedure dealt with WM_CLOSE, so no IDCANCEL follows.
    if (CallProc(WM_CLOSE, 0, 0) != 0) return;
    SendCommand(IDCANCEL);
}

// When several controls share an id, the first in template order is found.
int DialogWindow::FindControl(int id) const {
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        if (controls_[i].id == id) return static_cast<int>(i);
    }
    return -1;
}

Outcome DialogWindow::DialogMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETTEXT: setWindowTitle(ToQString(reinterpret_cast<LPCWSTR>(lParam))); return {TRUE, 0};
        case WM_GETTEXT:
            return {static_cast<LRESULT>(CopyOut(windowTitle(), reinterpret_cast<LPWSTR>(lParam), wParam)), 0};
        case WM_GETTEXTLENGTH: return {windowTitle().size(), 0};
        case WM_CLOSE: CloseBox(); return {0, 0};
        // Other messages go to the dialog procedure unchanged, and its return value is the
        // sender's answer.
        default: return {CallProc(message, wParam, lParam), 0};
    }
}

void DialogWindow::closeEvent(QCloseEvent* event) {
    // The window goes only through EndDialog; the close box asks the dialog procedure.
    event->ignore();
    CloseBox();
}

// QDialog's own reject would hide the window without stopping loop_, leaving RunModal waiting.
void DialogWindow::reject() { CloseBox(); }

bool DialogWindow::event(QEvent* event) {
    // Before QWidget::event, which would take Tab for Qt's own focus chain.
    if (event->type() == QEvent::KeyPress && DialogKey(*static_cast<QKeyEvent*>(event))) return true;
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::Paint && !firstFrameSeen_) {
        firstFrameSeen_ = true;
        // The zero timer defers the call until this paint event is finished. With the dialog as
        // its context, it is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, this, [this] { FirstFrameShown(*this); });
    }
    return handled;
}
