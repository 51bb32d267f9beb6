// The Tegra back-end: parameters, defaults, pin selection, open and close, and the hand-over
// of the resource-manager bus (controller number 9) to nv_i2c.
#include "i2c_teg.h"

#include <atomic>

#include "ce/sync.h"
#include "cpu_id.h"
#include "i2c_bus_defaults.h"
#include "i2c_param_checks.h"
#include "kernel_map.h"
#include "liblog.h"

namespace i2c_teg {

namespace {

constexpr char kSource[] = "i2c_teg";
constexpr DWORD kTegra2SocId = 0x411FC09;
constexpr DWORD kTegra3SocId = 0x412FC09;
constexpr DWORD kController3 = 3;
constexpr DWORD kRegisterPageBytes = 4096;

constexpr auto kParams = I2cParamTable();
constexpr I2cSizeCheckLines kSizeCheckLines{718, 724};
// The rows hold SoC pins and are compared as stored; a query pin that translates to nothing
// leaves that side unasked.
constexpr i2c_pins::PinLookupRules kPinLookup{.refuseUntranslatedQuery = false, .translateRows = false};

// Valid only while the parameter header is the first thing in Handle.
Handle& Of(ParamHandle* header) { return *reinterpret_cast<Handle*>(header); }
I2cBusParams& Bus(Handle& handle) { return handle.common.bus; }

// The active pin table: every handle of the process is on the same module, so each create
// stores the same choice.
const std::span<const PinRow> kTables[] = {ZentaroTegra3PinRows(), OmbrelPinRows(), ZentaroTegra2PinRows()};
// Points at the first table from the start, so readers have rows even before a create. Relaxed
// order is enough because the tables themselves do not change.
std::atomic<const std::span<const PinRow>*> activeTable{&kTables[0]};

std::span<const PinRow> ActiveRows() { return *activeTable.load(std::memory_order_relaxed); }

void ChooseActiveTable() {
    const std::span<const PinRow>* table = IsOmbrelModule() == 1 ? &kTables[1]
        : CpuGetSocId() == kTegra2SocId                          ? &kTables[2]
                                                                 : &kTables[0];
    activeTable.store(table, std::memory_order_relaxed);
}

i2c_pins::PinLookup Pins(const Handle& handle) { return {ActiveRows(), kPinLookup, {GpioMapPin, handle.gpio}}; }

bool IsResourceManagerBus(const Handle& handle) { return handle.controllerNumber == kResourceManagerController; }

int TegraI2cCheckParam(ParamHandle* header, DWORD row, const void* newValue) {
    Handle& handle = Of(header);
    const DWORD value = I2cNewValue(newValue);
    switch (row) {
        case I2cRowIoScl:
        case I2cRowIoSda: return Pins(handle).Find(i2c_pins::LineOfRow(row), value) >= 0 ? 1 : 0;
        case I2cRowBitRateHz:
            if (!I2cCheckCommonParam(row, value, kSource, kSizeCheckLines)) return 0;
            if (header->openFlag && value != Bus(handle).bitRateHz && !IsResourceManagerBus(handle)) {
                TegraI2cSetClockRate(handle, value);
            }
            return 1;
        default: return I2cCheckCommonParam(row, value, kSource, kSizeCheckLines);
    }
}

void TegraI2cDefaults(Handle& handle) {
    I2cBusParams& bus = Bus(handle);
    I2cApplyCommonDefaults(bus);
    bus.registerAddr = 0xFFFFFFFF;  // this family's own: no register chosen
    handle.controllerNumber = 1;
    handle.defaultControllerIndex = 0;
    const LONG instance = handle.common.param.instanceNumber;
    if (const PinRow* row = i2c_pins::TakeDefaultPins(bus, ActiveRows(), instance, kNoPin)) {
        handle.controllerNumber = ControllerNumber(row->descriptor);
        handle.defaultControllerIndex = handle.controllerNumber - 1;
    }
    i2c_pins::LogIfNoDefaultPins(bus, instance, kSource, 777);
}

bool TegraI2cSelect(Handle& handle) {
    int found = TegraI2cFindRow(handle, Bus(handle).ioScl, Bus(handle).ioSda);
    if (found < 0) {
        LibLog(LogError, "I2C", kSource, 645, "Illegal Io configuration");
        return false;
    }
    const PinRow& row = ActiveRows()[static_cast<std::size_t>(found)];
    handle.sdaFunction = handle.sclFunction = PinFunction(row.descriptor);
    const DWORD number = ControllerNumber(row.descriptor);
    if (number == handle.controllerNumber && handle.registerBase != 0) return true;
    // The resource-manager pins pass the pin checks on every instance, but only instance 9
    // reaches that bus: on another instance they select a controller without registers.
    const Controller* controller = ControllerOf(number);
    if (!controller) {
        LibLog(LogError, "I2C", kSource, 645, "Illegal Io configuration");
        return false;
    }
    handle.registerBase = controller->registerBase;
    if (handle.lock) CloseHandle(handle.lock);
    handle.lock = nullptr;
    handle.controllerNumber = number;
    TegraI2cMakeLock(handle);
    GpioLoadFromRegistry(handle.gpio);
    if (number == kController3 && IsOmbrelModule() == 0 && CpuGetSocId() == kTegra3SocId) {
        // These pads share the controller's lines on Tegra 3 Zentaro modules: keep them off the bus.
        for (DWORD pin : {MakePinId(PinTypeGpio, 149), MakePinId(PinTypeGpio, 150)}) {
            GpioSetAsGpio(handle.gpio, pin);
            GpioSetDir(handle.gpio, pin, 0);
        }
    }
    if (handle.registers) Unmap(const_cast<BYTE*>(handle.registers));
    handle.registers = static_cast<volatile BYTE*>(MapRegisters(handle.registerBase, kRegisterPageBytes));
    handle.clockIndex = controller->clockIndex;
    // Without its registers the controller cannot be used; the next open selects it again.
    if (!handle.registers) handle.registerBase = 0;
    return handle.registers != nullptr;
}

bool Create(ParamHandle* header) {
    Handle& handle = Of(header);
    header->beforeSet = TegraI2cCheckParam;
    // Must come before TegraI2cDefaults, which searches the chosen table for the instance's pins.
    ChooseActiveTable();
    handle.gpio = GpioInit(nullptr);
    handle.clock = TegraClkOpen();
    TegraI2cDefaults(handle);
    nv_i2c::NvI2cSetup(handle.resourceManager);  // its report is not needed: a failure shows at the transfers
    return true;
}

bool Open(ParamHandle* header) {
    Handle& handle = Of(header);
    if (IsResourceManagerBus(handle)) return nv_i2c::NvI2cOpen(handle.resourceManager) == 0;
    if (!TegraI2cSelect(handle)) return false;
    if (!TegraI2cAcquire(handle, kI2cLockWaitMs)) {
        LibLog(LogError, "I2C", kSource, 887, "TimeOut waiting for Mutex");
        return false;
    }
    const GpioOps& gpio = GpioActiveOps();
    gpio.setAltFn(handle.gpio, Bus(handle).ioSda, static_cast<INT>(handle.sdaFunction));
    gpio.setAltFn(handle.gpio, Bus(handle).ioScl, static_cast<INT>(handle.sclFunction));
    TegraI2cReinit(handle);  // a bus that stays stuck shows at the first transfer
    return true;
}

bool Close(ParamHandle* header) {
    Handle& handle = Of(header);
    if (IsResourceManagerBus(handle)) {
        nv_i2c::NvI2cClose(handle.resourceManager);
        return true;
    }
    // The clock is switched off and its saved source put back before TegraI2cGiveBack. The
    // register mapping and the lock handle stay, so the next Open on the same controller can take
    // the short path in TegraI2cSelect.
    TegraClkEnable(handle.clock, handle.clockIndex, FALSE);
    TegraClkSetSourceReg(handle.clock, handle.clockIndex, handle.savedClockSource);
    TegraI2cGiveBack(handle);
    GpioNoOp();
    return true;
}

// The gpio, register, clock and lock fields are each tested and then nulled, so a repeated call
// frees none of them twice.
BOOL Release(ParamHandle* header) {
    Handle& handle = Of(header);
    if (handle.gpio) GpioDeinit(handle.gpio);
    handle.gpio = nullptr;
    if (handle.registers) Unmap(const_cast<BYTE*>(handle.registers));
    handle.registers = nullptr;
    if (handle.clock) TegraClkClose(handle.clock);
    handle.clock = nullptr;
    if (handle.lock) CloseHandle(handle.lock);
    handle.lock = nullptr;
    nv_i2c::NvI2cRelease(handle.resourceManager);
    return TRUE;
}

// The resource manager's result as a transfer's: 0 is success.
LONG ResourceManagerResult(DWORD result, nv_i2c::NvI2cTransfer transfer, LONG success) {
    if (result == 0) return success;
    nv_i2c::NvI2cNoteFailure(result, transfer);
    return -1;
}

LONG Read(ParamHandle* header, BYTE* buffer, DWORD length) {
    Handle& handle = Of(header);
    if (!IsResourceManagerBus(handle)) return TegraI2cRead(handle, buffer, length);
    const I2cBusParams& bus = Bus(handle);
    DWORD result =
        nv_i2c::NvI2cRead(handle.resourceManager, bus.bitRateHz, bus.slaveAddr, bus.registerAddr, length, buffer);
    return ResourceManagerResult(result, nv_i2c::NvI2cTransfer::Read, static_cast<LONG>(length));
}

LONG Write(ParamHandle* header, const BYTE* buffer, DWORD length) {
    Handle& handle = Of(header);
    if (!IsResourceManagerBus(handle)) return TegraI2cWrite(handle, buffer, length);
    const I2cBusParams& bus = Bus(handle);
    DWORD result =
        nv_i2c::NvI2cWrite(handle.resourceManager, bus.bitRateHz, bus.slaveAddr, bus.registerAddr, length, buffer);
    return ResourceManagerResult(result, nv_i2c::NvI2cTransfer::Write, static_cast<LONG>(length));
}

// Neither bus probes with a write: the register-level controllers send no empty packet, and on
// the resource manager's bus every write carries a register byte.
LONG Probe(ParamHandle* header) {
    Handle& handle = Of(header);
    if (!IsResourceManagerBus(handle)) return TegraI2cProbe(handle);
    return nv_i2c::NvI2cProbe(handle.resourceManager, Bus(handle).bitRateHz, Bus(handle).slaveAddr);
}

}  // namespace

int TegraI2cFindRow(Handle& handle, DWORD scl, DWORD sda) { return Pins(handle).Find(scl, sda); }

// Writes of length 0 are refused before the handle is looked at, as on the platform: the
// register-level controllers take no empty packet, and no instance can be told apart that early.
const I2cBackendOps kTegraBackend{.handleBytes = sizeof(Handle),
                                  .create = Create,
                                  .open = Open,
                                  .close = Close,
                                  .release = Release,
                                  .read = Read,
                                  .write = Write,
                                  .table = kParams.data(),
                                  .beforeSet = TegraI2cCheckParam,
                                  .keepOpenWhenCloseFails = true,
                                  .refuseEmptyWrite = true,
                                  .probe = Probe};

}  // namespace i2c_teg
