// The Vybrid GPIO back-end (Zentaro modules).
#pragma once

#include "gpio_family.h"

extern const GpioFamilyDesc GpioVybridFamily;

// The family's alternate-function operation, which the Vybrid I2C back-end calls to give its
// pins back to the controller.
void VybridSetAltFn(GpioHandle handle, PinId pin, INT function);
