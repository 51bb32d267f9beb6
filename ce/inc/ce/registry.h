// The platform registry: HKEY_LOCAL_MACHINE with keys and REG_DWORD / REG_SZ / REG_BINARY
// values, kept in registry.db of the module's state folder. Results are ERROR_* codes; a failed
// call also leaves its code as the thread's last error.
//
// - Only HKEY_LOCAL_MACHINE is a root; the other predefined keys, unknown or closed handles give
//   ERROR_INVALID_HANDLE. Without a state folder every call fails.
// - Key and value names are matched without regard to case and keep the spelling they were
//   first created with. Sub-key paths are relative (Drivers\BuiltIn\I2C1); intermediate keys
//   are created. Keys are non-volatile: REG_OPTION_VOLATILE gives ERROR_NOT_SUPPORTED.
// - Data is stored exactly as given (a REG_SZ keeps the terminator only if the caller passed it).
// - RegEnumValueW lists values in the order they were first written. A name buffer too short
//   for the name and its terminator gives ERROR_MORE_DATA with the units needed (terminator
//   included); on success the count excludes the terminator.
// - RegEnumKeyExW lists the sub-keys of a key in the order they were created, with the same
//   rule for a short name buffer; it has no class names or write times (pass null).
// - RegDeleteKeyW removes the key with all its sub-keys and values; handles still open on them
//   then give ERROR_KEY_DELETED.
// - Every call is one transaction, shared safely with other processes of the module.
#pragma once

#include "ce/errors.h"
#include "ce/types.h"

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u));
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000003u));

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_OPTION_VOLATILE = 1;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

struct FILETIME;

LONG RegCreateKeyExW(HKEY key, const WCHAR* subKey, DWORD reserved, WCHAR* className, DWORD options, REGSAM desired,
                     LPSECURITY_ATTRIBUTES security, HKEY* result, DWORD* disposition);
LONG RegOpenKeyExW(HKEY key, const WCHAR* subKey, DWORD options, REGSAM desired, HKEY* result);
LONG RegCloseKey(HKEY key);
LONG RegQueryValueExW(HKEY key, const WCHAR* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataBytes);
LONG RegSetValueExW(HKEY key, const WCHAR* valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataBytes);
LONG RegEnumValueW(HKEY key, DWORD index, WCHAR* valueName, DWORD* valueNameUnits, DWORD* reserved, DWORD* type,
                   BYTE* data, DWORD* dataBytes);
// Sub-keys in the order they were created, with the same name-buffer rules as RegEnumValueW.
// Keys have no class (an empty one is given when asked for); last-write times are not kept.
struct FILETIME;
LONG RegEnumKeyExW(HKEY key, DWORD index, WCHAR* name, DWORD* nameUnits, DWORD* reserved, WCHAR* className,
                   DWORD* classUnits, FILETIME* lastWrite);
LONG RegDeleteValueW(HKEY key, const WCHAR* valueName);
LONG RegEnumKeyExW(HKEY key, DWORD index, WCHAR* name, DWORD* nameUnits, DWORD* reserved, WCHAR* className,
                   DWORD* classUnits, FILETIME* lastWriteTime);
LONG RegDeleteKeyW(HKEY key, const WCHAR* subKey);
