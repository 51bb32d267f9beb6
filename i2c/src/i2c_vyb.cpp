// The Vybrid back-end: parameters and their checks, defaults and pins, the bus lock shared
// with other processes, the divider, the bus clear through the GPIO library, and release.
#include "i2c_vyb.h"

#include <algorithm>

#include "ce/errors.h"
#include "ce/sync.h"
#include "cpu_id.h"
#include "kernel_map.h"
#include "i2c_bus_clear.h"
#include "i2c_bus_defaults.h"
#include "i2c_param_checks.h"
#include "liblog.h"

namespace i2c_vyb {

namespace {

constexpr auto kParams = I2cParamTable();
constexpr I2cSizeCheckLines kSizeCheckLines{615, 621};
// Rows and query alike are translated; a pin that translates to nothing selects no row.
constexpr i2c_pins::PinLookupRules kPinLookup{.refuseUntranslatedQuery = true, .translateRows = true};

Handle& Of(ParamHandle* header) { return *reinterpret_cast<Handle*>(header); }
I2cBusParams& Bus(Handle& handle) { return handle.common.bus; }
i2c_pins::PinLookup Pins(const Handle& handle) { return {PinPairs(), kPinLookup, {GpioMapPin, handle.gpio}}; }

// Log lines print the lock's handle as a 32-bit word.
DWORD LockWord(const Handle& handle) { return static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(handle.hI2CMutex)); }

void ProgramDivider(Handle& handle, DWORD bitRateHz) {
    RegisterWrite(handle.registers + reg::IBFD, VybridI2cDividerCode(handle.moduleClockHz, bitRateHz), 8);
}

int CheckParam(ParamHandle* header, DWORD row, const void* newValue) {
    Handle& handle = Of(header);
    const DWORD value = I2cNewValue(newValue);
    switch (row) {
        case I2cRowIoScl:
        case I2cRowIoSda: {
            const int found = Pins(handle).Find(i2c_pins::LineOfRow(row), value);
            if (found < 0) return 0;
            (row == I2cRowIoScl ? handle.sclFunction : handle.sdaFunction) =
                PinFunction(PinPairs()[static_cast<std::size_t>(found)].descriptor);
            return 1;
        }
        case I2cRowBitRateHz:
            if (!I2cCheckCommonParam(row, value, kSource, kSizeCheckLines)) return 0;
            if (header->openFlag && value != Bus(handle).bitRateHz) ProgramDivider(handle, value);
            return 1;
        default: return I2cCheckCommonParam(row, value, kSource, kSizeCheckLines);
    }
}

void ApplyDefaults(Handle& handle) {
    I2cBusParams& bus = Bus(handle);
    const LONG instance = handle.common.param.instanceNumber;
    I2cApplyCommonDefaults(bus);
    handle.controllerIndex = instance - 1;
    if (const PinRow* row = i2c_pins::TakeDefaultPins(bus, PinPairs(), instance, kNoPin)) {
        handle.sclFunction = handle.sdaFunction = PinFunction(row->descriptor);
    }
    i2c_pins::LogIfNoDefaultPins(bus, instance, kSource, 669);
}

// What create acquired, given back in reverse order; parts not acquired are null.
void ReleaseResources(Handle& handle) {
    if (handle.registers) {
        Unmap(const_cast<BYTE*>(handle.registers));
        handle.registers = nullptr;
    }
    if (handle.hI2CMutex) {
        CloseHandle(handle.hI2CMutex);
        handle.hI2CMutex = nullptr;
    }
    if (handle.clock) {
        VybridClkRelease(handle.clock);
        handle.clock = nullptr;
    }
    if (handle.gpio) {
        GpioDeinit(handle.gpio);
        handle.gpio = nullptr;
    }
}

bool Create(ParamHandle* header) {
    Handle& handle = Of(header);
    handle.gpio = GpioInit(header->registryKey);
    handle.clock = handle.gpio ? VybridClkCreate() : nullptr;
    // Covers both failures, as the clock is not created without GPIO; ReleaseResources skips the
    // null parts.
    if (!handle.clock) {
        ReleaseResources(handle);
        return false;
    }
    header->beforeSet = CheckParam;
    ApplyDefaults(handle);
    handle.moduleClockHz = CpuGetSocId() == kSocId66MHz ? kModuleClock66MHz : kModuleClockHz;
    std::copy_n(header->instanceName, kLockNameUnits, handle.lockName);
    // The copy takes ten units and adds no terminator of its own. Handles whose names agree in
    // those units share one mutex, which is what makes them take turns.
    handle.lockName[kLockNameUnits] = 0;
    Bus(handle).registerAddrLE = 0;

    if (handle.controllerIndex < 0 || handle.controllerIndex >= static_cast<LONG>(kControllerBases.size())) {
        ReleaseResources(handle);
        return false;
    }
    const auto index = static_cast<std::size_t>(handle.controllerIndex);
    handle.clockGate = kVybridI2cClockGates[index];

    if (!handle.hI2CMutex) {
        // The last error must be read straight after this call, before the log line below can
        // change it.
        handle.hI2CMutex = CreateMutexW(nullptr, FALSE, handle.lockName);
        // The first handle of the bus in the system clears it: an earlier user may have left it stuck.
        if (GetLastError() != ERROR_ALREADY_EXISTS) Bus(handle).busResetOnOpen = 1;
    }
    LibLog(LogInfo, kLibrary, kSource, 125, "CreateMutex: hI2CMutex=%x", LockWord(handle));
    if (!handle.hI2CMutex) {
        ReleaseResources(handle);
        return false;
    }
    // The gate opens before any register access, because the controller does not answer without
    // its clock.
    VybridClkSetGate(handle.clock, handle.clockGate, TRUE);
    handle.registers = static_cast<volatile BYTE*>(MapRegisters(kControllerBases[index], reg::kViewBytes));
    if (!handle.registers) {
        ReleaseResources(handle);
        return false;
    }
    return true;
}

// The bus clear: both pins made GPIOs before either is let go; the STOP starts with SCL low
// (SCL low, SDA low, SCL let go, SDA let go); SCL goes back to the controller first.
using i2c_pins::Line;
using i2c_pins::LineAction;
constexpr i2c_pins::LineStep kClearSetUp[] = {{LineAction::MakeGpio, Line::Scl},
                                              {LineAction::MakeGpio, Line::Sda},
                                              {LineAction::Release, Line::Sda},
                                              {LineAction::Release, Line::Scl}};
constexpr i2c_pins::LineStep kClearStop[] = {{LineAction::Pull, Line::Scl},
                                             {LineAction::Pull, Line::Sda},
                                             {LineAction::Release, Line::Scl},
                                             {LineAction::Release, Line::Sda}};
constexpr i2c_pins::BusClearStyle kClearStyle{kClearSetUp, kClearStop, {Line::Scl, Line::Sda}};

bool ClearBusy(Handle& handle) {
    GpioHandle gpio = handle.gpio;
    const i2c_pins::BusClearPins pins{gpio, GpioMapPin(gpio, Bus(handle).ioScl), GpioMapPin(gpio, Bus(handle).ioSda),
                                      handle.sclFunction, handle.sdaFunction};
    const i2c_pins::BusClearDelay delay{
        [](void* clock, DWORD us) { VybridClkDelayUs(static_cast<VybridClock*>(clock), us); }, handle.clock};
    return i2c_pins::ClearBus(pins, kClearStyle, delay);
}

bool Open(ParamHandle* header) {
    Handle& handle = Of(header);
    LibLog(LogInfo, kLibrary, kSource, 131, "GetI2CLock: hI2CMutex=%x", LockWord(handle));
    const DWORD waited = WaitForSingleObject(handle.hI2CMutex, kI2cLockWaitMs);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        LibLog(LogWarning, kLibrary, kSource, 793, "GetI2CLock() Timeout");
        return false;
    }
    // The lock's last owner vanished while it held the bus, perhaps in the middle of a transfer.
    if (waited == WAIT_ABANDONED) Bus(handle).busResetOnOpen = 1;
    ProgramDivider(handle, Bus(handle).bitRateHz);
    if (Bus(handle).busResetOnOpen) {
        if (!ClearBusy(handle)) {
            LibLog(LogWarning, kLibrary, kSource, 804, "I2CClearBusy() Failed");
            // The handle stays closed, so it must not keep the bus from everyone else.
            ReleaseMutex(handle.hI2CMutex);
            return false;
        }
        Bus(handle).busResetOnOpen = 0;
    }
    return true;
}

