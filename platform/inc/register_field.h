// A named field of a 32-bit register: where it starts and how many bits it has. Headers of
// register blocks describe their bits with it, compose their constants from it (and check with
// static_assert what those come to), and take fields out of a register value with it. A change
// of one field in a live register goes through the platform's accessor (RegisterModify).
#pragma once

#include "ce/types.h"
#include "kernel_map.h"

struct RegisterField {
    const char* name;  // as the SoC's reference names it
    unsigned offset;
    unsigned width;

    constexpr DWORD Max() const { return width >= 32 ? 0xFFFFFFFFu : (DWORD{1} << width) - 1; }
    constexpr DWORD Mask() const { return Max() << offset; }
    constexpr DWORD Extract(DWORD registerValue) const { return (registerValue >> offset) & Max(); }
    // `value` in the field's place, for constants: a value wider than the field does not compile.
    consteval DWORD Of(DWORD value) const {
        if (value > Max()) throw "the value does not fit the field";
        return value << offset;
    }
    // A one-bit field set, for constants.
    consteval DWORD Set() const { return Of(1); }
    // `registerValue` with the field replaced by the low bits of `value`.
    constexpr DWORD Deposit(DWORD registerValue, DWORD value) const {
        return (registerValue & ~Mask()) | ((value & Max()) << offset);
    }
};

// Replaces the field in the 32-bit register at `address`, the register's other bits kept.
inline void RegisterModifyField(volatile void* address, RegisterField field, DWORD value) {
    RegisterModify(address, field.Deposit(0, value), field.Mask(), 32);
}
