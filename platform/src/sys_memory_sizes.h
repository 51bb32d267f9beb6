// RAM and flash sizes of the modules by product number and version.
#pragma once

#include "ce/types.h"

inline constexpr LONG kUnknownMemorySize = -1;

struct MemorySizes {
    LONG ramMB;
    LONG flashMB;
};

// kUnknownMemorySize for both sizes of a product number the table does not know.
MemorySizes MemorySizesOf(WORD product, WORD major, WORD minor, WORD assembly);
