// System interrupt ids: handed out per IRQ, board-wide, until released.
#include "board_ioctl.h"
#include "ce/board_access.h"
#include "ce/board_ioctl.h"

namespace {

// Under the board lock: the id for the IRQ, a new one unless reuse is asked and one exists.
DWORD AllocateSysIntr(bsp::PlatformState& state, DWORD irq, bool reuse) {
    if (reuse) {
        for (DWORD i = 0; i < kSysIntrCount; ++i) {
            if (state.sysIntr[i].inUse && state.sysIntr[i].irq == irq) return kSysIntrFirst + i;
        }
    }
    for (DWORD i = 0; i < kSysIntrCount; ++i) {
        if (!state.sysIntr[i].inUse) {
            state.sysIntr[i] = bsp::SysIntrSlot{irq, 1};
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
        if (request.marker != kSysIntrRequestMarker) return Refuse();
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
        id = AllocateSysIntr(*state, irq, reuse);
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
