// A value's low bytes in the order they go on the bus, and back again: least significant
// first, or most significant first. Register addresses and data values alike, for the
// back-ends and for the program's bus operations.
#pragma once

#include <span>

#include "ce/types.h"

// bytes.size() bytes of `value` (at most four).
constexpr void I2cToBusBytes(DWORD value, std::span<BYTE> bytes, bool leastSignificantFirst) {
    const std::size_t count = bytes.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t byteIndex = leastSignificantFirst ? i : count - 1 - i;
        bytes[i] = static_cast<BYTE>(value >> (8 * byteIndex));
    }
}

constexpr DWORD I2cFromBusBytes(std::span<const BYTE> bytes, bool leastSignificantFirst) {
    const std::size_t count = bytes.size();
    DWORD value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t byteIndex = leastSignificantFirst ? i : count - 1 - i;
        value |= static_cast<DWORD>(bytes[i]) << (8 * byteIndex);
    }
    return value;
}
