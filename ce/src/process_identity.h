// A process as the board-wide tables record it: its id and its start time, so that a record
// of a process that has ended is never taken for a new process that got the same id.
#pragma once

#include <cstdint>

struct CeProcessIdentity {
    std::uint32_t pid = 0;
    std::uint64_t startTicks = 0;  // start time in clock ticks since boot
    bool operator==(const CeProcessIdentity&) const = default;
};

// This process. Read from /proc once per process (and again in a forked child).
CeProcessIdentity CeThisProcess();
// Whether no process at all has that id now, so that no record with it is of a running process;
// a cheap test that reads nothing. False for 0.
bool CeProcessIdGone(std::uint32_t pid);
// Whether the process of that record still runs (false for an empty record).
bool CeProcessAlive(const CeProcessIdentity& process);
