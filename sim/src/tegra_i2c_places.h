// Where the Tegra 2 and Tegra 3 I2C controllers sit: register page, clock-enable bit,
// clock-source register and interrupt. Board profiles are checked against it and the
// controller models are placed by it.
#pragma once

#include <cstdint>
#include <span>

namespace sim {

struct TegraI2cPlace {
    std::uint64_t base;
    unsigned peripheral;        // CLK_ENB_I2Cx / SWR_I2Cx_RST
    std::uint32_t clockSource;  // CLK_SOURCE_I2Cx
    std::uint32_t irq;
};

std::span<const TegraI2cPlace> TegraI2cPlaces();
// The controller whose registers start at `base`, or null.
const TegraI2cPlace* TegraI2cPlaceAt(std::uint64_t base);

}  // namespace sim
