// Physical memory mapping, register access and kernel-mode calls. Each operation calls the
// platform directly when the process is privileged and goes through the board's kernel-mode
// service otherwise.
#pragma once

#include "ce/types.h"

BOOL IsPrivileged();

void* MapPhysical(DWORD_PTR address, DWORD size, DWORD protection);
void* MapRegisters(DWORD_PTR physicalAddress, DWORD size);
void* MapKernelView(DWORD_PTR kernelAddress, DWORD size);
void* MapPage(DWORD_PTR physicalAddress, BOOL cached);
BOOL Unmap(void* pointer);

// Words that carry addresses are pointer-sized; the request is built on the caller's stack.
struct KernelCallRequest {
    DWORD_PTR subCode;   // 0
    DWORD_PTR function;  // address of the function to call in kernel mode
    DWORD_PTR arguments[7];
};
inline constexpr DWORD KernelCallRequestBytes(int argumentCount) {
    return static_cast<DWORD>(2 * sizeof(DWORD_PTR) + argumentCount * sizeof(DWORD_PTR));
}
DWORD KernelCall(const KernelCallRequest* request, DWORD size);

inline constexpr int KernelFnTableEntries = 50;
struct KernelFnTable {
    DWORD_PTR entries[KernelFnTableEntries];
};
struct KernelTableRef {
    KernelFnTable* table;
};
struct KernelContext {
    KernelFnTable* table;
    HMODULE coredll;
    FARPROC getUserKData;
};

// Both holders begin with the table pointer, so operations that take a context accept either.
inline KernelFnTable* KernelTableOf(const void* contextOrRef) {
    return contextOrRef ? static_cast<const KernelTableRef*>(contextOrRef)->table : nullptr;
}

KernelFnTable* KernelFnTableGet();
BOOL KernelFnTableFree(KernelFnTable* table);
DWORD_PTR KernelFnTableEntry(const KernelFnTable* table, int index);
KernelTableRef* KernelTableOpen();
BOOL KernelTableClose(KernelTableRef* ref);
KernelContext* KernelContextCreate();
BOOL KernelContextFree(KernelContext* context);

// Physically contiguous memory; with a user-mode context it is reached through a view.
void* PhysAlloc(const void* context, DWORD size, DWORD protection, DWORD alignment, DWORD flags,
                ULONG_PTR* physicalAddress);
DWORD PhysFree(void* pointer);

// Coprocessor access through the process's one stub region; callers must not overlap calls.
DWORD CoprocessorRead(DWORD coprocessor, DWORD opcode1, DWORD crn, DWORD crm, DWORD opcode2);
DWORD CoprocessorWrite(DWORD value, DWORD coprocessor, DWORD opcode1, DWORD crn, DWORD crm, DWORD opcode2);
// The processor's main identification register, read once per process.
DWORD CpuReadMainId();

// The kernel services, directly when privileged and through the kernel-mode service otherwise.
BOOL KernelVirtualCopy(void* destination, DWORD_PTR source, DWORD size, DWORD protection);
BOOL KernelVirtualSetAttributes(void* address, DWORD size, DWORD newAttributes, DWORD mask, DWORD* oldAttributes);
BOOL KernelLockPages(void* address, DWORD size, DWORD_PTR* pageFrames, int options);
void* KernelCreateStaticMapping(const void* context, DWORD_PTR physicalAddressShifted, DWORD size);

// Version record of the memory component: major 2, minor 6, component identifier.
inline constexpr DWORD kKernelMapComponentId = 0x4B4D4150;  // "KMAP"
BOOL KernelMapGetVersion(DWORD* record);

// Register access by width 8, 16 or 32; another width reads -1 and writes nothing.
DWORD RegisterRead(const volatile void* address, DWORD width);
volatile void* RegisterWrite(volatile void* address, DWORD value, DWORD width);
volatile void* RegisterModify(volatile void* address, DWORD value, DWORD mask, DWORD width);
