// The Vybrid I2C controller's registers as this back-end uses them: 8 bits each, at byte
// offsets from the controller's base.
#pragma once

#include "ce/types.h"
#include "register_field.h"

namespace i2c_vyb::reg {

enum Offset : DWORD {
    IBFD = 1,  // frequency divider
    IBCR = 2,  // control
    IBSR = 3,  // status
    IBDR = 4,  // data
};
inline constexpr DWORD kViewBytes = 7;
static_assert(IBDR < kViewBytes);

// A value of an 8-bit register, for constants: a value wider than the register does not compile.
consteval BYTE Byte(DWORD value) {
    if (value > 0xFF) throw "the value does not fit the register";
    return static_cast<BYTE>(value);
}

// IBFD: the divider code, a multiplier and the SCL divider it scales.
inline constexpr RegisterField MUL{"MUL", 6, 2};
inline constexpr RegisterField ICR{"ICR", 0, 6};
inline constexpr DWORD kReservedMultiplier = 3;
static_assert((MUL.Mask() | ICR.Mask()) == 0xFF);

// IBCR
inline constexpr RegisterField MDIS{"MDIS", 7, 1};    // module disabled
inline constexpr RegisterField MSSL{"MSSL", 5, 1};    // master: set sends START, clear sends STOP
inline constexpr RegisterField TXRX{"TXRX", 4, 1};    // transmit
inline constexpr RegisterField NOACK{"NOACK", 3, 1};  // no acknowledge on the next byte received
inline constexpr RegisterField RSTA{"RSTA", 2, 1};    // repeated START
inline constexpr BYTE kControlDisabled = Byte(MDIS.Set());
inline constexpr BYTE kControlIdle = 0;                               // enabled, not master: clearing MSSL sends STOP
inline constexpr BYTE kControlStart = Byte(MSSL.Set() | TXRX.Set());  // START, then the address goes out
static_assert(kControlDisabled == 0x80 && kControlStart == 0x30);
static_assert(TXRX.Mask() == 0x10 && NOACK.Mask() == 0x08 && RSTA.Mask() == 0x04);

// IBSR
inline constexpr RegisterField TCF{"TCF", 7, 1};    // transfer complete
inline constexpr RegisterField IBAL{"IBAL", 4, 1};  // arbitration lost (write 1 to clear)
inline constexpr RegisterField IBIF{"IBIF", 1, 1};  // interrupt flag (write 1 to clear)
inline constexpr RegisterField RXAK{"RXAK", 0, 1};  // no acknowledge received
// A byte's end: the flags a wait watches for, and what clears them again.
inline constexpr BYTE kStatusByteEnded = Byte(IBIF.Set() | IBAL.Set());
static_assert(kStatusByteEnded == 0x12 && TCF.Mask() == 0x80 && RXAK.Mask() == 0x01);

}  // namespace i2c_vyb::reg
