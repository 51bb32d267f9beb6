// The Tegra controller's system-wide lock, the interrupt wiring and clock at open, the
// controller reset and the bus clear through the pins as GPIOs.
#include "ce/errors.h"
#include "ce/sync.h"
#include "i2c_teg.h"
#include "i2c_teg_engine.h"
#include "i2c_teg_registers.h"
#include "interrupts.h"
#include "liblog.h"

namespace i2c_teg {

namespace {

constexpr char kSource[] = "i2c_teg";
constexpr DWORD kErrorNoSystemResources = 1450;
constexpr DWORD kBusClearMs = 500;
constexpr DWORD kBusClearHalfBitUs = 5;
constexpr DWORD kResetSettleUs = 20;
constexpr DWORD kResetPulse = 2;            // TegraClkReset mode: assert, hold, release
constexpr DWORD kRatePolicyHigh = 2;

DWORD RateLow(DWORD bitRateHz) { return 8 * bitRateHz - (8 * bitRateHz) / 10; }
DWORD RateHigh(DWORD bitRateHz) { return 8 * bitRateHz; }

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
    if (handle.sysIntr == 0 ||
        !IntrInitialize(handle.kernelContext, handle.sysIntr, handle.event, nullptr, 0)) {
        TegraI2cGiveBack(handle);
        SetLastError(kErrorNoSystemResources);
        return false;
    }
    const DWORD bitRate = handle.common.bus.bitRateHz;
    handle.savedClockSource = TegraClkGetSourceReg(handle.clock, handle.clockIndex);
    TegraClkSetRate(handle.clock, handle.clockIndex, RateLow(bitRate), RateHigh(bitRate), kRatePolicyHigh);
    return true;
}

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
        bus.busResetOnOpen = 0;
    }
    TegraClkDelayUs(handle.clock, kResetSettleUs);
    TegraClkReset(handle.clock, handle.clockIndex, kResetPulse);
    RegisterWrite(handle.registers + reg::Config, reg::kConfigPacketMode, 32);
    return true;
}

bool TegraI2cBusClear(Handle& handle) {
    const I2cBusParams& bus = handle.common.bus;
    const GpioOps& gpio = GpioActiveOps();
    const auto delay = [&] { TegraClkDelayUs(handle.clock, kBusClearHalfBitUs); };
    const DWORD deadline = GetTickCount() + kBusClearMs;
    bool timedOut = false;

    // Both lines as open-drain GPIOs: an output at level 0 pulls low, an input lets go.
    GpioSetAsGpio(handle.gpio, bus.ioSda);
    GpioSetDir(handle.gpio, bus.ioSda, 0);
    GpioSetAsGpio(handle.gpio, bus.ioScl);
    GpioSetDir(handle.gpio, bus.ioScl, 0);
    GpioSetLevel(handle.gpio, bus.ioScl, 0);
    GpioSetLevel(handle.gpio, bus.ioSda, 0);
    delay();
    do {
        // Clock the slave until it lets SDA go.
        while (GpioGetLevel(handle.gpio, bus.ioSda) == 0 && !timedOut) {
            GpioSetDir(handle.gpio, bus.ioScl, 1);
            delay();
            GpioSetDir(handle.gpio, bus.ioScl, 0);
            delay();
            if (PastDeadline(deadline)) timedOut = true;
        }
        // STOP: SDA low, then released while SCL is high.
        GpioSetDir(handle.gpio, bus.ioSda, 1);
        delay();
        GpioSetDir(handle.gpio, bus.ioSda, 0);
        delay();
        if (PastDeadline(deadline)) timedOut = true;
    } while (GpioGetLevel(handle.gpio, bus.ioSda) == 0 && !timedOut);
    gpio.setAltFn(handle.gpio, bus.ioSda, static_cast<INT>(handle.sdaFunction));
    gpio.setAltFn(handle.gpio, bus.ioScl, static_cast<INT>(handle.sclFunction));
    return !timedOut;
}

}  // namespace i2c_teg
