// Outside libraries that run transfers on a simulated bus: a transfer starts when the bus is
// free, and a caller waits for that outside the board's lock.
#pragma once

#include <cstdint>

#include "ce/board_access.h"
#include "ce/sync.h"
#include "sim/i2c_bus.h"

// Runs `attempt` with the board's lock held until it returns a result (an empty optional means
// the bus was busy) or `deadlineNs` of module time has passed (then an empty one). Between
// attempts it waits for the bus time of the transfer on the bus to end, or, for a bus its lines
// hold, polls every millisecond.
template <typename Attempt>
auto RunWhenBusFree(sim::I2cBus& bus, std::uint64_t deadlineNs, Attempt attempt) -> decltype(attempt()) {
    constexpr DWORD kHeldBusPollMs = 1;
    for (;;) {
        decltype(attempt()) result;
        std::uint64_t freeAt = 0;
        {
            sim::Board::Lock lock(CeBoard());
            result = attempt();
            if (!result) freeAt = bus.FreeAtNs();
        }
        if (result) return result;
        const std::uint64_t now = sim::Board::NowNs();
        if (now >= deadlineNs) return {};
        if (freeAt > now) {
            sim::WaitUntilNs(freeAt < deadlineNs ? freeAt : deadlineNs);
        } else {
            Sleep(kHeldBusPollMs);
        }
    }
}
