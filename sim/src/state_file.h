// The hardware state file of a state folder: mapping, header, the board's robust mutex.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace sim {

inline constexpr std::uint64_t kStateMagic = 0x3157484C52444E54ull;  // "TNDRLHW1"
inline constexpr std::uint32_t kStateLayoutVersion = 2;

// The clock the state's times were taken on: CLOCK_MONOTONIC of one boot, as seen in one time
// namespace. Times of another clock mean nothing here (a state kept across a reboot).
struct StateClock {
    char bootId[40];              // the kernel's boot id, as text
    std::uint64_t timeNamespace;  // inode of the time namespace, 0 when unknown
    bool operator==(const StateClock&) const = default;
};

// The start of the file. Blocks follow at offsets from the start of the file.
struct StateHeader {
    std::uint64_t magic;
    std::uint32_t layoutVersion;
    std::uint32_t ready;  // 1 once laid out and powered on
    std::uint64_t profileHash;
    std::uint64_t totalSize;
    std::uint32_t poweredOff;  // set by a power cycle after the file was removed
    std::uint32_t reserved;
    StateClock clock;         // of the process that laid the file out
    std::uint64_t laidOutNs;  // module time of the layout
    // The thread that took the lock last, written by it under the lock: the lock word's thread
    // id alone may be a reused one, or one written by damage.
    std::uint32_t holderPid;
    std::uint32_t holderTid;
    std::uint64_t holderStartTicks;
    pthread_mutex_t lock;  // process-shared, robust, recursive
};

// The clock this process sees.
StateClock CurrentStateClock();

// What came of waiting for the board lock.
struct LockOutcome {
    enum class Kind {
        Held,         // this thread holds it
        Lost,         // beyond repair: the file must be laid out anew
        HeldByOther,  // a live process kept it for the whole wait
    } kind;
    std::uint32_t holderPid = 0;  // HeldByOther: the process; Held: a thread that named itself
                                  // the holder without holding it, whose claim was set aside
};

// One mapping of a state file in this process.
class StateMapping {
public:
    ~StateMapping();
    StateMapping(const StateMapping&) = delete;
    StateMapping& operator=(const StateMapping&) = delete;

    std::byte* base() const { return base_; }
    StateHeader& header() const { return *reinterpret_cast<StateHeader*>(base_); }

    // Takes the file's lock; a process that died holding it leaves the state as it was. A live
    // holder is waited for at most kLockWaitLimitMs and never taken over.
    LockOutcome Lock();
    void Unlock();

    // Maps the file at `path` when it was laid out for `profileHash` with `totalSize` bytes;
    // otherwise lays out a new one (zero-filled, header, lock, then `powerOn` on its base) and
    // puts it in place. Processes that start together end up on one file.
    using PowerOnFn = std::function<void(std::byte* base)>;
    static std::unique_ptr<StateMapping> OpenOrCreate(const std::string& path, std::uint64_t profileHash,
                                                      std::uint64_t totalSize, const PowerOnFn& powerOn,
                                                      std::string& error);
    // Removes the file at `path` and tells every process that maps it to follow the new one.
    static bool PowerCycle(const std::string& path, std::string& error);

private:
    StateMapping(std::byte* base, std::size_t size) : base_(base), size_(size) {}
    static std::unique_ptr<StateMapping> MapFile(int fd, std::size_t size, std::string& error);
    // The file at `path` when it is ready and made for this profile and size; null otherwise
    // (with `error` set only when the file could not be read at all).
    static std::unique_ptr<StateMapping> OpenExisting(const std::string& path, std::uint64_t profileHash,
                                                      std::uint64_t totalSize, std::string& error);

    std::byte* base_;
    std::size_t size_;
    // The thread of this process that holds the lock (its serial; 0: none) and how many times
    // over. Only that thread changes them while it holds the lock.
    std::atomic<std::uint64_t> holderSerial_{0};
    unsigned depth_ = 0;
};

}  // namespace sim
