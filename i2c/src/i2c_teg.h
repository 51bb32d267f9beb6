// The Tegra 2 / Tegra 3 back-end. Its handle, pin tables and controller table; the pin pair
// with controller index 9 is the resource-manager bus (nv_i2c.h).
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "gpio.h"
#include "i2c_backend.h"
#include "kernel_map.h"
#include "nv_i2c.h"
#include "tegra_clock.h"

namespace i2c_teg {

// A row of a pin table: SCL, SDA and a packed word (bits 0-3 pad function, 4-7 controller
// index, 8-11 instance number).
struct PinRow {
    DWORD scl;
    DWORD sda;
    DWORD packed;
};
static_assert(sizeof(PinRow) == 12);

constexpr DWORD PinFunction(DWORD packed) { return packed & 0xF; }
constexpr DWORD ControllerIndex(DWORD packed) { return (packed >> 4) & 0xF; }
constexpr DWORD InstanceNumber(DWORD packed) { return (packed >> 8) & 0xF; }

inline constexpr DWORD kResourceManagerController = 9;
inline constexpr DWORD kNoPin = 0xFFFF0000;  // this value and all above: no pin

// The register-level controllers, by controller index 1-4.
struct Controller {
    DWORD registerBase;
    DWORD clockIndex;
    DWORD irq;
};
// The controller of an index, or null for an index without registers (0, 9, ...).
const Controller* ControllerOf(DWORD controllerIndex);

std::span<const PinRow> ZentaroTegra3PinRows();
std::span<const PinRow> OmbrelPinRows();
std::span<const PinRow> ZentaroTegra2PinRows();

struct Handle {
    I2cHandleHeader common;  // the engine's header and the ten common parameters
    GpioHandle gpio;
    TegraClkHandle* clock;
    DWORD controllerIndex;
    DWORD sdaFunction;
    DWORD sclFunction;
    DWORD savedClockSource;
    KernelContext* kernelContext;
    DWORD controllerNumber;  // of the instance's default row: the packet headers carry it
    WCHAR lockName[10];      // "I2C", "I2C1".. after the controller the pins select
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
// Creates the system-wide lock of the selected controller (controllerIndex).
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
