// The parameter engine: the common header of every parameter-carrying library handle and its
// table of named, typed parameters, with hooks and registry persistence.
#pragma once

#include <cstddef>
#include <type_traits>

#include "ce/sync.h"
#include "ce/types.h"

inline constexpr DWORD ParamHeadGuard = 0x55AA55AA;
inline constexpr DWORD ParamTailGuard = 0xAA55AA55;

// ParamDesc flags.
inline constexpr DWORD ParamTypeMask = 0x3;
inline constexpr DWORD ParamTypeInt = 0;        // 32-bit integer
inline constexpr DWORD ParamTypeString = 1;     // UTF-16 string
inline constexpr DWORD ParamTypeChoice = 2;     // index into the choice list
inline constexpr DWORD ParamBeforeOpen = 0x40;  // may only be set while the open flag is clear
inline constexpr DWORD ParamNeverSet = 0x80;    // set is refused without a message

inline constexpr LONG ParamNotStored = -1;  // position of a value handled by hooks only
inline constexpr LONG ParamSizeInt = -1;    // size marker of a 32-bit integer access

struct ParamHandle;
using ParamBeforeGetHook = int (*)(ParamHandle* handle, DWORD row);
using ParamBeforeSetHook = int (*)(ParamHandle* handle, DWORD row, const void* newValue);
using ParamAfterSetHook = int (*)(ParamHandle* handle, DWORD row);

struct ParamDesc {
    const WCHAR* name;  // null ends the table
    DWORD flags;
    LONG position;                // bytes from the start of the handle, or ParamNotStored
    DWORD size;                   // room for the value in bytes
    const WCHAR* const* choices;  // null-terminated names of a choice parameter, or null
};

// The header every handle begins with. A handle is one zero-filled block whose last 32-bit
// word holds the tail guard: a library's handle struct begins with ParamHandle and ends with a
// DWORD reserved for that guard.
struct ParamHandle {
    CRITICAL_SECTION lock;
    DWORD headGuard;
    char libraryName[8];
    WCHAR instanceName[32];
    LONG instanceNumber;
    WCHAR registryKey[32];
    ParamBeforeGetHook beforeGet;
    ParamBeforeSetHook beforeSet;
    ParamAfterSetHook afterSet;
    const ParamDesc* table;
    DWORD openFlag;
    DWORD sizeInWords;
};
static_assert(std::is_standard_layout_v<ParamHandle>);

// New handle of handleBytes bytes, its lock held by the caller; null when no memory, when
// handleBytes leaves no room for the header and the tail guard, or when a name does not fit
// its field (library names up to 7 characters; instance names up to 14, so that
// SOFTWARE\Velmora\<instance> fits the registry key field). An empty instance name counts
// as none.
ParamHandle* ParamHandleCreate(DWORD handleBytes, const char* libraryName, const WCHAR* instanceName);
// Validates the pointer (never dereferencing one that is not a live handle) and takes the lock.
ParamHandle* ParamHandleLock(void* handle, const char* libraryName);
// As ParamHandleLock; takes the lock only when alreadyLocked is 0.
ParamHandle* ParamHandleCheck(void* handle, const char* libraryName, BOOL alreadyLocked);
// Leaves the lock unless alreadyLocked is set.
void ParamHandleUnlock(ParamHandle* handle, BOOL alreadyLocked = FALSE);
// Frees a handle whose lock the caller holds; a pointer that is not a live handle is left alone.
void ParamHandleFree(ParamHandle* handle);

// The row of that name, null when there is none, or ParamUnreadable when the name cannot be read.
const ParamDesc* ParamFind(ParamHandle* handle, const WCHAR* name);
extern const ParamDesc* const ParamUnreadable;

// Bytes copied (4 for integers), or 0.
DWORD ParamGet(ParamHandle* handle, const WCHAR* name, void* buffer, LONG size);
// 1 stored, 0 refused, or a hook's result.
int ParamSet(ParamHandle* handle, const WCHAR* name, const void* value, LONG size, BOOL doNotStore);
void ParamLoadFromRegistry(ParamHandle* handle);

// ASCII registry helpers on an open key.
DWORD RegReadDword(HKEY key, const char* valueName, DWORD defaultValue);
BOOL RegWriteString(HKEY key, const char* valueName, const char* value);
BOOL RegWriteDword(HKEY key, const char* valueName, DWORD value);
