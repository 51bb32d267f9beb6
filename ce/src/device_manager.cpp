// The device manager: activation of drivers from their registry key, and lookup by name.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "board_ioctl.h"
#include "ce/board_access.h"
#include "ce/board_support.h"
#include "ce/device_manager.h"
#include "ce/errors.h"
#include "ce/format.h"
#include "ce/kernel_object.h"
#include "ce/sync.h"
#include "ce/modules.h"
#include "ce/registry.h"
#include "ce/text.h"
#include "device_table.h"

namespace {

constexpr std::size_t kDeviceSlots = 32;
// The three text limits include the terminating zero, so a device name has at most 7 units.
constexpr std::size_t kNameUnits = 8;
constexpr std::size_t kDllUnits = 32;
constexpr std::size_t kKeyUnits = 128;
constexpr std::uint32_t kTableReady = 0x44455653;  // "DEVS"

// Laid over raw bytes of the platform region, so it holds fixed-size fields and text arrays, no
// pointers or strings.
struct DeviceSlot {
    std::uint32_t used;
    std::uint32_t index;
    char16_t legacyName[kNameUnits];
    char16_t dll[kDllUnits];
    char16_t registryKey[kKeyUnits];
};

// Follows the board support's own bytes in the platform region. The ready field differs from
// kTableReady until ReadyTable has entered the boot drivers.
struct DeviceTable {
    std::uint32_t ready;
    std::uint32_t reserved;
    DeviceSlot slots[kDeviceSlots];
};
// The table must end before the part of the region that belongs to the interrupts; more slots or
// longer texts can break this.
static_assert(kPlatformRegionBoardSupportBytes + sizeof(DeviceTable) <= kPlatformRegionInterruptsOffset);

DeviceTable* TableOf(sim::Board& board) {
    std::span<std::byte> region = board.PlatformRegion();
    if (region.size() < kPlatformRegionBoardSupportBytes + sizeof(DeviceTable)) return nullptr;
    return reinterpret_cast<DeviceTable*>(region.data() + kPlatformRegionBoardSupportBytes);
}

bool SameName(const char16_t* slotName, std::u16string_view name) {
    // A name of 8 units or more cannot be in a slot, so it matches none.
    return name.size() < kNameUnits && WcsNICmp(slotName, std::u16string(name).c_str(), kNameUnits) == 0;
}

// Returns false, with the table unchanged, when a text is too long, the name is taken or no slot
// is free. The caller holds the board's lock.
bool Store(DeviceTable& table, const CeActiveDevice& device) {
    if (device.legacyName.size() >= kNameUnits || device.dll.size() >= kDllUnits ||
        device.registryKey.size() >= kKeyUnits) {
        return false;
    }
    DeviceSlot* free = nullptr;
    for (DeviceSlot& slot : table.slots) {
        // The scan goes on after a free slot is found, because the same name may sit in a later
        // slot.
        if (slot.used && SameName(slot.legacyName, device.legacyName)) return false;
        if (!slot.used && !free) free = &slot;
    }
    if (!free) return false;
    *free = DeviceSlot{};
    WcsCopy(free->legacyName, kNameUnits, device.legacyName.c_str());
    WcsCopy(free->dll, kDllUnits, device.dll.c_str());
    WcsCopy(free->registryKey, kKeyUnits, device.registryKey.c_str());
    free->index = device.index;
    free->used = 1;
    return true;
}

// The registry key of a driver the board loads at boot, as its registry would hold it.
void WriteBootKey(const std::u16string& keyPath, const sim::BusDriverConfig& driver, DWORD index) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, &disposition) != ERROR_SUCCESS) {
        return;
    }
    // Values are written only into a key created just now, so a key that exists already keeps what
    // it holds.
    if (disposition == REG_CREATED_NEW_KEY) {
        auto setText = [&](const WCHAR* name, const std::u16string& text) {
            // The size is in bytes and includes the terminating zero: a text of 3 units is stored
            // as 8 bytes.
            RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
        };
        auto setWord = [&](const WCHAR* name, DWORD value) {
            RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        };
        setText(u"Dll", Utf8ToUtf16(driver.dll));
        setText(u"Prefix", u"I2C");
        // Instance is the controller's own index and Index is one higher: controller 0 gets
        // Instance 0 and Index 1.
        setWord(u"Instance", index - 1);
        setWord(u"Index", index);
        if (driver.sclPin) setWord(u"SclPin", *driver.sclPin);
        if (driver.sclAf) setWord(u"SclAf", *driver.sclAf);
        if (driver.sdaPin) setWord(u"SdaPin", *driver.sdaPin);
        if (driver.sdaAf) setWord(u"SdaAf", *driver.sdaAf);
    }
    RegCloseKey(key);
}

