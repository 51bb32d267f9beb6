// System interrupt ids: handed out per IRQ, board-wide, until released.
#include "board_ioctl.h"
#include "ce/board_access.h"
#include "ce/board_ioctl.h"
#include "kernel_interrupts.h"
#include "process_identity.h"

namespace {

// Under the board lock: whether the process that asked for an id, or the one that bound it to
// its event, still runs. An id of processes that have all ended is free again.
bool Claimed(sim::Board& board, const bsp::SysIntrSlot& slot, DWORD id) {
    return CeProcessAlive({slot.requesterPid, slot.requesterStart}) || CeInterruptBoundToLiveProcess(board, id);
}

bsp::SysIntrSlot Requested(DWORD irq) {
    const CeProcessIdentity me = CeThisProcess();
    return bsp::SysIntrSlot{irq, 1, me.pid, 0, me.startTicks};
}

// Under the board lock: the id for the IRQ, a new one unless reuse is asked and one exists.
// Released ids are handed out first, then those of ended processes.
DWORD AllocateSysIntr(sim::Board& board, bsp::PlatformState& state, DWORD irq, bool reuse) {
    if (reuse) {
        for (DWORD i = 0; i < kSysIntrCount; ++i) {
            bsp::SysIntrSlot& slot = state.sysIntr[i];
            if (!slot.inUse || slot.irq != irq) continue;
            if (!Claimed(board, slot, kSysIntrFirst + i)) {
                CeInterruptUnbind(board, kSysIntrFirst + i);
                slot = Requested(irq);
            }
            return kSysIntrFirst + i;
        }
    }
    for (DWORD i = 0; i < kSysIntrCount; ++i) {
        if (!state.sysIntr[i].inUse) {
            CeInterruptUnbind(board, kSysIntrFirst + i);
            state.sysIntr[i] = Requested(irq);
            return kSysIntrFirst + i;
        }
    }
    for (DWORD i = 0; i < kSysIntrCount; ++i) {
        if (!Claimed(board, state.sysIntr[i], kSysIntrFirst + i)) {
            CeInterruptUnbind(board, kSysIntrFirst + i);
            state.sysIntr[i] = Requested(irq);
            return kSysIntrFirst + i;
        }
    }
    return 0;
}

bsp::SysIntrSlot* SlotOf(bsp::PlatformState& state, DWORD sysIntr) {
    if (sysIntr < kSysIntrFirst || sysIntr >= kSysIntrFirst + kSysIntrCount) return nullptr;
    bsp::SysIntrSlot& slot = state.sysIntr[sysIntr - kSysIntrFirst];
    return slot.inUse ? &slot : nullptr;
}

}  // namespace

namespace bsp {

BOOL RequestSysIntr(const IoctlCall& call) {
    DWORD irq = 0;
    bool reuse = false;
    BspSysIntrRequest request{};
    if (ReadInput(call, request)) {
        if (CeProfile().legacySysIntrRequest || request.marker != kSysIntrRequestMarker) return Refuse();
        irq = request.irq;
        reuse = request.flags & kSysIntrFlagReuse;
    } else if (!ReadInput(call, irq)) {
        return Refuse();
    }
    if (!OutputFits(call, sizeof(DWORD))) return Refuse();
    sim::Board& board = CeBoard();
    DWORD id = 0;
    {
        sim::Board::Lock lock(board);
        PlatformState* state = StateOf(board);
        if (!state) return Refuse(ERROR_NOT_SUPPORTED);
        id = AllocateSysIntr(board, *state, irq, reuse);
    }
    if (!id) return Refuse(ERROR_OUTOFMEMORY);
    return Answer(call, &id, sizeof id);
}

BOOL ReleaseSysIntr(const IoctlCall& call) {
    DWORD id = 0;
    if (!ReadInput(call, id)) return Refuse();
    sim::Board& board = CeBoard();
    sim::Board::Lock lock(board);
    PlatformState* state = StateOf(board);
    SysIntrSlot* slot = state ? SlotOf(*state, id) : nullptr;
    if (!slot) return Refuse();
    CeInterruptUnbind(board, id);
    *slot = SysIntrSlot{};
    return TRUE;
}

}  // namespace bsp

bool CeSysIntrIrq(DWORD sysIntr, DWORD& irq) {
    sim::Board& board = CeBoard();
    sim::Board::Lock lock(board);
    bsp::PlatformState* state = bsp::StateOf(board);
    bsp::SysIntrSlot* slot = state ? SlotOf(*state, sysIntr) : nullptr;
    if (!slot) return false;
    irq = slot->irq;
    return true;
}
