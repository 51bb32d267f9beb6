// Where the Tegra I2C controllers sit (tegra_i2c_places.h).
#include "tegra_i2c_places.h"

#include <array>

namespace sim {
namespace {

constexpr std::array<TegraI2cPlace, 4> kPlaces{{
    {0x7000C000, 12, 0x124, 70},    // I2C1
    {0x7000C400, 54, 0x198, 116},   // I2C2
    {0x7000C500, 67, 0x1B8, 124},   // I2C3
    {0x7000C700, 103, 0x3C4, 152},  // I2C4
}};

}  // namespace

std::span<const TegraI2cPlace> TegraI2cPlaces() { return kPlaces; }

const TegraI2cPlace* TegraI2cPlaceAt(std::uint64_t base) {
    for (const TegraI2cPlace& place : kPlaces) {
        if (place.base == base) return &place;
    }
    return nullptr;
}

}  // namespace sim
