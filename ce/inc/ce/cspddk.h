// The Vybrid clock and timer library (CSPDDK.DLL): clock gates of the clock controller and a
// microsecond delay on the periodic timer. The library reaches the two register blocks only
// through the views its caller maps and hands it; it is loaded by name and its entry points
// are bound with GetProcAddressW.
#pragma once

#include "ce/types.h"

// Gate modes of EnableClock (the 2-bit gate field).
inline constexpr BYTE kClockGateOff = 0;
inline constexpr BYTE kClockGateRunOnly = 1;
inline constexpr BYTE kClockGateOn = 3;  // on in every mode but stop

// The view of the clock controller (4096 bytes from its base) used from then on; FALSE for null.
using PFN_ClockSetRegsAddress = BOOL (*)(volatile void* ccmView);
// The view of the periodic timer (4096 bytes from its base) used from then on; FALSE for null.
using PFN_PITSetRegsAddress = BOOL (*)(volatile void* pitView);
// Puts gate `gate` into `mode` (0-3); TRUE once the gate is in that mode.
using PFN_EnableClock = BOOL (*)(DWORD gate, BYTE mode);
// The mode of a gate, or 0xFFFFFFFF without a clock-controller view or for a gate beyond the last.
using PFN_GetClockState = DWORD (*)(DWORD gate);
// Returns after at least `microseconds` on the periodic timer.
using PFN_DelayuS = void (*)(DWORD microseconds);
