// Files a layout of the state folder makes (the hardware state, EEPROM images): made complete
// under a temporary name and then put in place, with a lock that lets one process at a time
// make them. None of them is opened through a symbolic link.
#pragma once

#include <string>

namespace sim {

// How long a process waits for a lock of the module held by a live process before it gives up.
// The locks are held for a layout or a register access, never for long.
inline constexpr int kLockWaitLimitMs = 5000;

std::string SystemError(const std::string& path, const std::string& what);

// A descriptor closed at the end of the scope.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd();
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// open(2) of a file in the state folder, refusing a symbolic link.
int OpenStateFile(const std::string& path, int flags, int mode = 0644);

// An exclusive lock on the file `lockPath`, held while the object lives. A process that dies
// holding it leaves it free; a live holder is waited for at most kLockWaitLimitMs, after which
// `error` names it.
class LayoutLock {
public:
    LayoutLock(const std::string& lockPath, std::string& error);
    LayoutLock(const LayoutLock&) = delete;
    LayoutLock& operator=(const LayoutLock&) = delete;
    bool held() const { return held_; }

private:
    Fd fd_;
    bool held_ = false;
};

// A new, empty file beside `finalPath` (for its contents until they are complete); its
// descriptor, or -1 with `error` set.
int CreateTemporaryBeside(const std::string& finalPath, std::string& temporaryPath, std::string& error);
// Removes the temporaries of `finalPath` that a killed process left (regular files of that
// name pattern only). Call with the lock of the layout held: no live process is writing one.
void RemoveStaleTemporaries(const std::string& finalPath);

}  // namespace sim
