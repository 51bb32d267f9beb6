// The i.MX6 module's configuration block: 16 bytes of physical memory at 0x10001000.
#pragma once

#include "ce/types.h"

namespace config_block {

inline constexpr DWORD_PTR kPhysical = 0x10001000;
inline constexpr DWORD kBytes = 16;

// Maps the block on first use and keeps the view for the life of the process; null when the
// mapping failed (a later call tries again).
const volatile BYTE* Map();

}  // namespace config_block
