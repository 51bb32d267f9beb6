// The Tegra GPIO back-end (Tegra 2 and Tegra 3, Zentaro and Ombrel modules).
#pragma once

#include "gpio_family.h"

extern const GpioFamilyDesc GpioTegraFamily;
