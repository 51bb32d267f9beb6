#include "process_identity.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Field 22 of /proc/<pid>/stat; 0 when the process is gone.
std::uint64_t StartTicksOf(std::uint32_t pid) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%u/stat", pid);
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

}  // namespace

CeProcessIdentity CeThisProcess() {
    // Recomputed after a fork: the child is another process.
    static thread_local CeProcessIdentity cached;
    const auto pid = static_cast<std::uint32_t>(::getpid());
    if (cached.pid != pid) cached = CeProcessIdentity{pid, StartTicksOf(pid)};
    return cached;
}

bool CeProcessAlive(const CeProcessIdentity& process) {
    return process.pid != 0 && StartTicksOf(process.pid) == process.startTicks;
}
