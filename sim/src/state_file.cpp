// Mapping and laying out hardware.state.
#include "state_file.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <type_traits>
#include <vector>

namespace sim {
namespace {

static_assert(std::is_standard_layout_v<StateHeader>);

std::string SystemError(const std::string& what, const std::string& path) {
    return path + ": " + what + ": " + std::strerror(errno);
}

// A descriptor closed at the end of the scope.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool InitLock(pthread_mutex_t& lock) {
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0) return false;
    const bool ok = pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED) == 0 &&
                    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) == 0 &&
                    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
                    pthread_mutex_init(&lock, &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
    return ok;
}

bool Matches(const StateHeader& header, std::uint64_t profileHash, std::uint64_t totalSize) {
    return header.magic == kStateMagic && header.layoutVersion == kStateLayoutVersion && header.ready == 1 &&
           header.poweredOff == 0 && header.profileHash == profileHash && header.totalSize == totalSize;
}

// Serialises the processes that lay out or remove the state file (a lock on a file beside it;
// the kernel drops it when a process dies).
class CreatorLock {
public:
    CreatorLock(const std::string& statePath, std::string& error)
        : fd_(::open((statePath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_.get() < 0) {
            error = SystemError("cannot open", statePath + ".lock");
            return;
        }
        while (::flock(fd_.get(), LOCK_EX) != 0) {
            if (errno != EINTR) {
                error = SystemError("cannot lock", statePath + ".lock");
                return;
            }
        }
        held_ = true;
    }
    bool held() const { return held_; }  // released with the descriptor

private:
    Fd fd_;
    bool held_ = false;
};

// How long a process waits for a board lock whose holder is alive before it gives the lock up
// as lost. The lock is held for a register access or a bus step, never across a sleep.
constexpr std::time_t kLockWaitLimitSeconds = 10;
constexpr long kLockWaitSliceNs = 20'000'000;

timespec MonotonicIn(std::time_t seconds, long nanoseconds) {
    timespec at{};
    clock_gettime(CLOCK_MONOTONIC, &at);
    at.tv_sec += seconds;
    at.tv_nsec += nanoseconds;
    if (at.tv_nsec >= 1'000'000'000) {
        at.tv_nsec -= 1'000'000'000;
        ++at.tv_sec;
    }
    return at;
}

bool Before(const timespec& a, const timespec& b) { return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec); }

// The lock word of a robust mutex holds its owner's thread id. A thread that no longer exists
// left it there without the kernel's help (its robust list was lost, or the file was damaged):
// mark the word the way the kernel marks the lock of a dead owner, so the next locker gets it
// with EOWNERDEAD, and wake the waiters (of every process: the futex is shared).
bool TakeOverFromVanishedHolder(pthread_mutex_t& lock) {
    std::atomic_ref<int> word(lock.__data.__lock);
    int seen = word.load();
    const pid_t holder = seen & FUTEX_TID_MASK;
    if (holder == 0 || (seen & FUTEX_OWNER_DIED) != 0) return false;
    if (::kill(holder, 0) == 0 || errno != ESRCH) return false;
    if (!word.compare_exchange_strong(seen, FUTEX_OWNER_DIED | (seen & FUTEX_WAITERS))) return false;
    ::syscall(SYS_futex, &lock.__data.__lock, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
    return true;
}

// Temporary files (hardware.state.XXXXXX) of a layout whose maker died before putting it in
// place. Call with the creator lock held: then no live process is still writing one.
void RemoveStaleTemporaries(const std::string& statePath) {
    const std::filesystem::path state(statePath);
    const std::string prefix = state.filename().string() + ".";
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(state.parent_path(), ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            std::filesystem::remove(entry.path(), ignored);
    }
}

}  // namespace

StateMapping::~StateMapping() { ::munmap(base_, size_); }

bool StateMapping::Lock() {
    pthread_mutex_t& lock = header().lock;
    // Free, or this thread's already, in the usual case: no clock is read.
    int result = pthread_mutex_trylock(&lock);
    if (result == EBUSY) {
        const timespec giveUp = MonotonicIn(kLockWaitLimitSeconds, 0);
        do {
            const timespec slice = MonotonicIn(0, kLockWaitSliceNs);
            result = pthread_mutex_clocklock(&lock, CLOCK_MONOTONIC, &slice);
        } while (result == ETIMEDOUT && (TakeOverFromVanishedHolder(lock) || Before(MonotonicIn(0, 0), giveUp)));
    }
    if (result == EOWNERDEAD) {
        // The owner died inside a critical section. The state is plain data and every update is
        // small, so go on with it as it is.
        pthread_mutex_consistent(&lock);
        return true;
    }
    return result == 0;
}

