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
inline constexpr DWORD PAGE_EXECUTE_READWRITE = 0x40;
inline constexpr DWORD PAGE_NOCACHE = 0x200;
inline constexpr DWORD PAGE_PHYSICAL = 0x400;

LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect);
BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD freeType);
BOOL VirtualCopy(LPVOID destination, LPVOID source, DWORD size, DWORD protect);
BOOL VirtualSetAttributes(LPVOID address, DWORD size, DWORD newAttributes, DWORD mask, LPDWORD oldAttributes);
BOOL LockPages(LPVOID address, DWORD size, DWORD_PTR* pageFrames, int options);
LPVOID AllocPhysMem(DWORD size, DWORD protect, DWORD alignment, DWORD flags, ULONG_PTR* physicalAddress);
BOOL FreePhysMem(LPVOID address);
LPVOID CreateStaticMapping(DWORD_PTR physicalAddressShifted, DWORD size);
void CacheRangeFlush(LPVOID address, DWORD size, DWORD flags);

// Register accessors: the only way to reach a mapped register.
UCHAR READ_REGISTER_UCHAR(volatile const UCHAR* address);
USHORT READ_REGISTER_USHORT(volatile const USHORT* address);
ULONG READ_REGISTER_ULONG(volatile const ULONG* address);
void WRITE_REGISTER_UCHAR(volatile UCHAR* address, UCHAR value);
void WRITE_REGISTER_USHORT(volatile USHORT* address, USHORT value);
void WRITE_REGISTER_ULONG(volatile ULONG* address, ULONG value);

// Board kernel I/O controls (answered by the board support). Nonzero is success.
BOOL KernelIoControl(DWORD code, LPVOID input, DWORD inputBytes, LPVOID output, DWORD outputBytes,
                     DWORD* bytesReturned);