// Must run on the thread that called Open, since only the owning thread can release a mutex.
bool Close(ParamHandle* header) {
    Handle& handle = Of(header);
    LibLog(LogInfo, kLibrary, kSource, 139, "ReleaseI2cLock: hI2CMutex=%x", LockWord(handle));
    const BOOL released = ReleaseMutex(handle.hI2CMutex);
    if (!released) LibLog(LogWarning, kLibrary, kSource, 823, "ReleaseI2CLock() Failed");
    return released != FALSE;
}

BOOL Release(ParamHandle* header) {
    Handle& handle = Of(header);
    RegisterWrite(handle.registers + reg::IBCR, reg::kControlDisabled, 8);
    Unmap(const_cast<BYTE*>(handle.registers));
    handle.registers = nullptr;
    LibLog(LogInfo, kLibrary, kSource, 762, "Deinit: hI2CMutex=%x", LockWord(handle));
    if (handle.hI2CMutex) CloseHandle(handle.hI2CMutex);
    handle.hI2CMutex = nullptr;
    // The controller's clock gate stays on: another handle may use the controller.
    const BOOL clockReleased = VybridClkRelease(handle.clock);
    handle.clock = nullptr;
    const BOOL gpioReleased = GpioDeinit(handle.gpio);
    handle.gpio = nullptr;
    if (!clockReleased) {
        LibLog(LogWarning, kLibrary, kSource, 770, "Clk Deinit failed");
        return FALSE;
    }
    if (!gpioReleased) {
        LibLog(LogWarning, kLibrary, kSource, 775, "GPIO Deinit Failed");
        return FALSE;
    }
    return TRUE;
}

