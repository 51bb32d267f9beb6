// Between the board: its IRQ lines and system interrupt ids, and the kernel's interrupt service.
#pragma once

#include <cstdint>

#include "ce/types.h"

namespace sim {
class Board;
}

// The board's interrupt sink: a device raised `irq` from module time atNs on. Installed when the
// process opens its board; runs with the board lock held.
void CeInterruptRaised(sim::Board& board, std::uint32_t irq, std::uint64_t atNs);
// When the process has opened its board: starts the service's thread if the board's devices
// raise interrupts at all.
void CeKernelInterruptsAttach(sim::Board& board);
// Before the process lets its board go (another state folder): stops the service's thread.
void CeKernelInterruptsDetach();

// For the system interrupt ids of the board support, with the board lock held: whether a
// process that still runs has the id bound to its event, and dropping the binding.
bool CeInterruptBoundToLiveProcess(sim::Board& board, DWORD sysIntr);
void CeInterruptUnbind(sim::Board& board, DWORD sysIntr);
