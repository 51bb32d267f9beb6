// Debug breaks: only when a debugger is attached. Whether one is takes two /proc reads, so it
// is decided once and looked at again at most once a second (the coarse clock costs no system
// call): an Error line pays nothing for it, and a debugger attached later is still seen.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "ce/debug.h"

namespace {

constexpr std::int64_t kLookAgainNs = 1000000000;

// The whole of a small /proc file, or empty.
std::string ReadSmallFile(const char* path) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[4096];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// Any tracer shows as TracerPid, but only a debugger catches the SIGTRAP of a break: under
// strace, ltrace or perf it would end the program. So the tracer must be one by its name.
bool IsDebuggerName(std::string_view name) {
    constexpr std::string_view kDebuggers[] = {"gdb", "lldb"};  // also gdbserver, lldb-server, ...
    return std::any_of(std::begin(kDebuggers), std::end(kDebuggers),
                       [&](std::string_view debugger) { return name.substr(0, debugger.size()) == debugger; });
}

bool DebuggerAttachedNow() {
    const std::string status = ReadSmallFile("/proc/self/status");
    const std::size_t field = status.find("TracerPid:");
    if (field == std::string::npos) return false;
    const int tracer = std::atoi(status.c_str() + field + 10);
    if (tracer <= 0) return false;
    const std::string comm = ReadSmallFile(("/proc/" + std::to_string(tracer) + "/comm").c_str());
    return IsDebuggerName(std::string_view(comm).substr(0, comm.find('\n')));
}

std::int64_t CoarseNowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::atomic<bool> debuggerAttached{false};
std::atomic<std::int64_t> nextLookNs{0};  // 0: never looked

}  // namespace

bool IsDebuggerPresent() {
    const std::int64_t now = CoarseNowNs();
    const std::int64_t next = nextLookNs.load(std::memory_order_relaxed);
    if (next != 0 && now < next) return debuggerAttached.load(std::memory_order_relaxed);
    const bool attached = DebuggerAttachedNow();
    debuggerAttached.store(attached, std::memory_order_relaxed);
    nextLookNs.store(now + kLookAgainNs, std::memory_order_relaxed);
    return attached;
}

void DebugBreak() {
    if (IsDebuggerPresent()) std::raise(SIGTRAP);
}
