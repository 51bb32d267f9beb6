// Register access of the GPIO back-ends: a register of one of the handle's mapped windows, its
// named fields read out, and every read-modify-write through the platform's one accessor
// (RegisterModify), so that a change of some fields keeps the register's other bits.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>

#include "ce/kernel.h"
#include "gpio_family.h"
#include "register_field.h"

// A field the register does not have: width 0, it reads 0 and is never written.
inline constexpr RegisterField NoField{"", 0, 0};
constexpr bool FieldPresent(const RegisterField& field) { return field.width != 0; }
static_assert(NoField.Mask() == 0 && !FieldPresent(NoField));

// The one-bit field of GPIO `bit` in a register that holds a bit per GPIO.
constexpr RegisterField GpioBitField(const char* name, DWORD bit) { return RegisterField{name, bit, 1}; }

inline volatile ULONG* GpioRegisterAt(GpioHandle handle, DWORD window, DWORD offset) {
    return reinterpret_cast<volatile ULONG*>(static_cast<std::byte*>(handle->windows[window].view) + offset);
}

inline DWORD ReadRegisterField(volatile ULONG* reg, const RegisterField& field) {
    return field.Extract(READ_REGISTER_ULONG(reg));
}

// A field of a register and its new value.
struct FieldValue {
    RegisterField field;
    DWORD value;
};

// One read and one write of the register: the given fields replaced by the low bits of their
// values, all other bits kept.
inline void ModifyRegisterFields(volatile ULONG* reg, std::initializer_list<FieldValue> values) {
    DWORD bits = 0;
    DWORD mask = 0;
    for (const FieldValue& change : values) {
        bits = change.field.Deposit(bits, change.value);
        mask |= change.field.Mask();
    }
    RegisterModify(reg, bits, mask, 32);
}

// The GPIO number a pin translates to through the handle's tables.
inline std::optional<DWORD> GpioNumberOf(GpioHandle handle, PinId pin) {
    if (handle == nullptr) return std::nullopt;
    const PinId gpio = GpioCommonMapPin(handle, pin);
    if (!PinIdIsValid(gpio)) return std::nullopt;
    return PinIdNumber(gpio);
}
