// The Vybrid back-end: the SoC's I2C controllers driven register by register, each bus shared
// with other processes through a named lock, a stuck bus freed through the GPIO library.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "gpio.h"
#include "i2c_backend.h"
#include "i2c_pin_rows.h"
#include "i2c_vyb_registers.h"
#include "vybrid_clock.h"

namespace i2c_vyb {

inline constexpr char kLibrary[] = "I2C";
inline constexpr char kSource[] = "i2c_vyb";

using i2c_pins::IsNoPin;
using i2c_pins::kNoPin;
using i2c_pins::PinFunction;
using i2c_pins::PinRow;

// The controller is the instance's (instance N, controller index N-1); the rows' controller
// field is not read.
std::span<const PinRow> PinPairs();

struct DividerRow {
    LONG code;  // IBFD value; -1 in the end marker
    DWORD divider;
};
// In the order the search walks it, ending with the end marker.
std::span<const DividerRow> DividerRows();

// Physical bases of controllers 0 to 3.
inline constexpr std::array<DWORD_PTR, 4> kControllerBases{0x40066000, 0x40067000, 0x400E6000, 0x400E7000};
static_assert(std::size(kVybridI2cClockGates) == kControllerBases.size());

inline constexpr DWORD kSocId66MHz = 0x500000;
inline constexpr DWORD kModuleClock66MHz = 66000000;
inline constexpr DWORD kModuleClockHz = 83333333;

// Units of the lock name taken from the instance name (one more holds the terminator).
inline constexpr std::size_t kLockNameUnits = 10;

struct Handle {
    I2cHandleHeader common;  // the engine's header and the ten parameter values
    DWORD sclFunction;
    DWORD sdaFunction;
    LONG controllerIndex;
    GpioHandle gpio;
    VybridClock* clock;
    HANDLE hI2CMutex;
    WCHAR lockName[kLockNameUnits + 1];
    DWORD clockGate;
    DWORD moduleClockHz;
    volatile BYTE* registers;
    DWORD tailGuard;  // the parameter engine's tail guard
};
static_assert(std::is_standard_layout_v<Handle>);
static_assert(offsetof(Handle, common) == 0);

// The IBFD code for a bit rate from a module clock: the first row whose divider reaches
// the ratio, rounded up; past the table, its last row.
BYTE VybridI2cDividerCode(DWORD moduleClockHz, DWORD bitRateHz);

// Transfer error codes.
enum TransferError : DWORD {
    TransferOk = 0,
    TransferInvalidParameter = 1,
    TransferAddressFailed = 2,
    TransferSendFailed = 3,
    TransferRepeatedStartFailed = 4,
    TransferReceiveFailed = 5,
};

// One transfer on the controller: for a write the length, or the bytes sent (register
// address bytes included) when sending stopped early, or -1; for a read the length, the
// count received, -1, or -2 when arbitration was lost while receiving.
LONG VybridI2cTransfer(Handle& handle, BYTE* buffer, DWORD length, bool read, DWORD& errorCode);
// The transfer with its logging, in kernel mode when the caller is not privileged.
LONG VybridI2cReadWrite(Handle& handle, BYTE* buffer, DWORD length, bool read);

extern const I2cBackendOps kVybridBackend;

}  // namespace i2c_vyb
