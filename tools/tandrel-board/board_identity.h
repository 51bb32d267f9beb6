// How the system will identify a board: the SoC identifier and processor family that its main
// ID register, SoC query and configuration block lead to.
#pragma once

#include <cstdint>

#include "sim/profile.h"

namespace board_tool {

struct BoardIdentity {
    std::uint32_t socId;  // 0xFFFFFFFF when the i.MX6 configuration block names no variant
    int family;           // 1 PXA, 2 Tegra, 3 Vybrid, 4 i.MX6, 5 i.MX7, -1 unrecognised
    const char* familyName;
};

BoardIdentity IdentifyBoard(const sim::Profile& profile);

}  // namespace board_tool
