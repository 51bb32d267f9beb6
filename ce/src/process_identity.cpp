#include "process_identity.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Field 22 of the stat file of the process's main thread; 0 when the process is gone. The
// thread's own entry gives what every process reads, also under a user-mode emulator, which
// answers a process's own /proc/<pid>/stat itself, with other numbers.
std::uint64_t StartTicksOf(std::uint32_t pid) {
    char path[48];
    std::snprintf(path, sizeof path, "/proc/%u/task/%u/stat", pid, pid);
    std::FILE* file = std::fopen(path, "r");
    if (!file) return 0;
    char text[1024];
    const std::size_t length = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[length] = '\0';
    // The name (field 2) may hold spaces and parentheses: count fields after its last ')'.
    const char* cursor = std::strrchr(text, ')');
    if (!cursor) return 0;
    for (int field = 2; field < 22 && cursor; ++field) cursor = std::strchr(cursor + 1, ' ');
    return cursor ? std::strtoull(cursor + 1, nullptr, 10) : 0;
}

std::uint32_t OwnPid() { return static_cast<std::uint32_t>(::getpid()); }

// This process's identity, for all its threads: the pid is stored last, so a thread that finds
// its own pid there finds the start time with it.
std::atomic<std::uint32_t> cachedPid{0};
std::atomic<std::uint64_t> cachedStartTicks{0};

}  // namespace

CeProcessIdentity CeThisProcess() {
    const std::uint32_t pid = OwnPid();
    // Filled again after a fork: the child is another process.
    if (cachedPid.load(std::memory_order_acquire) != pid) {
        cachedStartTicks.store(StartTicksOf(pid), std::memory_order_relaxed);
        cachedPid.store(pid, std::memory_order_release);
    }
    return CeProcessIdentity{pid, cachedStartTicks.load(std::memory_order_relaxed)};
}

bool CeProcessIdGone(std::uint32_t pid) {
    // An id beyond a pid_t would name a process group: left to the full test.
    if (pid == 0 || pid > static_cast<std::uint32_t>(INT_MAX)) return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

bool CeProcessAlive(const CeProcessIdentity& process) {
    if (process.pid == 0 || CeProcessIdGone(process.pid)) return false;
    if (process.pid == OwnPid()) return process == CeThisProcess();
    return StartTicksOf(process.pid) == process.startTicks;
}
