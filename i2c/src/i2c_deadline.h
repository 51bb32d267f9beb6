// Deadlines in GetTickCount's milliseconds. The count wraps after some 49.7 days, so a tick is
// compared with a deadline by their difference, never by which number is larger.
#pragma once

#include "ce/sync.h"
#include "ce/types.h"

// True once `now` lies after `deadline` (up to 2^31 ms either way).
constexpr bool I2cTickPassed(DWORD now, DWORD deadline) { return static_cast<LONG>(now - deadline) > 0; }
// A budget that runs into the wrap: the deadline's number is smaller than the start's.
static_assert(!I2cTickPassed(0xFFFFFF00u, 0xFFFFFF00u + 500) && !I2cTickPassed(0xF4, 0xFFFFFF00u + 500) &&
              I2cTickPassed(0xF5, 0xFFFFFF00u + 500));

inline DWORD I2cDeadlineIn(DWORD milliseconds) { return GetTickCount() + milliseconds; }
inline bool I2cPastDeadline(DWORD deadline) { return I2cTickPassed(GetTickCount(), deadline); }
