// The simulated computer-on-module: what the platform (ce/) reaches where a real platform
// would touch hardware. Hardware only: nothing here knows the platform or the system.
//
// One module per state folder, shared by every process of that folder: the hardware state
// lives in one memory-mapped file (hardware.state) behind a process-shared robust mutex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/profile.h"
#include "sim/state_layout.h"

namespace sim {

class Component;

// Size of the platform's region of the hardware state.
inline constexpr std::size_t kPlatformRegionBytes = 64 * 1024;
// Name of the hardware state file in the state folder.
inline constexpr const char* kHardwareStateFile = "hardware.state";

class Board {
public:
    // Opens the module of a state folder with a profile (a preset name or a TOML file path),
    // laying the hardware state out anew when the file is missing or was made for another
    // profile. Null on failure, with a message naming the file, the line and the key.
    static std::unique_ptr<Board> Open(const std::string& stateDir, const std::string& profileSelection,
                                       std::string& error);
    // The same with a profile already loaded.
    static std::unique_ptr<Board> Open(const std::string& stateDir, Profile profile, std::string& error);
    // Power cycle: the hardware state goes; the registry, module files and device contents stay.
    static bool PowerCycle(const std::string& stateDir, std::string& error);

    virtual ~Board() = default;

    virtual const Profile& profile() const = 0;
    virtual const std::string& stateDir() const = 0;
    // Empty, or one line saying that the hardware state found by Open was damaged and has been
    // laid out anew (for the platform to report once).
    virtual const std::string& stateReport() const = 0;

    // Physical address space. Width is 8, 16 or 32 bits. An address no device answers reads
    // as 0 and is reported to the unmapped-access sink.
    virtual std::uint32_t Read(std::uint64_t physical, unsigned widthBits) = 0;
    virtual void Write(std::uint64_t physical, std::uint32_t value, unsigned widthBits) = 0;
    // True when every byte of the range belongs to a register device or RAM.
    virtual bool Covers(std::uint64_t physical, std::uint64_t size) const = 0;
    using UnmappedAccessSink = std::function<void(std::uint64_t physical, unsigned widthBits, bool write)>;
    virtual void SetUnmappedAccessSink(UnmappedAccessSink sink) = 0;

    // Physically contiguous simulated RAM, whole pages, at a multiple of `alignment` (a power of
    // two; 0 or less than a page means a page); 0 when none is left.
    virtual std::uint64_t AllocRam(std::uint64_t size, std::uint64_t alignment) = 0;
    virtual bool FreeRam(std::uint64_t physical) = 0;
    // Where simulated RAM lives, for a platform that maps it into a process as real memory
    // (MAP_SHARED, so every process sees the same bytes): the hardware state file and the offset
    // of `physical` in it. False unless [physical, physical + size) is wholly RAM. A power cycle
    // replaces the file; a mapping made before keeps the old contents.
    virtual bool RamBacking(std::uint64_t physical, std::uint64_t size, std::string& file,
                            std::uint64_t& fileOffset) const = 0;

    // Board-wide objects of the platform that outlive a process (system interrupt ids, active
    // bus drivers) live in this zero-initialised region of the hardware state. Touch it only
    // while holding the board lock, and ask for it again after taking the lock: a power cycle
    // moves it.
    virtual std::span<std::byte> PlatformRegion() = 0;

    // Interrupts (device models use sim/interrupt_line.h): a device raises its IRQ line, from
    // module time atNs on (0: now), and the board tells the sink the platform installed. Lines
    // are level-sensitive and stay raised until lowered; their levels live in the hardware
    // state. Each call takes the board lock; the sink runs with it held (it may look at the
    // state, and must not sleep).
    using InterruptSink = std::function<void(std::uint32_t irq, std::uint64_t atNs)>;
    virtual void SetInterruptSink(InterruptSink sink) = 0;
    virtual void RaiseInterrupt(std::uint32_t irq, std::uint64_t atNs) = 0;
    virtual void LowerInterrupt(std::uint32_t irq) = 0;
    // The module time from which the line is raised (it may lie ahead), or nothing when low.
    virtual std::optional<std::uint64_t> InterruptRaisedAt(std::uint32_t irq) = 0;

    // What the hardware does wrong that a developer should hear of (two drivers fighting over a
    // line): one line of text to the sink the platform installed, if any.
    using NoticeSink = std::function<void(const std::string& text)>;
    virtual void SetNoticeSink(NoticeSink sink) = 0;
    virtual void Notice(const std::string& text) = 0;

    // For tools and tests: the blocks of the hardware state with the labels of their owners
    // ("I2C bus I2C1", "RAM", ...), in the order of the file, and the register regions of the
    // physical address space by base.
    struct StateLayoutBlock {
        std::string owner;
        StateBlock block;
    };
    virtual std::vector<StateLayoutBlock> StateLayout() const = 0;
    struct RegisterRegion {
        std::string name;
        std::uint64_t base;
        std::uint64_t size;
    };
    virtual std::vector<RegisterRegion> RegisterRegions() const = 0;

    // A component of the board by the name it was added under ("I2C1", ...), or null
    // (sim/component.h).
    virtual Component* Find(std::string_view name) const = 0;
    template <typename T>
    T* Find(std::string_view name) const {
        return dynamic_cast<T*>(Find(name));
    }

    // The board's lock (re-entrant within a thread; never sleep while holding it). A process
    // that dies holding it hands it to the next one, which goes on with the state as it is.
    class Lock {
    public:
        explicit Lock(Board& board) : board_(board) { board_.LockState(); }
        ~Lock() { board_.UnlockState(); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        Board& board_;
    };

    // Nanoseconds of the module's one monotonic clock (shared by every process). A register
    // access happens at one time: every reading during it gives the time of the first.
    static std::uint64_t NowNs();
    // A time no later than NowNs would give now, for nothing: the latest this thread read (0
    // before its first reading). A time up to it has been reached.
    static std::uint64_t NowLowerBoundNs();

protected:
    virtual void LockState() = 0;
    virtual void UnlockState() = 0;
};

}  // namespace sim
