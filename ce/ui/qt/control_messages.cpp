/*
 * Answers text, button and edit-selection messages for a single control by finding out which Qt
 * class its widget has. ControlMessage is the entry: it routes each message to a helper here, or
 * to ComboMessage for the combo range. A widget of another class is not an error, and mostly
 * yields zero or an empty string.
 */
#include "control_messages.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include "platform_controls.h"
#include "qt_text.h"

namespace {

// WM_GETTEXT and WM_GETTEXTLENGTH both read through here, so length and copied text agree. A combo
// box without an edit gives its selected item, or an empty string while nothing is selected.
QString TextOf(const Control& control) {
    QWidget* widget = control.widget;
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* box = dynamic_cast<PlatformGroupBox*>(widget)) return box->Title();
    if (auto* label = dynamic_cast<PlatformLabel*>(widget)) return label->Text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        if (combo->isEditable()) return combo->lineEdit()->text();
        return combo->currentIndex() < 0 ? QString() : combo->itemText(combo->currentIndex());
    }
    return {};
}

// A widget of none of these classes is left alone and still reports TRUE. Only a plain edit
// notifies the dialog procedure, which can therefore run before this returns.
Outcome SetText(DialogWindow& dialog, Control& control, LPCWSTR text) {
    const QString value = ToQString(text);
    QWidget* widget = control.widget;
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        SetButtonText(*button, value);
    else if (auto* box = dynamic_cast<PlatformGroupBox*>(widget))
        box->SetTitle(value);
    else if (auto* label = dynamic_cast<PlatformLabel*>(widget))
        label->SetText(value);
    else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(value);
        // Text the program sets shows from its first character, with the caret before it.
        edit->setCursorPosition(0);
        // An edit reports every change of its text, also one made by the program.
        dialog.Notify(control, EN_CHANGE);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        if (!combo->isEditable()) return {CB_ERR, 0};  // a list without an edit has no text of its own
        combo->lineEdit()->setText(value);
        combo->lineEdit()->setCursorPosition(0);
    }
    return {TRUE, 0};
}

Outcome EditSelection(const Control& control, WPARAM wParam, LPARAM lParam) {
    auto* edit = qobject_cast<QLineEdit*>(control.widget);
    if (!edit) return {0, 0};
    const bool selected = edit->hasSelectedText();
    // Without a selection Qt reports a start of -1, so the caret position serves as both start and
    // end.
    const DWORD start = static_cast<DWORD>(selected ? edit->selectionStart() : edit->cursorPosition());
    const DWORD end = selected ? start + static_cast<DWORD>(edit->selectedText().size()) : start;
    if (auto* out = reinterpret_cast<DWORD*>(wParam)) *out = start;
    if (auto* out = reinterpret_cast<DWORD*>(lParam)) *out = end;
    // Start goes in the low word and end in the high word: characters 2 to 5 give 0x00050002. The
    // optional out values above carry the full 32 bits.
    return {static_cast<LRESULT>(start | end << 16), 0};
}

Outcome ButtonMessage(Control& control, UINT message, WPARAM wParam) {
    auto* button = qobject_cast<QAbstractButton*>(control.widget);
    if (!button) return {0, 0};
    switch (message) {
        case BM_GETCHECK:
            return {static_cast<LRESULT>(button->isCheckable() && button->isChecked() ? BST_CHECKED : BST_UNCHECKED),
                    0};
        case BM_SETCHECK:
            // Any state other than BST_CHECKED clears the button. setChecked does not emit
            // clicked, so unlike BM_CLICK this sends no BN_CLICKED.
            if (button->isCheckable()) button->setChecked(wParam == BST_CHECKED);
            return {0, 0};
        case BM_CLICK:
            button->click();  // does nothing while the button is disabled
            return {0, 0};
        default: return {0, 0};
    }
}

}  // namespace

Outcome ControlMessage(DialogWindow& dialog, Control& control, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETTEXT: return SetText(dialog, control, reinterpret_cast<LPCWSTR>(lParam));
        case WM_GETTEXT:
            // For WM_GETTEXT wParam is the buffer's capacity and lParam the buffer.
            return {static_cast<LRESULT>(CopyOut(TextOf(control), reinterpret_cast<LPWSTR>(lParam), wParam)), 0};
        case WM_GETTEXTLENGTH: return {TextOf(control).size(), 0};
        case BM_GETCHECK:
        case BM_SETCHECK:
        case BM_CLICK: return ButtonMessage(control, message, wParam);
        case EM_GETSEL: return EditSelection(control, wParam, lParam);
        default: break;
    }
    if (message >= CB_ADDSTRING && message <= CB_FINDSTRINGEXACT) return ComboMessage(control, message, wParam, lParam);
    return {0, 0};
}