LONG Read(ParamHandle* header, BYTE* buffer, DWORD length) {
    return VybridI2cReadWrite(Of(header), buffer, length, true);
}

LONG Write(ParamHandle* header, const BYTE* buffer, DWORD length) {
    // A write only reads the buffer.
    return VybridI2cReadWrite(Of(header), const_cast<BYTE*>(buffer), length, false);
}

}  // namespace

BYTE VybridI2cDividerCode(DWORD moduleClockHz, DWORD bitRateHz) {
    // Rounding up keeps the bus from running faster than asked: 83333333 Hz for 100000 Hz gives
    // 834, and the first row with a divider of at least 834 is taken. The bit rate must not be
    // zero.
    const DWORD ratio = (moduleClockHz + bitRateHz - 1) / bitRateHz;
    const std::span<const DividerRow> rows = DividerRows();
    std::size_t row = 0;
    while (rows[row].divider < ratio) ++row;  // the end marker stops every search
    // The end marker has no usable code, so the search steps back to the last real row; the bus
    // then runs faster than asked.
    if (rows[row].code < 0) --row;
    return static_cast<BYTE>(rows[row].code);
}

const I2cBackendOps kVybridBackend{.handleBytes = sizeof(Handle),
                                   .create = Create,
                                   .open = Open,
                                   .close = Close,
                                   .release = Release,
                                   .read = Read,
                                   .write = Write,
                                   .table = kParams.data(),
                                   .beforeSet = CheckParam,
                                   .keepOpenWhenCloseFails = true,
                                   .refuseEmptyWrite = false};

}  // namespace i2c_vyb
