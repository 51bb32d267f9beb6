// The Tegra 2 / Tegra 3 back-end. Its handle, pin tables and controller table; the pin pair
// with controller number 9 is the resource-manager bus (nv_i2c.h).
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "gpio.h"
#include "i2c_backend.h"
#include "i2c_pin_rows.h"
#include "kernel_map.h"
#include "nv_i2c.h"
#include "tegra_clock.h"

namespace i2c_teg {

using i2c_pins::IsNoPin;
using i2c_pins::kNoPin;
using i2c_pins::PinFunction;
using i2c_pins::PinRow;

// The descriptor's controller is the 1-based controller number: 1-4 the register-level
// controllers, 9 the resource-manager bus.
constexpr DWORD ControllerNumber(DWORD descriptor) { return i2c_pins::ControllerField(descriptor); }
inline constexpr DWORD kResourceManagerController = 9;

// The register-level controllers, by controller number 1-4.
struct Controller {
    DWORD registerBase;
    DWORD clockIndex;
    DWORD irq;
};
// The controller of a number, or null for a number without registers (0, 9, ...).
const Controller* ControllerOf(DWORD controllerNumber);

std::span<const PinRow> ZentaroTegra3PinRows();
std::span<const PinRow> OmbrelPinRows();
std::span<const PinRow> ZentaroTegra2PinRows();

struct Handle {
    I2cHandleHeader common;  // the engine's header and the ten common parameters
    GpioHandle gpio;
    TegraClkHandle* clock;
    DWORD controllerNumber;  // 1-based, of the row the pins select (lock, registers, clock)
    DWORD sdaFunction;
    DWORD sclFunction;
    DWORD savedClockSource;
    KernelContext* kernelContext;
    DWORD defaultControllerIndex;  // 0-based, of the instance's default row: the packet headers carry it
    WCHAR lockName[10];            // "I2C", "I2C1".. after the controller the pins select
    HANDLE lock;
    HANDLE event;
    DWORD sysIntr;
    DWORD registerBase;
    volatile BYTE* registers;  // the controller's register page
    DWORD clockIndex;
    nv_i2c::Fields resourceManager;
    DWORD tailGuard;  // the parameter engine's tail guard
};
static_assert(std::is_standard_layout_v<Handle>);
static_assert(offsetof(Handle, common) == 0);

// The first row of the active table that the pins select (either may be no pin), or -1.
int TegraI2cFindRow(Handle& handle, DWORD scl, DWORD sda);

// Steps of open, close and recovery (i2c_teg_controller.cpp).
// Creates the system-wide lock of the selected controller (controllerNumber).
bool TegraI2cMakeLock(Handle& handle);
// Takes the lock within waitMs and wires the interrupt; on failure nothing stays taken.
bool TegraI2cAcquire(Handle& handle, DWORD waitMs);
// Gives back what TegraI2cAcquire took, the lock last.
void TegraI2cGiveBack(Handle& handle);
bool TegraI2cReinit(Handle& handle);
// The controller clock for a bit rate (8 clocks a bit, the window's upper end preferred).
void TegraI2cSetClockRate(Handle& handle, DWORD bitRateHz);
bool TegraI2cBusClear(Handle& handle);

// Packet-mode transfers (i2c_teg_transfer.cpp).
LONG TegraI2cRead(Handle& handle, BYTE* buffer, DWORD length);
LONG TegraI2cWrite(Handle& handle, const BYTE* buffer, DWORD length);
// The scan's probe of SlaveAddr, a one-byte read (i2c_teg_probe.cpp): 1 answered, 0 nothing
// answered, -1 the probe failed.
LONG TegraI2cProbe(Handle& handle);

// The three header words of a packet.
struct PacketHeader {
    DWORD words[3];
};
enum class PacketKind { RegisterAddress, Read, Write };
PacketHeader MakePacketHeader(const Handle& handle, PacketKind kind, DWORD payloadBytes);
// The first payload word of a register address: its bytes in the order they go out.
DWORD RegisterAddressWord(const I2cBusParams& bus);

extern const I2cBackendOps kTegraBackend;

}  // namespace i2c_teg
