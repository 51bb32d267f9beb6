// The Vybrid pad data and SODIMM tables, as the back-end holds them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "gpio_family.h"
#include "vybrid_registers.h"

// GPIO number -> pad, -1 for a GPIO without pad.
extern const std::array<std::int32_t, VybridGpioCount> VybridGpioToPad;

// What alternate function 1 to 7 of a pad sets besides the mode. Each value -1 keeps its field;
// selectOffset is the input-select register's offset from 0x2EC (-1: none).
struct VybridAltFnRow {
    std::int32_t openDrain;
    std::int32_t pullSelect;
    std::int32_t pullEnable;
    std::int32_t pullOrKeeper;
    std::int32_t outputBuffer;
    std::int32_t inputBuffer;
    std::int32_t selectValue;
    std::int32_t selectOffset;
};
static_assert(sizeof(VybridAltFnRow) == 8 * sizeof(std::int32_t));

inline constexpr std::size_t VybridAltFunctions = 7;
using VybridAltFnTable = std::array<std::array<VybridAltFnRow, VybridAltFunctions>, VybridPadCount>;
extern const VybridAltFnTable VybridAltFns;

inline constexpr std::size_t VybridSodimmRows = 201;
using VybridSodimmTable = std::array<ConnectorRow, VybridSodimmRows>;
// The module's SODIMM pins; modules of hardware version 1.0 and earlier have SODIMM pin 102 on
// GPIO 93 instead of GPIO 5.
extern const VybridSodimmTable VybridSodimm;
extern const VybridSodimmTable VybridSodimmEarly;
