// Combo-box messages. The list keeps the platform's rules: adding an entry never selects
// one, a sorted list (CBS_SORT) orders entries without regard to case, and the searches match
// the beginning of an entry without regard to case, starting after a given entry and wrapping.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

#include "control_messages.h"
#include "qt_text.h"

namespace {

constexpr WPARAM kWholeList = static_cast<WPARAM>(-1);

int SortedPosition(const QComboBox& combo, const QString& text) {
    int position = combo.count();
    for (int i = 0; i < combo.count(); ++i) {
        if (combo.itemText(i).compare(text, Qt::CaseInsensitive) > 0) {
            position = i;
            break;
        }
    }
    return position;
}

// Inserts without Qt's habit of selecting the first entry of an empty list.
int Insert(QComboBox& combo, int position, const QString& text) {
    const int selected = combo.currentIndex();
    const QString editText = combo.isEditable() ? combo.lineEdit()->text() : QString();
    combo.insertItem(position, text);
    combo.setCurrentIndex(selected < 0 ? -1 : (selected >= position ? selected + 1 : selected));
    if (combo.isEditable()) combo.lineEdit()->setText(editText);
    return position;
}

int Find(const QComboBox& combo, WPARAM start, const QString& text, bool exact) {
    const int count = combo.count();
    const int first = (start == kWholeList || start >= static_cast<WPARAM>(count)) ? 0 : static_cast<int>(start) + 1;
    for (int step = 0; step < count; ++step) {
        const int i = (first + step) % count;
        const QString entry = combo.itemText(i);
        const bool match =
            exact ? entry.compare(text, Qt::CaseInsensitive) == 0 : entry.startsWith(text, Qt::CaseInsensitive);
        if (match) return i;
    }
    return static_cast<int>(CB_ERR);
}

void Select(QComboBox& combo, int index) {
    combo.setCurrentIndex(index);
    if (combo.isEditable() && index < 0) combo.lineEdit()->clear();
}

}  // namespace

Outcome ComboMessage(Control& control, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* combo = qobject_cast<QComboBox*>(control.widget);
    if (!combo) return {0, 0};
    const int count = combo->count();
    const bool validIndex = wParam < static_cast<WPARAM>(count);
    const int index = static_cast<int>(wParam);
    switch (message) {
        case CB_ADDSTRING: {
            const QString text = ToQString(reinterpret_cast<LPCWSTR>(lParam));
            return {Insert(*combo, (control.style & CBS_SORT) ? SortedPosition(*combo, text) : count, text), 0};
        }
        case CB_INSERTSTRING: {
            if (wParam != kWholeList && wParam > static_cast<WPARAM>(count)) return {CB_ERR, 0};
            const int position = wParam == kWholeList ? count : index;
            return {Insert(*combo, position, ToQString(reinterpret_cast<LPCWSTR>(lParam))), 0};
        }
        case CB_DELETESTRING:
            if (!validIndex) return {CB_ERR, 0};
            combo->removeItem(index);
            return {combo->count(), 0};
        case CB_RESETCONTENT:
            combo->clear();
            if (combo->isEditable()) combo->lineEdit()->clear();
            return {CB_OKAY, 0};
        case CB_GETCOUNT: return {count, 0};
        case CB_GETCURSEL: return {combo->currentIndex() < 0 ? CB_ERR : combo->currentIndex(), 0};
        case CB_SETCURSEL:
            // An index outside the list clears the selection and reports CB_ERR.
            Select(*combo, validIndex ? index : -1);
            return {validIndex ? index : CB_ERR, 0};
        case CB_GETLBTEXTLEN: return {validIndex ? combo->itemText(index).size() : CB_ERR, 0};
        case CB_GETLBTEXT: {
            // The caller's buffer holds CB_GETLBTEXTLEN + 1 units, as the platform requires.
            auto* buffer = reinterpret_cast<LPWSTR>(lParam);
            if (!validIndex || !buffer) return {CB_ERR, 0};
            const QString text = combo->itemText(index);
            return {static_cast<LRESULT>(CopyOut(text, buffer, static_cast<std::size_t>(text.size()) + 1)), 0};
        }
        case CB_GETDROPPEDSTATE: return {combo->view()->isVisible() ? TRUE : FALSE, 0};
        case CB_FINDSTRING:
        case CB_FINDSTRINGEXACT:
            return {Find(*combo, wParam, ToQString(reinterpret_cast<LPCWSTR>(lParam)), message == CB_FINDSTRINGEXACT),
                    0};
        case CB_SELECTSTRING: {
            const int found = Find(*combo, wParam, ToQString(reinterpret_cast<LPCWSTR>(lParam)), false);
            if (found >= 0) Select(*combo, found);  // no match leaves the selection as it was
            return {found, 0};
        }
        default: return {0, 0};
    }
}
