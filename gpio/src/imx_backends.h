// The i.MX6 and i.MX7 GPIO back-ends.
#pragma once

#include "gpio_family.h"

extern const GpioFamilyDesc Imx6GpioFamily;
extern const GpioFamilyDesc Imx7GpioFamily;
