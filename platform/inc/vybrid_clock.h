// Vybrid clock support: loads the clock and timer library CSPDDK.DLL, maps the clock
// controller and the periodic timer for it, and offers the clock-gate switch and the
// microsecond delay. One record per Vybrid I2C handle.
#pragma once

#include "ce/types.h"

inline constexpr DWORD_PTR kVybridCcmPhysical = 0x4006B000;
inline constexpr DWORD_PTR kVybridPitPhysical = 0x40037000;
inline constexpr DWORD kVybridClockViewBytes = 4096;

// Clock gates of the I2C controllers 0 to 3.
inline constexpr DWORD kVybridI2cClockGates[4] = {70, 71, 166, 167};

struct VybridClock {
    DWORD_PTR ccmPhysical;
    DWORD_PTR pitPhysical;
    void* ccmView;  // null when the block could not be mapped
    void* pitView;
    HMODULE library;
};

// A new zero-filled record with its own load of the library and its views; null when the
// library cannot be loaded or lacks an entry point the gate switch or the delay needs.
VybridClock* VybridClkCreate();
// Unloads the library, unmaps the views and frees the record; 1, or 0 for a null record.
BOOL VybridClkRelease(VybridClock* clock);
// Hands the views to the library again, then switches the gate on (mode 3) or off (mode 0).
void VybridClkSetGate(VybridClock* clock, DWORD gate, BOOL on);
// Busy-waits at least `microseconds`. A record, when given, hands its timer view to the
// library first, so the delay never runs on the view of a record released since.
void VybridClkDelayUs(VybridClock* clock, DWORD microseconds);