void ActivateRegisteredDrivers();

// The table of the board, filled once per power-up with the boot drivers and then with every
// driver the registry holds under Drivers\BuiltIn, so a driver loaded before a power cycle is
// loaded again with the routing its key names. Call with the board's lock held.
DeviceTable* ReadyTable(sim::Board& board) {
    DeviceTable* table = TableOf(board);
    if (!table || table->ready == kTableReady) return table;
    for (const sim::BusDriverConfig& driver : board.profile().busDrivers) {
        const sim::I2cControllerConfig* controller = board.profile().FindController(driver.controller);
        if (!controller) continue;
        DWORD index = controller->index + 1;
        CeActiveDevice device;
        device.legacyName = Utf8ToUtf16(driver.controller) + u":";
        device.dll = Utf8ToUtf16(driver.dll);
        device.registryKey = u"Drivers\\BuiltIn\\" + Utf8ToUtf16(driver.controller);
        device.index = index;
        WriteBootKey(device.registryKey, driver, index);
        Store(*table, device);
    }
    table->ready = kTableReady;
    ActivateRegisteredDrivers();
    return table;
}

// The two types carry no data; being distinct lets FindClose tell a search handle from other
// handles.
class DeviceSearch : public CeKernelObject {};
class ActiveDeviceHandle : public CeKernelObject {};

std::u16string ReadText(HKEY key, const WCHAR* name) {
    WCHAR buffer[64] = {};
    DWORD type = 0;
    // One unit is held back, so the zeroed buffer still ends in a zero when the stored text has
    // none: 126 of 128 bytes may be filled. A longer text fails the query and reads as empty, like
    // a missing value or one of another type.
    DWORD bytes = sizeof buffer - sizeof(WCHAR);
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes) != ERROR_SUCCESS ||
        type != REG_SZ) {
        return {};
    }
    return std::u16string(buffer, WcsLenBounded(buffer, 63));
}

bool ReadWord(HKEY key, const WCHAR* name, DWORD& value) {
    DWORD type = 0;
    DWORD bytes = sizeof value;
    return RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes) == ERROR_SUCCESS &&
        type == REG_DWORD;
}

}  // namespace

std::optional<CeActiveDevice> CeFindActiveDevice(std::u16string_view legacyName) {
    sim::Board& board = CeBoard();
    sim::Board::Lock lock(board);
    DeviceTable* table = ReadyTable(board);
    if (!table) return std::nullopt;
    for (const DeviceSlot& slot : table->slots) {
        if (!slot.used || !SameName(slot.legacyName, legacyName)) continue;
        // Bounded: the table lives in the shared state, whose texts need not be terminated.
        const auto text = [](const char16_t* units, std::size_t size) {
            return std::u16string(units, WcsLenBounded(units, size));
        };
        return CeActiveDevice{text(slot.legacyName, kNameUnits), text(slot.dll, kDllUnits),
                              text(slot.registryKey, kKeyUnits), slot.index};
    }
    return std::nullopt;
}

// Store checks for the name and fills the slot under this one lock, so of two callers adding the
// same name at most one succeeds.
bool CeAddActiveDevice(const CeActiveDevice& device) {
    sim::Board& board = CeBoard();
    sim::Board::Lock lock(board);
    DeviceTable* table = ReadyTable(board);
    return table && Store(*table, device);
}

