// The reference of the dialog's start-up: a bare Qt Widgets dialog with the controls of
// tandrel's dialog at the same places (dialog units at 7/4 and 15/8 pixels), which writes the
// same line at its first frame and closes.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <array>
#include <cstdio>

namespace {

// Multiplies before dividing, so each result is cut to whole pixels only once: Place(10, 58, 30,
// 10) gives x 17, y 108, width 52 and height 18.
QRect Place(int x, int y, int cx, int cy) { return {x * 7 / 4, y * 15 / 8, cx * 7 / 4, cy * 15 / 8}; }

// Control must have a constructor taking a text and a parent widget. The dialog, as parent,
// deletes the control with itself, so callers may drop the returned pointer.
template <class Control>
Control* Add(QDialog& dialog, const char* text, int x, int y, int cx, int cy) {
    auto* control = new Control(QString::fromUtf8(text), &dialog);
    control->setGeometry(Place(x, y, cx, cy));
    return control;
}

QComboBox* AddCombo(QDialog& dialog, int x, int y, int cx, bool editable) {
    auto* combo = new QComboBox(&dialog);
    combo->setEditable(editable);
    combo->setGeometry(Place(x, y, cx, 12));
    return combo;
}

class BareDialog : public QDialog {
protected:
    bool event(QEvent* event) override {
        const bool handled = QDialog::event(event);
        // The base class has handled the paint by now. The zero timer puts off the line and the
        // quit until control is back in the event loop, rather than in the middle of painting;
        // painted_ keeps a second paint from printing the line again.
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            QTimer::singleShot(0, this, [] {
                std::fprintf(stderr, "bare dialog: first frame\n");
                QApplication::quit();
            });
        }
        return handled;
    }

private:
    bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    BareDialog dialog;
    dialog.setWindowTitle("Tandrel");
    // Cut to 430 by 223 pixels.
    dialog.setFixedSize(246 * 7 / 4, 119 * 15 / 8);
    AddCombo(dialog, 7, 17, 59, false);
    AddCombo(dialog, 129, 17, 63, false);
    AddCombo(dialog, 10, 41, 42, true);
    constexpr struct {
        const char* text;
        int x, y, cx;
    } kRadios[] = {{"7 Bit", 10, 58, 30},       {"10 Bit", 10, 70, 34},         {"8 Bit", 63, 58, 32},
                   {"16 Bit", 63, 68, 32},      {"24 Bit", 95, 58, 32},         {"32 Bit", 95, 69, 32},
                   {"None", 63, 79, 32},        {"Big Endian", 63, 91, 50},     {"Little Endian", 63, 102, 54},
                   {"8 Bit", 135, 58, 32},      {"16 Bit", 135, 69, 32},        {"24 Bit", 167, 58, 32},
                   {"32 Bit", 167, 69, 32},     {"String", 135, 80, 32},        {"", 167, 80, 13},
                   {"Big Endian", 135, 91, 50}, {"Little Endian", 135, 102, 54}};
    for (const auto& radio : kRadios) Add<QRadioButton>(dialog, radio.text, radio.x, radio.y, radio.cx, 10);
    // The group boxes are siblings of the radio buttons, not their parents, so all coordinates
    // count from the dialog's corner. Created later, they would lie on top and cover the buttons;
    // lower() moves them to the bottom of the stack.
    Add<QGroupBox>(dialog, "Address", 7, 32, 50, 80)->lower();
    Add<QGroupBox>(dialog, "Offset", 59, 32, 70, 81)->lower();
    Add<QGroupBox>(dialog, "Data", 131, 32, 73, 81)->lower();
    for (auto [x, y, cx] : {std::array{63, 41, 40}, std::array{135, 41, 63}, std::array{181, 79, 20}}) {
        (new QLineEdit(&dialog))->setGeometry(Place(x, y, cx, 12));
    }
    Add<QPushButton>(dialog, "Scan", 10, 82, 37, 12);
    Add<QPushButton>(dialog, "Read", 211, 41, 28, 15);
    Add<QPushButton>(dialog, "Write", 211, 58, 28, 15);
    Add<QLabel>(dialog, "", 10, 99, 42, 13);
    Add<QLabel>(dialog, "Speed (Kbps)", 129, 7, 44, 8);
    Add<QLabel>(dialog, "Instance", 7, 7, 29, 8);
    Add<QLabel>(dialog, "", 73, 7, 56, 25);
    dialog.show();
    // The zero timer needs this loop to fire; its quit() makes exec() return.
    return application.exec();
}
