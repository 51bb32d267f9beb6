// What a family's back-end gives the common part of the library: its register windows, how it
// chooses its connector tables, its keyword table and filters, and its operations. A back-end
// adds one GpioFamilyDesc (and its line in gpio_families.cpp); the common GpioInit sequence,
// translation, configuration texts and registry persistence then work from that description.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <type_traits>

#include "gpio.h"
#include "kernel_map.h"
#include "pin_keyword.h"

inline constexpr std::size_t GpioMaxWindows = 3;
// Room for the registry sub-key, terminator included.
inline constexpr std::size_t GpioRegistrySubKeyUnits = 100;

struct GpioWindowDesc {
    DWORD_PTR physicalBase;
    DWORD size;  // 0: the window cannot be mapped (GpioInit fails with the mapping message)
};

struct GpioWindow {
    DWORD_PTR physicalBase;
    DWORD size;
    void* view;  // reached only through the register accessors
};

// One connector pin: the GPIO PinId of the pad wired to it and of a second pad wired to the
// same pin (InvalidPinId for none). Only the first translates.
struct ConnectorRow {
    PinId gpio;
    PinId second;
};

// Row = pin number - firstPin.
struct ConnectorTable {
    std::span<const ConnectorRow> rows;
    DWORD firstPin;
};

enum ConnectorSlot : std::size_t { ConnectorSodimm, ConnectorExt, ConnectorMxm, ConnectorSlots };

constexpr std::optional<ConnectorSlot> ConnectorSlotOf(DWORD type) {
    switch (type) {
        case PinTypeSodimm: return ConnectorSodimm;
        case PinTypeExt: return ConnectorExt;
        case PinTypeMxm: return ConnectorMxm;
        default: return std::nullopt;
    }
}

struct GpioFamilyDesc;

// The common part of every handle. A back-end's handle is a standard-layout struct that begins
// with it; handles are allocated zero-filled, so everything here must be valid as all zeros.
struct GpioHandleRecord {
    const GpioFamilyDesc* family;
    KernelTableRef* kernelTable;  // null for families without one
    std::array<GpioWindow, GpioMaxWindows> windows;
    DWORD windowCount;
    // By connector type; a type whose table is empty does not translate.
    std::array<ConnectorTable, ConnectorSlots> connectors;
    DWORD gpioLimit;  // highest GPIO number a type-16 PinId may carry
    WCHAR registrySubKey[GpioRegistrySubKeyUnits];
};
static_assert(std::is_standard_layout_v<GpioHandleRecord> && std::is_trivially_copyable_v<GpioHandleRecord>);

template <class BackendHandle>
BackendHandle* GpioBackendHandle(GpioHandle handle) {
    static_assert(std::is_standard_layout_v<BackendHandle> && std::is_trivially_copyable_v<BackendHandle>);
    static_assert(offsetof(BackendHandle, common) == 0, "a back-end handle begins with GpioHandleRecord");
    return reinterpret_cast<BackendHandle*>(handle);
}

// The slot operations a back-end writes itself; the rest of its fifteen slots are common.
struct GpioPinOps {
    decltype(GpioOps::getDir) getDir;
    decltype(GpioOps::setDir) setDir;
    decltype(GpioOps::getLevel) getLevel;
    decltype(GpioOps::setAsGpio) setAsGpio;
    decltype(GpioOps::getAltFn) getAltFn;
    decltype(GpioOps::setAltFn) setAltFn;
};

struct GpioFamilyDesc {
    int cpuFamily;
    DWORD handleBytes;  // sizeof the back-end's handle
    bool usesKernelTable;
    std::array<GpioWindowDesc, GpioMaxWindows> windows;
    DWORD windowCount;
    DWORD gpioLimit;
    // Chooses the connector tables (and whatever else the module decides) in a fresh handle;
    // may change the windows before they are mapped. FALSE abandons GpioInit (after its own
    // message). Null: nothing to choose.
    BOOL (*chooseTables)(GpioHandleRecord* handle);
    PinConfigSet config;
    const GpioOps* ops;                // stored in GpioActiveOps by every successful GpioInit
    decltype(&GpioSetLevel) setLevel;  // the one operation without a slot
};

// The common GpioInit sequence for a family; null on failure, with the message.
GpioHandle GpioCommonInit(const GpioFamilyDesc& family, const WCHAR* registrySubKey);
template <const GpioFamilyDesc& Family>
GpioHandle GpioInitOf(const WCHAR* registrySubKey) {
    return GpioCommonInit(Family, registrySubKey);
}
BOOL GpioCommonDeinit(GpioHandle handle);
BOOL GpioCommonNoOp();
void GpioCommonGetVersion(GpioVersion* version);
// Type 16 up to the handle's GPIO limit passes; connector types go through their table.
PinId GpioCommonMapPin(GpioHandle handle, PinId pin);
// The connector row of a connector PinId, or null.
const ConnectorRow* GpioConnectorRow(GpioHandle handle, PinId pin);

BOOL GpioCommonSetConfig(GpioHandle handle, PinId pin, DWORD reserved, const WCHAR* text, BOOL doNotStore);
DWORD GpioCommonGetConfig(GpioHandle handle, PinId pin, const WCHAR* keywords, WCHAR* buffer, DWORD bufferBytes);
DWORD GpioCommonGetConfigValue(GpioHandle handle, PinId pin, const WCHAR* keyword, INT* value);
BOOL GpioCommonLoadFromRegistry(GpioHandle handle);

// A family's fifteen slots: its own init and pin operations, the common rest.
constexpr GpioOps GpioFamilyOps(GpioHandle (*init)(const WCHAR*), const GpioPinOps& pins,
                                PinId (*mapPin)(GpioHandle, PinId) = GpioCommonMapPin) {
    return GpioOps{init,
                   GpioCommonDeinit,
                   GpioCommonLoadFromRegistry,
                   GpioCommonNoOp,
                   pins.getDir,
                   pins.setDir,
                   pins.getLevel,
                   pins.setAsGpio,
                   pins.getAltFn,
                   pins.setAltFn,
                   mapPin,
                   GpioCommonSetConfig,
                   GpioCommonGetConfig,
                   GpioCommonGetConfigValue,
                   GpioCommonGetVersion};
}

// The back-end of a processor family, or null when the family has none (yet).
const GpioFamilyDesc* GpioFamilyFor(int cpuFamily);
