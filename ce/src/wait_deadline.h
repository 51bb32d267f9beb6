// Deadlines of waits with a time-out in milliseconds (INFINITE never expires).
#pragma once

#include <chrono>

#include "ce/sync.h"

struct WaitDeadline {
    explicit WaitDeadline(DWORD timeoutMs)
        : infinite(timeoutMs == INFINITE),
          at(std::chrono::steady_clock::now() + std::chrono::milliseconds(infinite ? 0 : timeoutMs)) {}
    bool expired() const { return !infinite && std::chrono::steady_clock::now() >= at; }

    bool infinite;
    std::chrono::steady_clock::time_point at;
};
