// Mapping and laying out hardware.state.
#include "state_file.h"

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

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
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <type_traits>

#include "layout_files.h"

namespace sim {
namespace {

static_assert(std::is_standard_layout_v<StateHeader>);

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

// Serialises the processes that lay out or remove the state file.
std::string CreatorLockPath(const std::string& statePath) { return statePath + ".lock"; }

// The board lock is held for a register access or a bus step, never across a sleep. A waiter
// looks at its holder every slice.
constexpr long kLockWaitSliceNs = 20'000'000;
// A thread id in the lock word whose thread never named itself the holder is taken for damage
// (or a reused id) once it has stayed there this long; a real holder names itself at once.
constexpr std::uint64_t kImpostorPatienceMs = 1000;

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

std::uint64_t MonotonicNs() {
    const timespec now = MonotonicIn(0, 0);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(now.tv_nsec);
}

// Start time (clock ticks since boot, field 22 of its stat file) of the thread `tid`; 0 when it
// is gone. Read through the thread's own entry, which a user-mode emulator leaves as it is.
std::uint64_t ThreadStartTicks(std::uint32_t tid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%u/task/%u/stat", tid, tid);
    Fd file(::open(path, O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return 0;
    char text[1024];
    const ssize_t length = ::read(file.get(), text, sizeof text - 1);
    if (length <= 0) return 0;
    text[length] = '\0';
    // The name (field 2) may hold spaces and parentheses: count fields after its last ')'.
    const char* cursor = std::strrchr(text, ')');
    for (int field = 2; field < 22 && cursor; ++field) cursor = std::strchr(cursor + 1, ' ');
    return cursor ? std::strtoull(cursor + 1, nullptr, 10) : 0;
}

// This thread as the holder fields record it; worked out once per thread (again in a child
// after fork).
struct ThreadIdentity {
    std::uint32_t pid = 0, tid = 0;
    std::uint64_t startTicks = 0;
    std::uint64_t serial = 0;  // of this thread in this process, never given to another one
    unsigned forkGeneration = 0;
};
std::atomic<unsigned> forkGeneration{1};
std::atomic<std::uint64_t> lastThreadSerial{0};
thread_local ThreadIdentity tThisThread;  // forkGeneration 0: not worked out yet

[[gnu::noinline]] void WorkOutThisThread(ThreadIdentity& identity) {
    static const bool atForkSet = [] { return ::pthread_atfork(nullptr, nullptr, [] { ++forkGeneration; }) == 0; }();
    (void)atForkSet;
    identity.pid = static_cast<std::uint32_t>(::getpid());
    identity.tid = static_cast<std::uint32_t>(::gettid());
    identity.startTicks = ThreadStartTicks(identity.tid);
    identity.serial = lastThreadSerial.fetch_add(1, std::memory_order_relaxed) + 1;
    identity.forkGeneration = forkGeneration.load(std::memory_order_relaxed);
}

// Looked at by every lock and unlock: inline, the work done once per thread out of the way.
inline const ThreadIdentity& ThisThread() {
    ThreadIdentity& identity = tThisThread;
    if (identity.forkGeneration != forkGeneration.load(std::memory_order_relaxed)) WorkOutThisThread(identity);
    return identity;
}

template <typename T>
T LoadRelaxed(T& word) {
    return std::atomic_ref<T>(word).load(std::memory_order_relaxed);
}
template <typename T>
void StoreRelaxed(T& word, T value) {
    std::atomic_ref<T>(word).store(value, std::memory_order_relaxed);
}

int LockWord(pthread_mutex_t& lock) { return std::atomic_ref<int>(lock.__data.__lock).load(); }

// Marks the lock word the way the kernel marks the lock of a dead owner, so the next locker gets
// it with EOWNERDEAD, and wakes the waiters (of every process: the futex is shared). Only if the
// word is still `seen`.
bool MarkHolderDead(pthread_mutex_t& lock, int seen) {
    std::atomic_ref<int> word(lock.__data.__lock);
    if (!word.compare_exchange_strong(seen, FUTEX_OWNER_DIED | (seen & FUTEX_WAITERS))) return false;
    ::syscall(SYS_futex, &lock.__data.__lock, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
    return true;
}

// A thread that no longer exists left its id in the lock word without the kernel's help (its
// robust list was lost, or the file was damaged).
bool HolderVanished(int seen) {
    const pid_t holder = seen & FUTEX_TID_MASK;
    if (holder == 0 || (seen & FUTEX_OWNER_DIED) != 0) return false;
    return ::kill(holder, 0) != 0 && errno == ESRCH;
}

// Whether the thread in the lock word is the one that recorded itself as the holder.
bool HolderNamedItself(StateHeader& header, std::uint32_t tid) {
    return LoadRelaxed(header.holderTid) == tid && ThreadStartTicks(tid) == LoadRelaxed(header.holderStartTicks);
}

// ThreadSanitizer does not know pthread_mutex_clocklock: it is told about the lock here, so that
// what the lock orders does not look like a race.
int ClockLock(pthread_mutex_t& lock, const timespec& until) {
#if defined(__SANITIZE_THREAD__)
    __tsan_mutex_pre_lock(&lock, __tsan_mutex_try_lock);
#endif
    const int result = pthread_mutex_clocklock(&lock, CLOCK_MONOTONIC, &until);
#if defined(__SANITIZE_THREAD__)
    const bool got = result == 0 || result == EOWNERDEAD;
    __tsan_mutex_post_lock(&lock, got ? __tsan_mutex_try_lock : __tsan_mutex_try_lock | __tsan_mutex_try_lock_failed,
                           0);
#endif
    return result;
}

std::string ReadBootId() {
    char text[40] = {};
    Fd file(::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC));
    if (file.get() < 0 || ::read(file.get(), text, sizeof text - 1) <= 0) return {};
    std::string id(text);
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    return id;
}

}  // namespace

StateClock CurrentStateClock() {
    static const StateClock clock = [] {
        StateClock result{};
        const std::string bootId = ReadBootId();
        std::memcpy(result.bootId, bootId.data(), std::min(bootId.size(), sizeof result.bootId - 1));
        struct stat info {};
        if (::stat("/proc/self/ns/time", &info) == 0) result.timeNamespace = info.st_ino;
        return result;
    }();
    return clock;
}

StateMapping::~StateMapping() { ::munmap(base_, size_); }

LockOutcome StateMapping::Lock() {
    const ThreadIdentity& self = ThisThread();
    LockOutcome outcome{LockOutcome::Kind::Held};
    // Held by this thread already: counted here, the shared lock is not touched again.
    if (holderSerial_.load(std::memory_order_relaxed) == self.serial) {
        ++depth_;
        return outcome;
    }
    StateHeader& h = header();
    pthread_mutex_t& lock = h.lock;
    // Free, or this thread's already, in the usual case: no clock is read.
    int result = pthread_mutex_trylock(&lock);
    if (result == EBUSY) {
        const std::uint64_t startNs = MonotonicNs();
        int doubted = 0;  // a lock word whose thread has not named itself the holder
        std::uint64_t doubtedSinceNs = 0;
        for (;;) {
            result = ClockLock(lock, MonotonicIn(0, kLockWaitSliceNs));
            if (result != ETIMEDOUT) break;
            const int seen = LockWord(lock);
            if (HolderVanished(seen) && MarkHolderDead(lock, seen)) continue;
            const auto tid = static_cast<std::uint32_t>(seen & FUTEX_TID_MASK);
            const std::uint64_t nowNs = MonotonicNs();
            if (tid != 0 && (seen & FUTEX_OWNER_DIED) == 0 && !HolderNamedItself(h, tid)) {
                if (seen != doubted) {
                    doubted = seen;
                    doubtedSinceNs = nowNs;
                } else if (nowNs - doubtedSinceNs >= kImpostorPatienceMs * 1'000'000 && MarkHolderDead(lock, seen)) {
                    outcome.holderPid = tid;
                    continue;
                }
            } else {
                doubted = 0;
            }
            if (nowNs - startNs >= std::uint64_t{kLockWaitLimitMs} * 1'000'000) {
                outcome.kind = LockOutcome::Kind::HeldByOther;
                outcome.holderPid = HolderNamedItself(h, tid) ? LoadRelaxed(h.holderPid) : tid;
                return outcome;
            }
        }
    }
    if (result == EOWNERDEAD) {
        // The owner died inside a critical section. The state is plain data and every update is
        // small, so go on with it as it is.
        pthread_mutex_consistent(&lock);
        result = 0;
    }
    if (result != 0) return {LockOutcome::Kind::Lost};
    StoreRelaxed(h.holderPid, self.pid);
    StoreRelaxed(h.holderTid, self.tid);
    StoreRelaxed(h.holderStartTicks, self.startTicks);
    holderSerial_.store(self.serial, std::memory_order_relaxed);
    depth_ = 1;
    return outcome;
}

void StateMapping::Unlock() {
    if (holderSerial_.load(std::memory_order_relaxed) == ThisThread().serial) {
        if (--depth_ != 0) return;
        holderSerial_.store(0, std::memory_order_relaxed);
    }
    pthread_mutex_unlock(&header().lock);
}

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
    Fd existing(OpenStateFile(path, O_RDWR));
    struct stat info {};
    if (existing.get() < 0 || ::fstat(existing.get(), &info) != 0) {
        if (errno != ENOENT) error = SystemError(path, "cannot open");
        return nullptr;
    }
    if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) != totalSize) return nullptr;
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
    LayoutLock creator(CreatorLockPath(path), error);
    if (!creator.held()) return nullptr;
    if (auto mapping = OpenExisting(path, profileHash, totalSize, error)) return mapping;
    if (!error.empty()) return nullptr;

