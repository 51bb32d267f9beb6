/*
 * Adapts Qt's widgets to controls whose owner decides when they check and which handles mnemonics
 * itself. Texts keep their '&' marks where they are stored, and the marks are removed or
 * interpreted only when a text is drawn or measured. Check state changes by a click only through
 * nextCheckState, which does nothing for controls that are not automatic.
 */
#include "platform_controls.h"

#include <QKeySequence>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace {

// The text as the platform shows it: "&x" shows as x, "&&" as one '&'.
QString WithoutMnemonicMarks(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the mark and appends what follows it; a '&' at the very end is dropped. "Save &&
        // E&xit&" becomes "Save & Exit".
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        else if (text[i] == u'&')
            continue;
        shown += text[i];
    }
    return shown;
}

}  // namespace

PlatformRadioButton::PlatformRadioButton(const QString& text, bool automatic, QWidget* parent)
    : QRadioButton(parent), automatic_(automatic) {
    setAutoExclusive(false);
    SetButtonText(*this, text);
}

void PlatformRadioButton::nextCheckState() {
    // A click can only check the button, never clear it, and the other buttons of its group are
    // not touched here.
    if (automatic_) setChecked(true);
}

PlatformCheckBox::PlatformCheckBox(const QString& text, bool automatic, QWidget* parent)
    : QCheckBox(parent), automatic_(automatic) {
    SetButtonText(*this, text);
}

void PlatformCheckBox::nextCheckState() {
    if (automatic_) setChecked(!isChecked());
}

PlatformGroupBox::PlatformGroupBox(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {}

void PlatformGroupBox::SetTitle(const QString& title) {
    title_ = title;
    update();
}

void PlatformGroupBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    // An etched frame: a shadow line with a light line beside it.
    const QRect frame = rect().adjusted(0, metrics.height() / 2, -1, -1);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(frame.adjusted(1, 1, 0, 0));
    if (title_.isEmpty()) return;

    const QString shown = WithoutMnemonicMarks(title_);
    const int indent = metrics.averageCharWidth();
    const int gap = std::max(1, metrics.averageCharWidth() / 3);
    const QRect titleRect(indent, 0, metrics.horizontalAdvance(shown) + 2 * gap, metrics.height());
    // Must follow the frame lines: it wipes the stretch of the top line that the title covers.
    painter.fillRect(titleRect, palette().color(QPalette::Window));
    // Takes the marked title, as TextShowMnemonic interprets the marks itself; only the width was
    // measured without them.
    style()->drawItemText(&painter, titleRect, Qt::AlignCenter | Qt::TextShowMnemonic, palette(), isEnabled(), title_,
                          QPalette::WindowText);
}

PlatformLabel::PlatformLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    SetText(text);
}

void PlatformLabel::SetText(const QString& text) {
    text_ = text;
    setText(WithoutMnemonicMarks(text));
}

void SetButtonText(QAbstractButton& button, const QString& text) {
    button.setText(text);
    // Has to come after setText, which derives a new shortcut from the '&' each time.
    button.setShortcut(QKeySequence());
}

// In "A&&B &Copy" the pair is stepped over and the result is 'c'. A '&' at the end has no letter
// after it and is not looked at.
QChar MnemonicOf(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] != u'&') return text[i + 1].toLower();
        ++i;  // "&&" is a plain '&'
    }
    return {};
}
