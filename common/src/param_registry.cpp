// Parameters in the registry: persisting a set, restoring a handle's values, and the ASCII
// value helpers.
#include <cstring>
#include <span>

#include "ce/registry.h"
#include "ce/text.h"
#include "liblog.h"
#include "param_internal.h"

namespace {

constexpr std::size_t kMaxValueNameChars = 63;
constexpr std::size_t kMaxStringChars = 255;
constexpr DWORD kLoadBufferBytes = 512;

// Widens ASCII character by character; false for a null or overlong text.
bool Widen(const char* text, std::span<WCHAR> out) {
    if (!text) return false;
    const std::size_t chars = std::strlen(text);
    // Equality is refused too, to leave a unit for the terminator: a 64-unit buffer takes 63
    // characters.
    if (chars >= out.size()) return false;
    // The cast prevents sign extension where char is signed: byte 0xE9 becomes 0x00E9, not 0xFFE9.
    for (std::size_t i = 0; i < chars; ++i) out[i] = static_cast<unsigned char>(text[i]);
    out[chars] = 0;
    return true;
}

}  // namespace

// ParamSet calls this last, once the value is accepted and the registry key is known to be
// non-empty. A failure is only logged, so the set still counts as done. A choice is written as the
// caller's text, not its index, which lets ParamLoadFromRegistry pass it back through ParamSet.
void ParamPersist(ParamHandle* handle, const WCHAR* name, DWORD type, const void* value) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, handle->registryKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, &disposition) != static_cast<LONG>(ERROR_SUCCESS)) {
        LibLog(LogError, handle->libraryName, kParamSource, 350, "Cannot Open / Create Registry key %S",
               handle->registryKey);
        return;
    }
    LONG written;
    if (type == ParamTypeInt) {
        written = RegSetValueExW(key, name, 0, REG_DWORD, static_cast<const BYTE*>(value), sizeof(DWORD));
    } else {
        // REG_SZ data is counted in bytes with its terminator: four characters give (4 + 1) * 2 =
        // 10.
        const auto bytes = static_cast<DWORD>((WcsLen(static_cast<const WCHAR*>(value)) + 1) * sizeof(WCHAR));
        written = RegSetValueExW(key, name, 0, REG_SZ, static_cast<const BYTE*>(value), bytes);
    }
    if (written != static_cast<LONG>(ERROR_SUCCESS)) {
        LibLog(LogError, handle->libraryName, kParamSource, 345, "Registry value for parameter \"%S\" cannot be saved",
               name);
    }
    RegCloseKey(key);
}

// Passes each stored value through ParamSet, so the hooks, the flags and the open check apply as
// for a caller's set. A missing key or value leaves the handle's current value in place, and one
// bad row does not stop the rest.
void ParamLoadFromRegistry(ParamHandle* handle) {
    if (!handle || handle->registryKey[0] == 0 || !handle->table) return;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, handle->registryKey, 0, KEY_ALL_ACCESS, &key) !=
        static_cast<LONG>(ERROR_SUCCESS)) {
        return;
    }
    for (const ParamDesc* row = handle->table; row->name; ++row) {
        // One unit beyond the 512 bytes keeps a stored text without terminator terminated.
        WCHAR buffer[kLoadBufferBytes / sizeof(WCHAR) + 1] = {};
        // The query overwrites bytes with the stored size, so the capacity has to be set afresh
        // for each row.
        DWORD type = REG_NONE, bytes = kLoadBufferBytes;
        const LONG queried = RegQueryValueExW(key, row->name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
        // A value longer than the buffer is there all the same: its type is still checked.
        const bool tooLong = queried == static_cast<LONG>(ERROR_MORE_DATA);
        if (queried != static_cast<LONG>(ERROR_SUCCESS) && !tooLong) continue;
        // Choice rows count as text here, since they are stored by name.
        const bool integer = ParamRowType(*row) == ParamTypeInt;
        // A REG_DWORD of another size than four bytes is no integer either.
        if (integer && (type != REG_DWORD || bytes != sizeof(DWORD))) {
            LibLog(LogInfo, handle->libraryName, kParamSource, 118, "Wrong Registry Data Type for %S, expected %s",
                   row->name, "REG_DWORD");
            continue;
        }
        if (!integer && type != REG_SZ) {
            LibLog(LogInfo, handle->libraryName, kParamSource, 120, "Wrong Registry Data Type for %S, expected %s",
                   row->name, "REG_SZ");
            continue;
        }
        if (tooLong) continue;  // more than the engine reads: never applied cut short
        // At most 512 bytes arrive, so the index is at most 256, the extra unit. An odd count
        // drops its half unit: 7 bytes put the terminator at index 3. For an integer the zero
        // lands at index 2, just behind its four bytes.
        buffer[bytes / sizeof(WCHAR)] = 0;
        // For text the size only has to differ from ParamSizeInt; StoreValue checks the length
        // against the row. TRUE keeps the value just read from being written back.
        ParamSet(handle, row->name, buffer, integer ? ParamSizeInt : static_cast<LONG>(kLoadBufferBytes), TRUE);
    }
    RegCloseKey(key);
}

// A null name, one over 63 characters, an absent value and a wrong type or size all give the
// default, so the caller cannot tell these cases apart.
DWORD RegReadDword(HKEY key, const char* valueName, DWORD defaultValue) {
    WCHAR name[kMaxValueNameChars + 1];
    if (!Widen(valueName, name)) return defaultValue;
    DWORD value = 0, type = REG_NONE, bytes = sizeof value;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes) !=
            static_cast<LONG>(ERROR_SUCCESS) ||
        type != REG_DWORD || bytes != sizeof value) {
        return defaultValue;
    }
    return value;
}

BOOL RegWriteString(HKEY key, const char* valueName, const char* value) {
    WCHAR name[kMaxValueNameChars + 1];
    WCHAR text[kMaxStringChars + 1];
    if (!Widen(valueName, name) || !Widen(value, text)) return FALSE;
    const auto bytes = static_cast<DWORD>((WcsLen(text) + 1) * sizeof(WCHAR));
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes) ==
            static_cast<LONG>(ERROR_SUCCESS)
        ? TRUE
        : FALSE;
}

BOOL RegWriteDword(HKEY key, const char* valueName, DWORD value) {
    WCHAR name[kMaxValueNameChars + 1];
    if (!Widen(valueName, name)) return FALSE;
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
            static_cast<LONG>(ERROR_SUCCESS)
        ? TRUE
        : FALSE;
}
