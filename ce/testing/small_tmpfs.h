// A child process with a small file system of its own, for tests of what a full or read-only
// disk does.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace ce_testing {

inline constexpr int kNoMountNamespace = 77;

// Runs `body` in a child process with its own mount namespace and a 64 KiB tmpfs on `where`
// (mounted with `flags`); the child's exit code (128 + signal when it was killed), or
// kNoMountNamespace when this machine does not allow one. `body` writes what it wants to show
// into the descriptor it gets, which ends up in `shown`.
template <typename Body>
int InChildOnSmallTmpfs(const std::string& where, unsigned long flags, Body body, std::string& shown) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tandrel-test", where.c_str(), "tmpfs", flags, "size=64k") != 0)
            _exit(kNoMountNamespace);
        _exit(body(pipeEnds[1]));
    }
    close(pipeEnds[1]);
    char text[512];
    shown.clear();
    for (ssize_t n; (n = read(pipeEnds[0], text, sizeof text)) > 0;) shown.append(text, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

}  // namespace ce_testing
