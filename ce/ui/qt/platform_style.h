// The application's style: Qt's Fusion with the platform's behaviour where the two differ.
#pragma once

#include <QProxyStyle>

class PlatformStyle : public QProxyStyle {
public:
    PlatformStyle();
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
};
