// The common life cycle of a handle, translation through connector tables, and the table of
// active operations.
#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "ce/debug.h"
#include "ce/text.h"
#include "cpu_id.h"
#include "gpio_family.h"
#include "kernel_map.h"

namespace {

GpioHandle StubInit(const WCHAR*) { return nullptr; }
BOOL StubHandle(GpioHandle) { return FALSE; }
BOOL StubNoOp() { return FALSE; }
INT StubRead(GpioHandle, PinId) { return 0; }
void StubWrite(GpioHandle, PinId, DWORD) {}
void StubPin(GpioHandle, PinId) {}
void StubSetAltFn(GpioHandle, PinId, INT) {}
PinId StubMapPin(GpioHandle, PinId) { return InvalidPinId; }
BOOL StubSetConfig(GpioHandle, PinId, DWORD, const WCHAR*, BOOL) { return FALSE; }
DWORD StubGetConfig(GpioHandle, PinId, const WCHAR*, WCHAR*, DWORD) { return 0; }
DWORD StubGetConfigValue(GpioHandle, PinId, const WCHAR*, INT*) { return 0; }
void StubGetVersion(GpioVersion*) {}

constexpr GpioOps StubOps{StubInit,   StubHandle,    StubHandle,    StubNoOp,           StubRead,
                          StubWrite,  StubRead,      StubPin,       StubRead,           StubSetAltFn,
                          StubMapPin, StubSetConfig, StubGetConfig, StubGetConfigValue, StubGetVersion};

// Written by every successful GpioInit of any caller, without a lock.
std::atomic<const GpioOps*> activeOps{&StubOps};

// Also works on a half-initialised handle: whatever was not acquired is still null and skipped.
// The record itself is left for the caller to free.
void ReleaseResources(GpioHandleRecord* handle) {
    for (GpioWindow& window : handle->windows) {
        if (window.view != nullptr) Unmap(window.view);
        window.view = nullptr;
    }
    if (handle->kernelTable != nullptr) KernelTableClose(handle->kernelTable);
    handle->kernelTable = nullptr;
}

}  // namespace

// The reference stays with the table that was active at the call; a caller that keeps it does not
// see a later GpioInit.
const GpioOps& GpioActiveOps() { return *activeOps.load(std::memory_order_relaxed); }

GpioHandle GpioCommonInit(const GpioFamilyDesc& family, const WCHAR* registrySubKey) {
    // Refused rather than cut: a shortened key would store configurations under another key.
    if (WcsLenBounded(registrySubKey, GpioRegistrySubKeyUnits) >= GpioRegistrySubKeyUnits) {
        NKDbgPrintfW(u"ERROR: GPIOLib: Registry sub-key too long\n\r");
        return nullptr;
    }
    auto* handle = static_cast<GpioHandleRecord*>(
        std::calloc(1, std::max<std::size_t>(family.handleBytes, sizeof(GpioHandleRecord))));
    if (handle == nullptr) return nullptr;
    handle->family = &family;
    handle->gpioLimit = family.gpioLimit;
    handle->windowCount = family.windowCount;
    for (DWORD i = 0; i < family.windowCount; ++i)
        handle->windows[i] = {family.windows[i].physicalBase, family.windows[i].size, nullptr};

    if (family.chooseTables != nullptr && !family.chooseTables(handle)) {
        std::free(handle);
        return nullptr;
    }
    if (family.usesKernelTable) {
        handle->kernelTable = KernelTableOpen();
        if (handle->kernelTable == nullptr) {
            NKDbgPrintfW(u"ERROR: GPIOLib: Error initializing mapmemlib\n\r");
            std::free(handle);
            return nullptr;
        }
    }
    for (DWORD i = 0; i < handle->windowCount; ++i) {
        GpioWindow& window = handle->windows[i];
        window.view = window.size == 0 ? nullptr : MapRegisters(window.physicalBase, window.size);
        if (window.view == nullptr) {
            ReleaseResources(handle);
            std::free(handle);
            NKDbgPrintfW(u"ERROR: GPIOLib: Error mapping GPIO registers (procID: %x)\n\r", CpuGetSocId());
            return nullptr;
        }
    }
    WcsCopy(handle->registrySubKey, GpioRegistrySubKeyUnits, registrySubKey);
    activeOps.store(family.ops, std::memory_order_relaxed);
    return handle;
}

BOOL GpioCommonDeinit(GpioHandle handle) {
    if (handle == nullptr) return FALSE;
    ReleaseResources(handle);
    std::free(handle);
    return TRUE;
}

BOOL GpioCommonNoOp() { return TRUE; }

void GpioCommonGetVersion(GpioVersion* version) {
    if (version == nullptr) return;
    *version = {2, 6, 0};
}

const ConnectorRow* GpioConnectorRow(GpioHandle handle, PinId pin) {
    const std::optional<ConnectorSlot> slot = ConnectorSlotOf(PinIdType(pin));
    if (handle == nullptr || !slot) return nullptr;
    const ConnectorTable& table = handle->connectors[*slot];
    const DWORD number = PinIdNumber(pin);
    // The lower bound is tested first because the unsigned subtraction would wrap. With a first
    // pin of 1 and 200 rows, pin 200 finds row 199 and pin 201 finds none; an empty table refuses
    // every number.
    if (number < table.firstPin || number - table.firstPin >= table.rows.size()) return nullptr;
    return &table.rows[number - table.firstPin];
}

PinId GpioCommonMapPin(GpioHandle handle, PinId pin) {
    if (handle == nullptr) return InvalidPinId;
    // The limit is inclusive: with a limit of 223, GPIO 223 passes and 224 does not. Numbers
    // coming from a connector row are not compared with it.
    if (PinIdType(pin) == PinTypeGpio) return PinIdNumber(pin) <= handle->gpioLimit ? pin : InvalidPinId;
    const ConnectorRow* row = GpioConnectorRow(handle, pin);
    return row != nullptr ? row->gpio : InvalidPinId;
}
