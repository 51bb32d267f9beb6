// The simulated processor: its mode, its program status register, the coprocessor registers
// and the few ARM instructions that reach them.
//
// A thread runs in the mode the board's profile gives the process (user by default), or in
// kernel mode while the board support runs a function for it through the kernel-mode service.
// Code written into memory committed for execution (PAGE_EXECUTE_*) is ARM code: calling it
// decodes its instruction words (MRC, MCR, BX LR) as the instruction cache last saw them,
// i.e. as of the last CacheRangeFlush with CACHE_SYNC_INSTRUCTIONS.
#pragma once

#include <span>

#include "ce/types.h"

// Program status register modes (bits 0-4).
inline constexpr DWORD kArmModeUser = 0x10;
inline constexpr DWORD kArmModeSystem = 0x1F;

// The current program status register of this thread: user mode, or system mode when privileged.
DWORD CeReadProgramStatus();
bool CeIsPrivileged();

// Runs the thread in kernel mode while it exists (nests).
class CeKernelModeScope {
public:
    CeKernelModeScope();
    ~CeKernelModeScope();
    CeKernelModeScope(const CeKernelModeScope&) = delete;
    CeKernelModeScope& operator=(const CeKernelModeScope&) = delete;
};

// Runs ARM code at address with r0 = argument and returns r0 at its BX LR. Code in memory
// committed for execution is read as last flushed to the instruction cache; other code (a
// library's constant routine) is read as it stands. An instruction the processor cannot carry
// out here (anything but MRC/MCR of coprocessors 14 and 15 and BX LR, or a coprocessor access
// in user mode) is an undefined instruction: it is logged and the call returns 0.
DWORD CeRunArmCode(const void* code, DWORD argument);

// Calls the function at address with up to seven pointer-sized arguments, as the kernel-mode
// service does: ARM code committed for execution is run by CeRunArmCode with the first
// argument, anything else is a function of this process. The result is the function's 32-bit
// result.
DWORD CeCallFunction(DWORD_PTR function, std::span<const DWORD_PTR> arguments);

// The ARM instruction words the processor understands.
inline constexpr DWORD kArmMrc = 0xEE100010;     // MRC p, opc1, r0, CRn, CRm, opc2
inline constexpr DWORD kArmMcr = 0xEE000010;     // MCR p, opc1, r0, CRn, CRm, opc2
inline constexpr DWORD kArmReturn = 0xE12FFF1E;  // BX LR
constexpr DWORD ArmCoprocessorTransfer(bool read, DWORD coprocessor, DWORD opcode1, DWORD crn, DWORD crm,
                                       DWORD opcode2) {
    return (read ? kArmMrc : kArmMcr) | opcode1 << 21 | crn << 16 | coprocessor << 8 | opcode2 << 5 | crm;
}
