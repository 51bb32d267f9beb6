// The i.MX6 and i.MX7 GPIO back-ends.
#pragma once

#include "gpio_family.h"

extern const GpioFamilyDesc GpioImx6Family;
extern const GpioFamilyDesc GpioImx7Family;
