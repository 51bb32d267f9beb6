// The device manager's table of active devices. It lives in the board's platform region, so
// an active device belongs to the module: it stays when the process that loaded it ends, and
// goes with a power cycle. Filled on first use after power-up with the bus drivers the board
// loads at boot.
#pragma once

#include <optional>
#include <string>

#include "ce/types.h"

struct CeActiveDevice {
    std::u16string legacyName;   // "I2C1:"
    std::u16string dll;          // the driver's library
    std::u16string registryKey;  // the key it was activated from
    DWORD index = 0;             // the Index value: the device is <Prefix><Index>:
};

// The active device of that legacy name (without regard to case).
std::optional<CeActiveDevice> CeFindActiveDevice(std::u16string_view legacyName);
// Records a device as active; false when the name is taken or the table is full.
bool CeAddActiveDevice(const CeActiveDevice& device);
