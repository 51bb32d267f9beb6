// Modules of the platform: the outside libraries that the simulated module provides, and the
// program's own module path.
#pragma once

#include "ce/types.h"

// Finds an outside library the board lists (names compared without case); null and
// ERROR_MOD_NOT_FOUND when the board has none of that name.
HMODULE LoadLibraryW(const WCHAR* fileName);
FARPROC GetProcAddressW(HMODULE module, const WCHAR* procName);
BOOL FreeLibrary(HMODULE module);
// The program's path on the module (default \Windows\Tandrel.exe); units written, 0 on failure.
DWORD GetModuleFileNameW(HMODULE module, WCHAR* fileName, DWORD sizeUnits);

// coredll.dll's kernel data page accessor (reached through GetProcAddressW in the system).
// Slot 12 is the handle of the calling process: the kernel's process when the caller runs in
// kernel mode (see ce/process.h).
inline constexpr DWORD kUserKDataCurrentProcess = 12;
using GetUserKDataFunction = DWORD_PTR (*)(DWORD offset);
DWORD_PTR __GetUserKData(DWORD offset);
