// Widgets that behave and look as the platform's standard controls: buttons that check only
// when they are automatic, a group box drawn as a titled frame, static text, and the
// mnemonic ('&' before a letter) of a control's text.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>

// Qt's own exclusivity is off because group boxes here are siblings, not parents.
class PlatformRadioButton : public QRadioButton {
public:
    PlatformRadioButton(const QString& text, bool automatic, QWidget* parent);

protected:
    void nextCheckState() override;

private:
    bool automatic_;
};

class PlatformCheckBox : public QCheckBox {
public:
    PlatformCheckBox(const QString& text, bool automatic, QWidget* parent);

protected:
    void nextCheckState() override;

private:
    bool automatic_;
};

// The frame's top line runs through the middle of the title, which sits on it near the left.
class PlatformGroupBox : public QWidget {
public:
    PlatformGroupBox(const QString& title, QWidget* parent);
    QString Title() const { return title_; }
    void SetTitle(const QString& title);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
};

// Static text: shows its mnemonic marks as the platform does (the letter, not the '&') and
// gives back the text as it was set.
class PlatformLabel : public QLabel {
public:
    PlatformLabel(const QString& text, QWidget* parent);
    QString Text() const { return text_; }
    void SetText(const QString& text);

private:
    QString text_;
};

// Sets a button's text without the keyboard shortcut Qt derives from it: the dialog's own
// keyboard handling acts on mnemonics.
void SetButtonText(QAbstractButton& button, const QString& text);

// The letter after a single '&', in lower case; a null character when there is none.
QChar MnemonicOf(const QString& text);
