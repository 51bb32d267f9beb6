// Tegra 2 and Tegra 3 clocks: peripheral clock enable and reset, clock source and divider for a
// wanted rate, and waits on the SoC's free-running microsecond counter. Peripherals are numbered
// by their clock-enable bit (group p / 32, bit p % 32).
#pragma once

#include "ce/types.h"

struct TegraClkHandle {
    DWORD_PTR controllerPhysical;  // clock-and-reset controller
    DWORD_PTR timerPhysical;       // timer block with the microsecond counter
    volatile BYTE* controller;
    volatile BYTE* timer;
};

// Rate policies of TegraClkSetRate.
enum TegraClkPolicy : DWORD {
    TegraClkPolicyPreference = 0,  // the most preferred source that reaches into the window
    TegraClkPolicyMiddle = 1,      // closest to the middle of the window
    TegraClkPolicyHigh = 2,        // closest to its upper end
    TegraClkPolicyLow = 3,         // closest to its lower end
};

TegraClkHandle* TegraClkOpen();
BOOL TegraClkClose(TegraClkHandle* handle);
BOOL TegraClkEnable(TegraClkHandle* handle, DWORD peripheral, BOOL on);
// The rate now in effect (Hz), or 0 when no source fits the window (nothing is changed then).
DWORD TegraClkSetRate(TegraClkHandle* handle, DWORD peripheral, DWORD lowHz, DWORD highHz, DWORD policy);
DWORD TegraClkGetRate(TegraClkHandle* handle, DWORD peripheral);
DWORD TegraClkGetSourceReg(TegraClkHandle* handle, DWORD peripheral);
BOOL TegraClkSetSourceReg(TegraClkHandle* handle, DWORD peripheral, DWORD value);
BOOL TegraClkIsEnabled(TegraClkHandle* handle, DWORD peripheral);
// Mode 0 releases the reset, 1 asserts it, 2 or more pulses it for mode + 1 microseconds.
BOOL TegraClkReset(TegraClkHandle* handle, DWORD peripheral, DWORD mode);
BOOL TegraClkDelayUs(TegraClkHandle* handle, DWORD microseconds);
// Version record: major 2, minor 6, 0.
BOOL TegraClkGetVersion(DWORD* record);
