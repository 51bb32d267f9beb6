// Which of the SoC's I2C controllers a handle reaches, for tools that name it beside the
// instance (on some modules /i 9 is the fourth controller).
#pragma once

#include "i2c.h"

// The number of the controller the back-end chose for the handle's pins (1 for I2C1; on Tegra 9
// is the power bus behind the resource manager); 0 for an invalid handle or a back-end that
// does not say.
DWORD I2cControllerNumber(I2cHandle handle);