void StateMapping::Unlock() { pthread_mutex_unlock(&header().lock); }

std::unique_ptr<StateMapping> StateMapping::MapFile(int fd, std::size_t size, std::string& error) {
    void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) {
        error = std::string("cannot map the hardware state: ") + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<StateMapping>(new StateMapping(static_cast<std::byte*>(base), size));
}

std::unique_ptr<StateMapping> StateMapping::OpenExisting(const std::string& path, std::uint64_t profileHash,
                                                         std::uint64_t totalSize, std::string& error) {
    Fd existing(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    struct stat info {};
    if (existing.get() < 0 || ::fstat(existing.get(), &info) != 0) {
        if (errno != ENOENT) error = SystemError("cannot open", path);
        return nullptr;
    }
    if (static_cast<std::uint64_t>(info.st_size) != totalSize) return nullptr;
    auto mapping = MapFile(existing.get(), totalSize, error);
    if (mapping && !Matches(mapping->header(), profileHash, totalSize)) mapping.reset();
    return mapping;
}

std::unique_ptr<StateMapping> StateMapping::OpenOrCreate(const std::string& path, std::uint64_t profileHash,
                                                         std::uint64_t totalSize, const PowerOnFn& powerOn,
                                                         std::string& error) {
    if (auto mapping = OpenExisting(path, profileHash, totalSize, error)) return mapping;
    if (!error.empty()) return nullptr;

    // Creators take turns, so that two processes starting together end up on one file.
    CreatorLock creator(path, error);
    if (!creator.held()) return nullptr;
    if (auto mapping = OpenExisting(path, profileHash, totalSize, error)) return mapping;
    if (!error.empty()) return nullptr;

    RemoveStaleTemporaries(path);
    // Lay the new file out under a temporary name, so that nobody maps it half-made, then put it
    // in place of a missing, stale or foreign one in one step.
    std::vector<char> temporary(path.begin(), path.end());
    for (char c : std::string(".XXXXXX")) temporary.push_back(c);
    temporary.push_back('\0');
    Fd created(::mkostemp(temporary.data(), O_CLOEXEC));
    if (created.get() < 0) {
        error = SystemError("cannot create", temporary.data());
        return nullptr;
    }
    const std::string temporaryPath(temporary.data());
    const auto fail = [&](std::string message) {
        error = std::move(message);
        ::unlink(temporaryPath.c_str());
        return nullptr;
    };
    // The space is taken now: a sparse file would fault (SIGBUS) at the first page a full disk
    // cannot give, at any point of a run.
    if (const int result = ::posix_fallocate(created.get(), 0, static_cast<off_t>(totalSize)); result != 0) {
        errno = result;
        return fail(SystemError("cannot reserve " + std::to_string(totalSize) + " bytes for the hardware state", path));
    }
    auto mapping = MapFile(created.get(), totalSize, error);
    if (!mapping) return fail(error);
    StateHeader& header = mapping->header();
    header.magic = kStateMagic;
    header.layoutVersion = kStateLayoutVersion;
    header.profileHash = profileHash;
    header.totalSize = totalSize;
    if (!InitLock(header.lock)) return fail(path + ": cannot set up the board lock");
    powerOn(mapping->base());
    header.ready = 1;
    if (::rename(temporaryPath.c_str(), path.c_str()) != 0) return fail(SystemError("cannot put the hardware state in place", path));
    return mapping;
}

bool StateMapping::PowerCycle(const std::string& path, std::string& error) {
    CreatorLock creator(path, error);
    if (!creator.held()) return false;
    RemoveStaleTemporaries(path);
    Fd existing(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (existing.get() < 0) {
        if (errno == ENOENT) return true;  // nothing powered: nothing to do
        error = SystemError("cannot open", path);
        return false;
    }
    struct stat info {};
    std::unique_ptr<StateMapping> mapping;
    if (::fstat(existing.get(), &info) == 0 && static_cast<std::size_t>(info.st_size) >= sizeof(StateHeader)) {
        std::string ignored;
        mapping = MapFile(existing.get(), static_cast<std::size_t>(info.st_size), ignored);
    }
    // Remove first: a process that notices the flag must find the new file, or none.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        error = SystemError("cannot remove", path);
        return false;
    }
    // Without the file's lock: its holder may be stuck or gone, and a process checks the flag
    // each time it takes the lock.
    if (mapping && mapping->header().magic == kStateMagic && mapping->header().ready == 1)
        std::atomic_ref<std::uint32_t>(mapping->header().poweredOff).store(1);
    return true;
}

}  // namespace sim
