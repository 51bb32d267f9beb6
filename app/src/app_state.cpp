#include "app_state.h"

#include <cstdint>

AppState g_app;

void FormInstanceName(LONG instance, WCHAR* name) {
    name[0] = u'I';
    name[1] = u'2';
    name[2] = u'C';
    // Unsigned: the sum wraps instead of overflowing for numbers near the ends of the range.
    name[3] = static_cast<WCHAR>(static_cast<std::uint32_t>(u'0') + static_cast<std::uint32_t>(instance));
    name[4] = 0;
}

void RecreateI2cHandle(LONG instance) {
    WCHAR name[5];
    FormInstanceName(instance, name);
    if (g_app.handle) I2cDeinit(g_app.handle);
    g_app.handle = I2cInit(name);
}
