// The configuration operations every back-end shares: applying and rendering texts with the
// handle's family table, and keeping one text per pin under the handle's registry sub-key.
#include <algorithm>
#include <array>

#include "ce/debug.h"
#include "ce/errors.h"
#include "ce/registry.h"
#include "ce/text.h"
#include "config_text.h"
#include "gpio_family.h"

namespace {

// Room the load gives a value's name and data; longer values are skipped.
constexpr DWORD StoredNameUnits = 128;
constexpr DWORD StoredDataBytes = 512;

class RegistryKey {
public:
    RegistryKey() = default;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    ~RegistryKey() {
        if (key_ != nullptr) RegCloseKey(key_);
    }
    LONG Create(const WCHAR* subKey) {
        DWORD disposition = 0;
        return RegCreateKeyExW(HKEY_LOCAL_MACHINE, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                               &key_, &disposition);
    }
    HKEY Get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

bool HasSubKey(const GpioHandleRecord* handle) { return handle->registrySubKey[0] != u'\0'; }

// Stores the text as the caller gave it, under the name of the PinId the caller gave.
BOOL StoreText(const GpioHandleRecord* handle, PinId pin, const WCHAR* text) {
    std::array<WCHAR, GpioPinNameUnits> name{};
    GpioFormPinName(pin, name.data(), GpioPinNameUnits);
    RegistryKey key;
    if (key.Create(handle->registrySubKey) != ERROR_SUCCESS) {
        NKDbgPrintfW(u"Error RegCreateKeyEx =%d \r\n", GetLastError());
        return FALSE;
    }
    const WCHAR* data = text != nullptr ? text : u"";
    const auto dataBytes = static_cast<DWORD>((WcsLen(data) + 1) * sizeof(WCHAR));
    if (RegSetValueExW(key.Get(), name.data(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data), dataBytes) !=
        ERROR_SUCCESS) {
        // The text was applied but will not come back from the registry: not a success.
        NKDbgPrintfW(u"Error RegSetValueEx =%d \r\n", GetLastError());
        return FALSE;
    }
    return TRUE;
}

}  // namespace

BOOL GpioCommonSetConfig(GpioHandle handle, PinId pin, DWORD /*reserved*/, const WCHAR* text, BOOL doNotStore) {
    if (handle == nullptr) return FALSE;
    const PinConfigSet& set = handle->family->config;
    if (!PinIdIsValid(pin)) return set.invalidPinResult;
    const BOOL result = PinConfigApply(handle, pin, set, text);
    if (doNotStore || !result || !HasSubKey(handle)) return result;
    return StoreText(handle, pin, text) ? result : FALSE;
}

DWORD GpioCommonGetConfig(GpioHandle handle, PinId pin, const WCHAR* keywords, WCHAR* buffer, DWORD bufferBytes) {
    if (handle == nullptr) return 0;
    if (!PinIdIsValid(pin)) return sizeof(WCHAR);
    const int written = PinConfigRender(handle, pin, handle->family->config, keywords, buffer, bufferBytes);
    if (written < 0) return 0;
    return static_cast<DWORD>((written + 1) * sizeof(WCHAR));
}

DWORD GpioCommonGetConfigValue(GpioHandle handle, PinId pin, const WCHAR* keyword, INT* value) {
    if (value == nullptr) return 0;
    if (!PinIdIsValid(pin)) return sizeof(INT);
    if (handle == nullptr || keyword == nullptr) return 0;
    const PinKeywordTable table = handle->family->config.keywords;
    // Matched as given: no lower-casing here.
    const std::optional<DWORD> row = PinKeywordFind(table, std::u16string_view(keyword, WcsLen(keyword)));
    if (!row || table[*row].getter == nullptr) return 0;
    *value = table[*row].getter(handle, pin, *row);
    return sizeof(INT);
}

BOOL GpioCommonLoadFromRegistry(GpioHandle handle) {
    if (handle == nullptr) return FALSE;
    if (!HasSubKey(handle)) return TRUE;
    RegistryKey key;
    if (key.Create(handle->registrySubKey) != ERROR_SUCCESS) return FALSE;
    BOOL result = TRUE;
    for (DWORD index = 0;; ++index) {
        std::array<WCHAR, StoredNameUnits + 1> name{};
        // One unit more than the data room, so that a text stored without terminator gets one.
        std::array<WCHAR, StoredDataBytes / sizeof(WCHAR) + 1> data{};
        auto nameUnits = static_cast<DWORD>(name.size());
        DWORD dataBytes = StoredDataBytes;
        DWORD type = REG_NONE;
        const LONG enumerated = RegEnumValueW(key.Get(), index, name.data(), &nameUnits, nullptr, &type,
                                              reinterpret_cast<BYTE*>(data.data()), &dataBytes);
        if (enumerated == ERROR_MORE_DATA) continue;  // a name or text too long for this room
        if (enumerated != ERROR_SUCCESS) break;       // no more values, or the key itself failed
        PinId pin = InvalidPinId;
        if (type != REG_SZ || !GpioParsePinName(name.data(), &pin)) continue;
        data[std::min<DWORD>(dataBytes, StoredDataBytes) / sizeof(WCHAR)] = u'\0';
        result = PinConfigApply(handle, pin, handle->family->config, data.data());
    }
    return result;
}
