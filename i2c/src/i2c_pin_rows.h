// What every back-end's pin table is made of: per row the SCL and SDA pins and a descriptor.
// A family's tables differ in their rows, not in their shape.
#pragma once

#include <span>

#include "ce/types.h"

namespace i2c_pins {

// Pins from this value up are no pin: a row's missing partner, or the side of a query that
// does not matter.
inline constexpr DWORD kNoPin = 0xFFFF0000;
constexpr bool IsNoPin(DWORD pin) { return pin >= kNoPin; }

// Descriptor: bits 0-3 the pads' function, 4-7 the controller, 8-11 the instance whose default
// the row is; a family may keep flags of its own above them.
struct PinRow {
    DWORD scl;
    DWORD sda;
    DWORD descriptor;
};
static_assert(sizeof(PinRow) == 12);

constexpr DWORD PinFunction(DWORD descriptor) { return descriptor & 0xF; }
constexpr DWORD ControllerField(DWORD descriptor) { return (descriptor >> 4) & 0xF; }
constexpr DWORD DefaultInstance(DWORD descriptor) { return (descriptor >> 8) & 0xF; }

// The first row that is the default of `instance`, or null.
inline const PinRow* DefaultRowOf(std::span<const PinRow> rows, LONG instance) {
    for (const PinRow& row : rows) {
        if (static_cast<LONG>(DefaultInstance(row.descriptor)) == instance) return &row;
    }
    return nullptr;
}

}  // namespace i2c_pins
