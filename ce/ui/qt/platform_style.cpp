#include "platform_style.h"

#include <QStyleFactory>

PlatformStyle::PlatformStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int PlatformStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                             QStyleHintReturn* returnData) const {
    // A drop-down list opens below its combo box (above it only when the screen ends), instead
    // of over it with the current entry on the combo.
    if (hint == SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
