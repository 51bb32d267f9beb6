// The Tegra controller's system-wide lock, the interrupt wiring and clock at open, the
// controller reset and the bus clear through the pins as GPIOs.
#include "ce/errors.h"
#include "ce/sync.h"
#include "i2c_bus_clear.h"
#include "i2c_teg.h"
#include "i2c_teg_engine.h"
#include "i2c_teg_registers.h"
#include "interrupts.h"
#include "liblog.h"

namespace i2c_teg {

namespace {

constexpr char kSource[] = "i2c_teg";
constexpr DWORD kErrorNoSystemResources = 1450;
constexpr DWORD kResetSettleUs = 20;
constexpr DWORD kResetPulse = 2;  // TegraClkReset mode: assert, hold, release
constexpr DWORD kRatePolicyHigh = 2;

// The window reaches 10 percent below eight clocks a bit: for 100000 Hz it runs from 720000 to
// 800000 Hz.
DWORD RateLow(DWORD bitRateHz) { return 8 * bitRateHz - (8 * bitRateHz) / 10; }
DWORD RateHigh(DWORD bitRateHz) { return 8 * bitRateHz; }

// The bus clear: each pin made a GPIO and let go, SDA first; the STOP is SDA pulled low and let
// go while SCL is high; SDA goes back to the controller first.
using i2c_pins::Line;
using i2c_pins::LineAction;
constexpr i2c_pins::LineStep kClearSetUp[] = {{LineAction::MakeGpio, Line::Sda},
                                              {LineAction::Release, Line::Sda},
                                              {LineAction::MakeGpio, Line::Scl},
                                              {LineAction::Release, Line::Scl}};
constexpr i2c_pins::LineStep kClearStop[] = {{LineAction::Pull, Line::Sda}, {LineAction::Release, Line::Sda}};
constexpr i2c_pins::BusClearStyle kClearStyle{kClearSetUp, kClearStop, {Line::Sda, Line::Scl}};

void ReleaseInterrupt(Handle& handle) {
    if (handle.sysIntr != 0) {
        IntrDisable(handle.kernelContext, handle.sysIntr);
        ReleaseSysIntr(handle.kernelContext, handle.sysIntr);
        handle.sysIntr = 0;
    }
}

}  // namespace

bool TegraI2cMakeLock(Handle& handle) {
    if (handle.lock) return true;
    // Named after the controller the pins drive, not the instance's own: every handle of one
    // controller takes the same lock, whichever instance it was made for.
    const DWORD index = handle.controllerNumber - 1;
    const char16_t name[] = {u'I', u'2', u'C', static_cast<char16_t>(u'0' + index % 10), 0};
    std::copy(std::begin(name), std::end(name), handle.lockName);
    if (index == 0) handle.lockName[3] = 0;
    handle.lock = CreateMutexW(nullptr, FALSE, handle.lockName);
    // The first user of a controller in the system does not know what the bus was left in.
    if (handle.lock && GetLastError() != ERROR_ALREADY_EXISTS) handle.common.bus.busResetOnOpen = 1;
    return handle.lock != nullptr;
}

bool TegraI2cAcquire(Handle& handle, DWORD waitMs) {
    const DWORD waited = WaitForSingleObject(handle.lock, waitMs);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) return false;
    handle.kernelContext = KernelContextCreate();
    if (!handle.kernelContext) {
        LibLog(LogError, "I2C", kSource, 559, "Interrupt Init Failed");
        ReleaseMutex(handle.lock);
        return false;
    }
    const Controller* controller = ControllerOf(handle.controllerNumber);
    handle.event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!handle.event) {
        TegraI2cGiveBack(handle);
        return false;
    }
    if (handle.sysIntr == 0) handle.sysIntr = RequestSysIntr(handle.kernelContext, controller->irq);
    if (handle.sysIntr == 0 || !IntrInitialize(handle.kernelContext, handle.sysIntr, handle.event, nullptr, 0)) {
        TegraI2cGiveBack(handle);
        SetLastError(kErrorNoSystemResources);
        return false;
    }
    const DWORD bitRate = handle.common.bus.bitRateHz;
    handle.savedClockSource = TegraClkGetSourceReg(handle.clock, handle.clockIndex);
    TegraClkSetRate(handle.clock, handle.clockIndex, RateLow(bitRate), RateHigh(bitRate), kRatePolicyHigh);
    return true;
}

// Also cleans up a half-finished TegraI2cAcquire, hence the tests for parts not yet made. The
// interrupt goes first, because it signals the event and is released through the kernel context.
// Only the thread that took the mutex can release it.
void TegraI2cGiveBack(Handle& handle) {
    ReleaseInterrupt(handle);
    if (handle.event) CloseHandle(handle.event);
    handle.event = nullptr;
    if (handle.kernelContext) KernelContextFree(handle.kernelContext);
    handle.kernelContext = nullptr;
    ReleaseMutex(handle.lock);
}

void TegraI2cSetClockRate(Handle& handle, DWORD bitRateHz) {
    TegraClkSetRate(handle.clock, handle.clockIndex, RateLow(bitRateHz), RateHigh(bitRateHz), kRatePolicyHigh);
}

bool TegraI2cReinit(Handle& handle) {
    I2cBusParams& bus = handle.common.bus;
    if (bus.busResetOnOpen) {
        if (!TegraI2cBusClear(handle)) return false;
        // Cleared only after success, so that a failed bus clear is tried again at the next call.
        bus.busResetOnOpen = 0;
    }
    TegraClkDelayUs(handle.clock, kResetSettleUs);
    TegraClkReset(handle.clock, handle.clockIndex, kResetPulse);
    // Written after the reset, which would wipe an earlier configuration.
    RegisterWrite(handle.registers + reg::Config, reg::kConfigPacketMode, 32);
    return true;
}

bool TegraI2cBusClear(Handle& handle) {
    const I2cBusParams& bus = handle.common.bus;
    const i2c_pins::BusClearPins pins{handle.gpio, bus.ioScl, bus.ioSda, handle.sclFunction, handle.sdaFunction};
    const i2c_pins::BusClearDelay delay{
        [](void* clock, DWORD us) { TegraClkDelayUs(static_cast<TegraClkHandle*>(clock), us); }, handle.clock};
    return i2c_pins::ClearBus(pins, kClearStyle, delay);
}

}  // namespace i2c_teg
