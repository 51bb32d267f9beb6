// File times: 100-nanosecond ticks since 1601-01-01 UTC, and their host forms.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>

#include "ce/filesys.h"

namespace filetime {

using Instant = std::int64_t;  // ticks of 100 ns since 1601-01-01 UTC
inline constexpr Instant kTicksPerSecond = 10'000'000;
// The two epochs lie 134,774 days apart.
inline constexpr Instant kUnixEpoch = 116'444'736'000'000'000;  // 1970-01-01 in ticks

// Nanoseconds are cut to whole ticks: 250 ns gives 2.
inline Instant FromStatx(const statx_timestamp& t) { return kUnixEpoch + t.tv_sec * kTicksPerSecond + t.tv_nsec / 100; }
inline FILETIME ToFileTime(Instant t) {
    auto u = static_cast<std::uint64_t>(t);
    return FILETIME{static_cast<DWORD>(u), static_cast<DWORD>(u >> 32)};
}
// The high half is widened before the shift. A value with its top bit set comes out negative.
inline Instant FromFileTime(const FILETIME& f) {
    return static_cast<Instant>((static_cast<std::uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime);
}
inline timespec ToTimespec(Instant t) {
    Instant sinceEpoch = t - kUnixEpoch;
    Instant seconds = sinceEpoch / kTicksPerSecond;
    Instant rest = sinceEpoch % kTicksPerSecond;
    // Division rounds toward zero, but a timespec needs nanoseconds of 0 or more. One tick before
    // 1970 gives 0 seconds and a rest of -1, corrected to -1 seconds and 9,999,999 ticks.
    if (rest < 0) {
        rest += kTicksPerSecond;
        --seconds;
    }
    return timespec{static_cast<time_t>(seconds), static_cast<long>(rest * 100)};
}

}  // namespace filetime
