// The mouse wheel turns the control that has the keyboard focus, as on the platform, wherever
// the pointer is: a list under the pointer without the focus is never changed by it (the
// instance list would otherwise switch while the user types in another field).
#include <QCoreApplication>
#include <QWheelEvent>

#include "dialog_window.h"

bool DialogWindow::WheelOver(QObject* watched, const QWheelEvent& wheel) {
    if (forwardingWheel_) return false;
    const int focused = FocusedControl();
    QWidget* target = focused >= 0 ? ControlAt(focused).widget : nullptr;
    const auto* over = qobject_cast<QWidget*>(watched);
    if (target && over && (over == target || target->isAncestorOf(over))) return false;
    if (target) {
        QWheelEvent forwarded(target->mapFromGlobal(wheel.globalPosition()), wheel.globalPosition(), wheel.pixelDelta(),
                              wheel.angleDelta(), wheel.buttons(), wheel.modifiers(), wheel.phase(), wheel.inverted(),
                              wheel.source(), wheel.pointingDevice());
        forwardingWheel_ = true;
        QCoreApplication::sendEvent(target, &forwarded);
        forwardingWheel_ = false;
    }
    return true;
}