    RemoveStaleTemporaries(path);
    // Lay the new file out under a temporary name, so that nobody maps it half-made, then put it
    // in place of a missing, stale or foreign one in one step.
    std::string temporaryPath;
    Fd created(CreateTemporaryBeside(path, temporaryPath, error));
    if (created.get() < 0) return nullptr;
    const auto fail = [&](std::string message) {
        error = std::move(message);
        ::unlink(temporaryPath.c_str());
        return nullptr;
    };
    // The space is taken now: a sparse file would fault (SIGBUS) at the first page a full disk
    // cannot give, at any point of a run.
    if (const int result = ::posix_fallocate(created.get(), 0, static_cast<off_t>(totalSize)); result != 0) {
        errno = result;
        return fail(SystemError(path, "cannot reserve " + std::to_string(totalSize) + " bytes for the hardware state"));
    }
    auto mapping = MapFile(created.get(), totalSize, error);
    if (!mapping) return fail(error);
    StateHeader& header = mapping->header();
    header.magic = kStateMagic;
    header.layoutVersion = kStateLayoutVersion;
    header.profileHash = profileHash;
    header.totalSize = totalSize;
    header.clock = CurrentStateClock();
    header.laidOutNs = MonotonicNs();
    if (!InitLock(header.lock)) return fail(path + ": cannot set up the board lock");
    powerOn(mapping->base());
    header.ready = 1;
    if (::rename(temporaryPath.c_str(), path.c_str()) != 0)
        return fail(SystemError(path, "cannot put the hardware state in place"));
    return mapping;
}

bool StateMapping::PowerCycle(const std::string& path, std::string& error) {
    LayoutLock creator(CreatorLockPath(path), error);
    if (!creator.held()) return false;
    RemoveStaleTemporaries(path);
    Fd existing(OpenStateFile(path, O_RDWR));
    if (existing.get() < 0) {
        if (errno == ENOENT) return true;  // nothing powered: nothing to do
        error = SystemError(path, "cannot open");
        return false;
    }
    struct stat info {};
    std::unique_ptr<StateMapping> mapping;
    if (::fstat(existing.get(), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::size_t>(info.st_size) >= sizeof(StateHeader)) {
        std::string ignored;
        mapping = MapFile(existing.get(), static_cast<std::size_t>(info.st_size), ignored);
    }
    // Remove first: a process that notices the flag must find the new file, or none.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        error = SystemError(path, "cannot remove");
        return false;
    }
    // Without the file's lock: its holder may be stuck or gone, and a process checks the flag
    // each time it takes the lock.
    if (mapping && mapping->header().magic == kStateMagic && mapping->header().ready == 1)
        std::atomic_ref<std::uint32_t>(mapping->header().poweredOff).store(1);
    return true;
}

}  // namespace sim
