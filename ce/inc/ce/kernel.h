// Kernel services of the platform for drivers, on the simulated module.
//
// A view made with VirtualAlloc is real address space without access; VirtualCopy with
// PAGE_PHYSICAL attaches a physical range of the simulated module to it, and the register
// accessors below look the view up and reach the device. Never dereference such a view.
#pragma once

#include "ce/types.h"

inline constexpr DWORD MEM_COMMIT = 0x1000;
inline constexpr DWORD MEM_RESERVE = 0x2000;
inline constexpr DWORD MEM_DECOMMIT = 0x4000;
inline constexpr DWORD MEM_RELEASE = 0x8000;

inline constexpr DWORD PAGE_NOACCESS = 0x01;
inline constexpr DWORD PAGE_READONLY = 0x02;
inline constexpr DWORD PAGE_READWRITE = 0x04;
inline constexpr DWORD PAGE_EXECUTE = 0x10;
inline constexpr DWORD PAGE_EXECUTE_READ = 0x20;
inline constexpr DWORD PAGE_EXECUTE_READWRITE = 0x40;
inline constexpr DWORD PAGE_NOCACHE = 0x200;
inline constexpr DWORD PAGE_PHYSICAL = 0x400;

// CacheRangeFlush flags. Data is coherent on the simulated module; the instruction cache is not.
inline constexpr DWORD CACHE_SYNC_DISCARD = 0x001;
inline constexpr DWORD CACHE_SYNC_INSTRUCTIONS = 0x002;
inline constexpr DWORD CACHE_SYNC_WRITEBACK = 0x004;
inline constexpr DWORD CACHE_SYNC_FLUSH_I_TLB = 0x008;
inline constexpr DWORD CACHE_SYNC_FLUSH_D_TLB = 0x010;

// LockPages options.
inline constexpr int LOCKFLAG_WRITE = 0x1;
inline constexpr int LOCKFLAG_READ = 0x4;

// Reserve gives address space without access; commit gives ordinary memory (PAGE_EXECUTE_*
// memory holds ARM code for the simulated processor, see ce/processor.h).
LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect);
BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD freeType);
// The services below belong to kernel mode (see ce/processor.h); a user-mode caller gets
// FALSE or null with ERROR_ACCESS_DENIED and reaches them through the board's kernel-mode
// service. VirtualCopy with PAGE_PHYSICAL takes the physical address shifted right by 8;
// without it, the source is a kernel virtual address (of AllocPhysMem, CreateStaticMapping or
// another view). AllocPhysMem's memory is simulated RAM, reached through the register
// accessors like any view. Kernel addresses lie below 4 GiB.
BOOL VirtualCopy(LPVOID destination, LPVOID source, DWORD size, DWORD protect);
BOOL VirtualSetAttributes(LPVOID address, DWORD size, DWORD newAttributes, DWORD mask, LPDWORD oldAttributes);
// For a view, the page frames are the physical addresses of its pages.
BOOL LockPages(LPVOID address, DWORD size, DWORD_PTR* pageFrames, int options);
LPVOID AllocPhysMem(DWORD size, DWORD protect, DWORD alignment, DWORD flags, ULONG_PTR* physicalAddress);
BOOL FreePhysMem(LPVOID address);
LPVOID CreateStaticMapping(DWORD_PTR physicalAddressShifted, DWORD size);
// Kernel functions of the interrupt service (kernel mode). InterruptInitialize binds a system
// interrupt id (IOCTL_HAL_REQUEST_SYSINTR) to an event of the kernel's process (a duplicate
// made with DuplicateHandle, or any handle of a privileged process): while the id's IRQ line
// is raised the event is signalled once, and the id is held until InterruptDone, after which
// a line still raised signals again. InterruptDisable unbinds it. A bound id fails a second
// InterruptInitialize with ERROR_BUSY until it is disabled, unless its process has ended.
// The module has no interrupt chain handlers and no kernel libraries: LoadIntChainHandler
// fails with ERROR_MOD_NOT_FOUND, FreeIntChainHandler and KernelLibIoControl with
// ERROR_INVALID_HANDLE.
BOOL InterruptInitialize(DWORD sysIntr, HANDLE event, LPVOID data, DWORD size);
void InterruptDone(DWORD sysIntr);
void InterruptDisable(DWORD sysIntr);
HANDLE LoadIntChainHandler(const WCHAR* libraryName, const WCHAR* functionName, BYTE irq);
BOOL FreeIntChainHandler(HANDLE handler);
BOOL KernelLibIoControl(HANDLE library, DWORD code, LPVOID input, DWORD inputBytes, LPVOID output, DWORD outputBytes,
                        LPDWORD bytesReturned);
// Closes a handle of the kernel's process (kernel mode).
BOOL CeKernelCloseHandle(HANDLE handle);
void CacheRangeFlush(LPVOID address, DWORD size, DWORD flags);

// Register accessors: the only way to reach a mapped register.
UCHAR READ_REGISTER_UCHAR(volatile const UCHAR* address);
USHORT READ_REGISTER_USHORT(volatile const USHORT* address);
ULONG READ_REGISTER_ULONG(volatile const ULONG* address);
void WRITE_REGISTER_UCHAR(volatile UCHAR* address, UCHAR value);
void WRITE_REGISTER_USHORT(volatile USHORT* address, USHORT value);
void WRITE_REGISTER_ULONG(volatile ULONG* address, ULONG value);

// Board kernel I/O controls (answered by the board support, codes and records in
// ce/board_ioctl.h). Nonzero is success; bad sizes fail with ERROR_INVALID_PARAMETER.
BOOL KernelIoControl(DWORD code, LPVOID input, DWORD inputBytes, LPVOID output, DWORD outputBytes,
                     DWORD* bytesReturned);
