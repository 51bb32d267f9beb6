// Synchronisation of the platform: critical sections, events, threads, named mutexes, waits.
#pragma once

#include "ce/types.h"

// A re-entrant lock. The record only refers to its lock object, so it may be copied out of
// a block that is about to be freed and then left and deleted through the copy.
struct CRITICAL_SECTION {
    void* lockObject;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);

inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED = 0x80;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

// Events are local to the process.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, const WCHAR* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Named mutexes are system-wide: every process of the module that names the same mutex
// shares it. GetLastError() is ERROR_ALREADY_EXISTS after CreateMutexW when the name already
// had a handle in any process. A mutex whose owning process died is handed to the next waiter
// with WAIT_ABANDONED. An unnamed mutex is local to the process.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, const WCHAR* name);
BOOL ReleaseMutex(HANDLE mutex);

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, DWORD* threadId);
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
inline constexpr DWORD STILL_ACTIVE = 259;

// Waits on an event, a mutex or a thread. The time-out is in milliseconds; INFINITE waits.
DWORD WaitForSingleObject(HANDLE object, DWORD timeoutMs);
BOOL CloseHandle(HANDLE object);

// A second handle to the object of `source`, made for `targetProcess` (process handles come
// from __GetUserKData, ce/modules.h). The kernel's process keeps its handles apart: only the
// kernel closes them (CeKernelCloseHandle, ce/kernel.h).
inline constexpr DWORD DUPLICATE_CLOSE_SOURCE = 0x1;
inline constexpr DWORD DUPLICATE_SAME_ACCESS = 0x2;
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target, DWORD desiredAccess,
                     BOOL inheritable, DWORD options);

void Sleep(DWORD milliseconds);
// Milliseconds since an arbitrary start, monotonic.
DWORD GetTickCount();
