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
constexpr RegisterField GpioBitField(DWORD bit) { return RegisterField{"GPIO", bit, 1}; }

inline volatile ULONG* GpioRegisterAt(GpioHandle handle, DWORD window, DWORD offset) {
    return reinterpret_cast<volatile ULONG*>(static_cast<std::byte*>(handle->windows[window].view) + offset);
}

inline DWORD ReadRegisterField(volatile ULONG* reg, const RegisterField& field) {
    return field.Extract(READ_REGISTER_ULONG(reg));
}

// New values of some fields of one register, applied with one read and one write: the fields
// replaced by the low bits of their values, all other bits kept.
class FieldChanges {
public:
    constexpr void Set(const RegisterField& field, DWORD value) {
        bits_ = field.Deposit(bits_, value);
        mask_ |= field.Mask();
    }
    constexpr DWORD Bits() const { return bits_; }
    constexpr DWORD Mask() const { return mask_; }
    void ApplyTo(volatile ULONG* reg) const { RegisterModify(reg, bits_, mask_, 32); }

private:
    DWORD bits_ = 0;
    DWORD mask_ = 0;
};

// A value wider than its field keeps only the field's bits; fields not named stay out of the mask.
static_assert([] {
    FieldChanges changes;
    changes.Set(RegisterField{"TWO", 4, 2}, 7);
    changes.Set(RegisterField{"ONE", 0, 1}, 1);
    return changes.Bits() == 0x31 && changes.Mask() == 0x31;
}());

// A field of a register and its new value.
struct FieldValue {
    RegisterField field;
    DWORD value;
};

inline void ModifyRegisterFields(volatile ULONG* reg, std::initializer_list<FieldValue> values) {
    FieldChanges changes;
    for (const FieldValue& change : values) changes.Set(change.field, change.value);
    changes.ApplyTo(reg);
}

// The GPIO number a pin translates to through the handle's tables.
inline std::optional<DWORD> GpioNumberOf(GpioHandle handle, PinId pin) {
    if (handle == nullptr) return std::nullopt;
    const PinId gpio = GpioCommonMapPin(handle, pin);
    if (!PinIdIsValid(gpio)) return std::nullopt;
    return PinIdNumber(gpio);
}
