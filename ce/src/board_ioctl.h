// The board support's handlers, one per kernel I/O control, and what they share.
#pragma once

#include <cstring>
#include <span>

#include "ce/board_support.h"
#include "ce/errors.h"
#include "ce/types.h"

namespace sim {
class Board;
}

namespace bsp {

struct IoctlCall {
    LPVOID input;
    DWORD inputBytes;
    LPVOID output;
    DWORD outputBytes;
    DWORD* bytesReturned;
};

inline BOOL Refuse(DWORD error = ERROR_INVALID_PARAMETER) {
    SetLastError(error);
    return FALSE;
}

// The input as one record of exactly its size.
template <typename T>
bool ReadInput(const IoctlCall& call, T& record) {
    if (!call.input || call.inputBytes != sizeof(T)) return false;
    std::memcpy(&record, call.input, sizeof(T));
    return true;
}

inline bool OutputFits(const IoctlCall& call, DWORD bytes) { return call.output && call.outputBytes >= bytes; }

// Writes the answer (the caller checked that it fits) and its size.
inline BOOL Answer(const IoctlCall& call, const void* data, DWORD bytes) {
    std::memcpy(call.output, data, bytes);
    if (call.bytesReturned) *call.bytesReturned = bytes;
    return TRUE;
}

BOOL BoardData(const IoctlCall& call);
BOOL BoardDataToBuffer(const IoctlCall& call);
BOOL BoardVersion(const IoctlCall& call);
BOOL SocId(const IoctlCall& call);
BOOL RequestSysIntr(const IoctlCall& call);
BOOL ReleaseSysIntr(const IoctlCall& call);
BOOL KernelService(const IoctlCall& call);
BOOL GpioSetIrqTrigger(const IoctlCall& call);
BOOL GpioToIrq(const IoctlCall& call);
BOOL TegraGpioToIrq(const IoctlCall& call);
BOOL TegraSetIrqTrigger(const IoctlCall& call);

// The board support's part of the board's platform region (zero at power-up).
struct SysIntrSlot {
    DWORD irq;
    DWORD inUse;
    DWORD requesterPid;  // the process that asked for it (CeProcessIdentity)
    DWORD reserved;
    std::uint64_t requesterStart;
};
struct GpioTriggerSlot {
    DWORD trigger;
    DWORD recorded;
};
struct PlatformState {
    SysIntrSlot sysIntr[kSysIntrCount];
    GpioTriggerSlot gpio[kGpioCount];
};
static_assert(sizeof(PlatformState) <= kPlatformRegionBoardSupportBytes);

// The board's copy; null when the board's platform region is too small. Hold the board lock.
PlatformState* StateOf(sim::Board& board);
// Records a trigger for a GPIO and tells the hook.
BOOL RecordGpioTrigger(DWORD gpio, DWORD trigger);

}  // namespace bsp
