// Interrupt support: a system interrupt id for an IRQ, wired to an event a thread waits on,
// and the kernel's other interrupt functions. Each operation calls the kernel directly when
// the process is privileged and otherwise runs it in kernel mode through the kernel function
// table of its context (a KernelContext, or a KernelTableRef where no process handle is
// needed). The static-mapping wrapper KernelCreateStaticMapping is in kernel_map.h.
#pragma once

#include "ce/types.h"

// A new id for the IRQ, disabled; 0 on failure. A board that only knows the older request
// form gives an id that is not disabled.
DWORD RequestSysIntr(const void* context, DWORD irq);
BOOL ReleaseSysIntr(const void* context, DWORD sysIntr);
// Binds the id to the event. In a user-mode process the event is duplicated into the kernel's
// process for the kernel-mode call and the duplicate closed again; 0 when the duplication or
// the kernel's initialisation fails. The context must be a KernelContext.
BOOL IntrInitialize(const void* context, DWORD sysIntr, HANDLE event, void* data, DWORD size);
void IntrDone(const void* context, DWORD sysIntr);
void IntrDisable(const void* context, DWORD sysIntr);
HANDLE IntrLoadChainHandler(const void* context, const WCHAR* libraryName, const WCHAR* functionName, BYTE irq);
BOOL IntrFreeChainHandler(const void* context, HANDLE handler);
BOOL IntrKernelLibIoControl(const void* context, HANDLE library, DWORD code, void* input, DWORD inputBytes,
                            void* output, DWORD outputBytes, DWORD* bytesReturned);

// Version record of the interrupt component: major 2, minor 6, component identifier.
inline constexpr DWORD kInterruptComponentId = 0x494E5452;  // "INTR"
BOOL IntrGetVersion(DWORD* record);