HANDLE FindFirstDevice(DeviceSearchType searchType, LPCVOID searchParam, DEVMGR_DEVICE_INFORMATION* info) {
    if (searchType != DeviceSearchByLegacyName || !searchParam || !info || info->dwSize != sizeof *info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const auto* name = static_cast<const WCHAR*>(searchParam);
    std::optional<CeActiveDevice> device = CeFindActiveDevice(std::u16string_view(name, WcsLenBounded(name, 16)));
    if (!device) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return INVALID_HANDLE_VALUE;
    }
    DWORD size = info->dwSize;
    std::memset(info, 0, sizeof *info);
    info->dwSize = size;
    WcsCopy(info->szLegacyName, std::size(info->szLegacyName), device->legacyName.c_str());
    WcsCopy(info->szDeviceKey, MAX_PATH, device->registryKey.c_str());
    WcsCopy(info->szDeviceName, MAX_PATH,
            (u"$device\\" + device->legacyName.substr(0, device->legacyName.size() - 1)).c_str());
    info->hDevice = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(device->index));
    return CeHandleInsert(std::make_shared<DeviceSearch>());
}

BOOL FindClose(HANDLE search) { return CeHandleObject<DeviceSearch>(search) ? CloseHandle(search) : FALSE; }

namespace {

// Loads the driver of a key and records it as active; false with the last error set.
bool ActivateFromKey(const WCHAR* registryPath) {
    // One activation at a time on the module: of two processes loading one device, one loads
    // it and the other finds it loaded.
    sim::Board::Lock lock(CeBoard());
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, registryPath, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    std::u16string dll = ReadText(key, u"Dll");
    std::u16string prefix = ReadText(key, u"Prefix");
    DWORD index = 0;
    bool haveIndex = ReadWord(key, u"Index", index);
    RegCloseKey(key);
    if (dll.empty() || prefix.size() != 3 || !haveIndex || index > 9) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }

    HMODULE driver = LoadLibraryW(dll.c_str());
    if (!driver) return false;
    using InitFn = DWORD (*)(const WCHAR* activeKey, LPCVOID busContext);
    auto init = reinterpret_cast<InitFn>(GetProcAddressW(driver, (prefix + u"_Init").c_str()));
    CeActiveDevice device;
    WCHAR name[8];
    FormatWide(name, 8, u"%s%u:", prefix.c_str(), static_cast<unsigned>(index));
    device.legacyName = name;
    device.dll = dll;
    device.registryKey = registryPath[0] == u'\\' ? registryPath + 1 : registryPath;
    device.index = index;
    if (!init || CeFindActiveDevice(device.legacyName)) {
        FreeLibrary(driver);
        SetLastError(init ? ERROR_ALREADY_EXISTS : ERROR_PROC_NOT_FOUND);
        return false;
    }
    DWORD context = init(registryPath, nullptr);
    // The module keeps the driver; this process's reference to its library goes.
    FreeLibrary(driver);
    if (!context || !CeAddActiveDevice(device)) {
        SetLastError(ERROR_GEN_FAILURE);
        return false;
    }
    return true;
}

void ActivateRegisteredDrivers() {
    const DWORD lastError = GetLastError();  // the caller's last error is not ours to change
    HKEY builtIn = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn", 0, KEY_READ, &builtIn) == ERROR_SUCCESS) {
        std::vector<std::u16string> names;
        for (DWORD i = 0;; ++i) {
            WCHAR name[kKeyUnits];
            DWORD units = kKeyUnits;
            LONG result = RegEnumKeyExW(builtIn, i, name, &units, nullptr, nullptr, nullptr, nullptr);
            if (result == ERROR_MORE_DATA) continue;  // too long to be a device's key
            if (result != ERROR_SUCCESS) break;
            names.emplace_back(name, units);
        }
        RegCloseKey(builtIn);
        // Drivers already active (the boot drivers) are refused as duplicates and stay as they are.
        for (const std::u16string& keyName : names) ActivateFromKey((u"Drivers\\BuiltIn\\" + keyName).c_str());
    }
    SetLastError(lastError);
}

}  // namespace

HANDLE ActivateDeviceEx(const WCHAR* registryPath, LPCVOID, DWORD, LPVOID) {
    if (!registryPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!ActivateFromKey(registryPath)) return nullptr;
    return CeHandleInsert(std::make_shared<ActiveDeviceHandle>());
}
