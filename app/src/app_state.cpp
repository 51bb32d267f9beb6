#include "app_state.h"

AppState g_app;

void RecreateI2cHandle(LONG instance) {
    const WCHAR name[] = {u'I', u'2', u'C', static_cast<WCHAR>(u'0' + instance), 0};
    if (g_app.handle) I2cDeinit(g_app.handle);
    g_app.handle = I2cInit(name);
}
