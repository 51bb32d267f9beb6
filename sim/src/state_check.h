// What the models' checks of a hardware state they did not make have in common.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace sim {

// How far ahead of now a module time kept in the state may lie: more than any step the models
// schedule (a byte at 10 kHz takes 1 ms, a transfer is at most 4095 bytes).
inline constexpr std::uint64_t kStateTimeAheadLimitNs = 10'000'000'000ull;

// Whether every one of `times` lies no further ahead of `nowNs` than the models schedule.
inline bool TimesUsable(std::uint64_t nowNs, std::initializer_list<std::uint64_t> times) {
    for (std::uint64_t at : times) {
        if (at > nowNs + kStateTimeAheadLimitNs) return false;
    }
    return true;
}

// The same, looking first at a time no later than now: `nowNs()` reads the clock only when
// one of `times` lies beyond what that time allows.
template <typename Clock>
bool TimesUsable(std::uint64_t notAfterNowNs, Clock&& nowNs, std::initializer_list<std::uint64_t> times) {
    return TimesUsable(notAfterNowNs, times) || TimesUsable(nowNs(), times);
}

// Whether every one of `flags` is 0 or 1.
inline bool FlagsUsable(std::initializer_list<std::uint8_t> flags) {
    for (std::uint8_t flag : flags) {
        if (flag > 1) return false;
    }
    return true;
}

}  // namespace sim
