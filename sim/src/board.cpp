// The simulated module: assembly from the profile, the shared hardware state, the physical
// address space.
#include "sim/board.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

#include "component_registry.h"
#include "memory_device.h"
#include "ram_pool.h"
#include "sim/component.h"
#include "sim/interrupt_line.h"
#include "layout_files.h"
#include "state_file.h"

namespace sim {
namespace {

// Set while this thread powers a new state file on: the lock is implied (nobody else sees the
// file yet), so components that take Board::Lock in PowerOn do not wait for themselves.
thread_local const Board* tPoweringOn = nullptr;

// The module time of the register access this thread is making: one access happens at one
// time, which the first model to look at the clock reads and the others share (0: not read yet).
// And the latest time this thread read, which the clock cannot be behind.
struct AccessTime {
    bool inAccess = false;
    std::uint64_t ns = 0;
    std::uint64_t latestNs = 0;
};
thread_local AccessTime tAccessTime;

// Marks a register access for its length; in a nested one the outer access's time stands.
class RegisterAccessTime {
public:
    RegisterAccessTime() : outer_(!tAccessTime.inAccess) {
        if (outer_) {
            tAccessTime.inAccess = true;
            tAccessTime.ns = 0;
        }
    }
    ~RegisterAccessTime() {
        if (outer_) tAccessTime.inAccess = false;
    }
    RegisterAccessTime(const RegisterAccessTime&) = delete;
    RegisterAccessTime& operator=(const RegisterAccessTime&) = delete;

private:
    bool outer_;
};

std::uint64_t MonotonicClockNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t ns =
        static_cast<std::uint64_t>(now.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(now.tv_nsec);
    tAccessTime.latestNs = ns;
    return ns;
}

// The exit code of a process that gave up waiting for the module.
constexpr int kModuleHeldExitCode = 2;

[[noreturn]] void GiveUpOnTheModule(std::uint32_t holderPid);

// Per IRQ line the module time from which it is raised; 0 while it is low.
struct IrqLineLevels {
    // Indexed by IRQ number. Entry 0 stays unused, since the methods below turn IRQ 0 away.
    std::uint64_t raisedAtNs[kIrqLineCount];
};

std::string Hex(std::uint64_t value) {
    std::ostringstream out;
    out << "0x" << std::uppercase << std::hex << value;
    return out.str();
}

// One FNV-1a round per byte: xor the byte in, then multiply by the 64-bit FNV prime. It carries on
// from the hash passed in, so calls can be chained and their order changes the result.
std::uint64_t MixHash(std::uint64_t hash, std::string_view bytes) {
    for (unsigned char c : bytes) hash = (hash ^ c) * 0x100000001b3ull;
    return hash;
}
std::uint64_t MixHash(std::uint64_t hash, std::uint64_t value) {
    return MixHash(hash, std::string_view(reinterpret_cast<const char*>(&value), sizeof value));
}

// Every component of the path in turn; an existing folder (the usual case) costs one stat. No
// string streams: their first use sets up the C++ locale, a noticeable part of a short run.
bool MakeFolder(const std::string& path, std::string& error) {
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) return true;
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string partial = path.substr(0, end);
        if (!partial.empty() && partial != "/" && ::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
            error = path + ": cannot create the state folder: " + std::strerror(errno);
            return false;
        }
        if (end == std::string::npos) return true;
    }
}

// Memory given to the board by the profile: the simulated RAM and the configuration block.
class MemoryComponent final : public Component {
public:
    MemoryComponent(const HardwareState& state, StateBlock block, std::vector<std::uint8_t> powerOnContents)
        : state_(state), block_(block), device_(state, block), contents_(std::move(powerOnContents)) {}
    void PowerOn() override {
        if (contents_.empty()) return;  // zero-filled already
        std::memcpy(state_.Bytes(block_).data(), contents_.data(),
                    std::min<std::size_t>(contents_.size(), block_.size));
    }
    RegisterDevice& device() { return device_; }
    StateBlock block() const { return block_; }

private:
    const HardwareState& state_;
    // An offset and a size rather than a pointer, so it stays valid when the state moves to
    // another mapping.
    StateBlock block_;
    MemoryDevice device_;
    std::vector<std::uint8_t> contents_;
};

class BoardImpl final : public Board, private BoardAssembly {
public:
    BoardImpl(Profile profile, std::string stateDir)
        : profile_(std::move(profile)), stateDir_(std::move(stateDir)),
          statePath_(stateDir_ + "/" + kHardwareStateFile) {}

    bool Build(std::string& error);

    // Board
    const Profile& profile() const override { return profile_; }
    const std::string& stateDir() const override { return stateDir_; }
    const std::string& stateReport() const override { return stateReport_; }
    std::uint32_t Read(std::uint64_t physical, unsigned widthBits) override;
    void Write(std::uint64_t physical, std::uint32_t value, unsigned widthBits) override;
    bool Covers(std::uint64_t physical, std::uint64_t size) const override;
    void SetUnmappedAccessSink(UnmappedAccessSink sink) override { unmappedSink_ = std::move(sink); }
    std::uint64_t AllocRam(std::uint64_t size, std::uint64_t alignment) override;
    bool FreeRam(std::uint64_t physical) override;
    bool RamBacking(std::uint64_t physical, std::uint64_t size, std::string& file,
                    std::uint64_t& fileOffset) const override;
    std::span<std::byte> PlatformRegion() override { return state_.Bytes(platformRegion_); }
    void SetInterruptSink(InterruptSink sink) override { interruptSink_ = std::move(sink); }
    void RaiseInterrupt(std::uint32_t irq, std::uint64_t atNs) override;
    void LowerInterrupt(std::uint32_t irq) override;
    std::optional<std::uint64_t> InterruptRaisedAt(std::uint32_t irq) override;
    void SetNoticeSink(NoticeSink sink) override { noticeSink_ = std::move(sink); }
    void Notice(const std::string& text) override {
        if (noticeSink_) noticeSink_(text);
    }
    Component* Find(std::string_view name) const override;
    std::vector<StateLayoutBlock> StateLayout() const override { return layout_; }
    std::vector<RegisterRegion> RegisterRegions() const override {
        std::vector<RegisterRegion> regions;
        for (const Region& r : regions_) regions.push_back({r.name, r.base, r.end - r.base});
        return regions;
    }

protected:
    void LockState() override;
    void UnlockState() override;

private:
    struct Region {
        std::uint64_t base;
        std::uint64_t end;  // one past the last byte
        RegisterDevice* device;
        std::string name;
        std::size_t order;  // of attaching
    };

    // BoardAssembly
    Board& board() override { return *this; }
    HardwareState& state() override { return state_; }
    StateBlock Reserve(std::string_view owner, std::size_t size, std::size_t alignment) override;
    void Attach(std::string_view name, std::uint64_t base, std::uint64_t size, RegisterDevice& device) override;
    void Add(std::string name, std::unique_ptr<Component> component) override;
    Component* Find(std::string_view name) override { return std::as_const(*this).Find(name); }
    void Fail(std::string message) override {
        // Keeps the first message only, since later failures may merely follow from it. Assembly
        // goes on after a failure, and Build checks for one at the end.
        if (failure_.empty()) failure_ = std::move(message);
    }

    void SortRegions();
    void AddMemory(std::string name, std::uint64_t base, std::uint64_t size, std::vector<std::uint8_t> contents);
    const Region* RegionAt(std::uint64_t physical, unsigned bytes) const;
    void Unmapped(std::uint64_t physical, unsigned widthBits, bool write) {
        if (unmappedSink_) unmappedSink_(physical, widthBits, write);
    }
    void PowerOnAll(std::byte* base);
    std::string UnusableState();
    std::string DamagedPart();
    RamAllocationTable& RamTable();
    void FollowPowerCycle(StateMapping* seen, bool lockLost);

    Profile profile_;
    std::string stateDir_;
    std::string statePath_;

    // Declared before the components, which refer to the state: destroyed after them.
    std::vector<std::unique_ptr<StateMapping>> mappings_;  // earlier ones stay mapped (see LockState)
    // Stored with release and loaded with acquire, so a thread that sees a new mapping also sees
    // the state rebased to it.
    std::atomic<StateMapping*> current_{nullptr};
    // Lets one thread of this process at a time move to a new file.
    std::mutex remapMutex_;
    // Set once no new file could be made. LockState then accepts a file marked as powered off,
    // where it would otherwise retry forever.
    bool ignorePowerOff_ = false;
    HardwareState state_;

    std::uint64_t layoutEnd_ = (sizeof(StateHeader) + 63) / 64 * 64;
    std::uint64_t layoutHash_ = 0;
    StateBlock platformRegion_;
    StateRef<IrqLineLevels> irqLines_;
    StateRef<RamAllocationTable> ramTable_;
    MemoryComponent* ram_ = nullptr;
    std::vector<Region> regions_;                             // sorted by base, never overlapping, once assembled
    mutable std::atomic<const Region*> lastRegion_{nullptr};  // of RegionAt, once assembled
    std::vector<StateLayoutBlock> layout_;
    std::vector<std::pair<std::string, std::unique_ptr<Component>>> components_;  // in the order of adding
    std::map<std::string, Component*, std::less<>> componentsByName_;
    std::string failure_;
    std::string stateReport_;

    NoticeSink noticeSink_;
    UnmappedAccessSink unmappedSink_;
    InterruptSink interruptSink_;
};

StateBlock BoardImpl::Reserve(std::string_view owner, std::size_t size, std::size_t alignment) {
    if (alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment > 4096) {
        Fail(profile_.sourcePath + ": " + std::string(owner) + ": state alignment " + std::to_string(alignment) +
             " is not allowed");
        alignment = 1;
    }
    layoutEnd_ = (layoutEnd_ + alignment - 1) / alignment * alignment;
    const StateBlock block{layoutEnd_, size};
    layoutEnd_ += size;
    layoutHash_ = MixHash(MixHash(MixHash(layoutHash_, owner), block.offset), block.size);
    layout_.push_back({std::string(owner), block});
    return block;
}

void BoardImpl::Attach(std::string_view name, std::uint64_t base, std::uint64_t size, RegisterDevice& device) {
    const std::uint64_t end = base + size;
    if (size == 0 || end < base) {
        Fail(profile_.sourcePath + ": " + std::string(name) + ": empty or wrapping register range at " + Hex(base));
        return;
    }
    // Sorted once the board is assembled (SortRegions): a profile may have many devices.
    regions_.push_back(Region{base, end, &device, std::string(name), regions_.size()});
}

// Sorts the regions by base and refuses overlaps, naming the later of two regions first.
void BoardImpl::SortRegions() {
    std::sort(regions_.begin(), regions_.end(), [](const Region& a, const Region& b) { return a.base < b.base; });
    for (std::size_t i = 1; i < regions_.size(); ++i) {
        const Region& lower = regions_[i - 1];
        const Region& upper = regions_[i];
        if (upper.base >= lower.end) continue;
        const Region& later = lower.order > upper.order ? lower : upper;
        const Region& earlier = lower.order > upper.order ? upper : lower;
        Fail(profile_.sourcePath + ": " + later.name + " at " + Hex(later.base) + " overlaps " + earlier.name + " at " +
             Hex(earlier.base));
        return;
    }
}

void BoardImpl::Add(std::string name, std::unique_ptr<Component> component) {
    if (!componentsByName_.emplace(name, component.get()).second) {
        Fail(profile_.sourcePath + ": two parts of the board are named " + name);
        return;
    }
    components_.emplace_back(std::move(name), std::move(component));
}

Component* BoardImpl::Find(std::string_view name) const {
    const auto found = componentsByName_.find(name);
    return found == componentsByName_.end() ? nullptr : found->second;
}

void BoardImpl::AddMemory(std::string name, std::uint64_t base, std::uint64_t size,
                          std::vector<std::uint8_t> contents) {
    auto memory = std::make_unique<MemoryComponent>(state_, Reserve(name, size, 4096), std::move(contents));
    Attach(name, base, size, memory->device());
    if (name == "RAM") ram_ = memory.get();
    Add(std::move(name), std::move(memory));
}

bool BoardImpl::Build(std::string& error) {
    // Made first: components keep files in it (the EEPROMs' contents).
    if (!MakeFolder(stateDir_, error)) return false;
    platformRegion_ = Reserve("platform", kPlatformRegionBytes, 64);
    irqLines_ = BoardAssembly::Reserve<IrqLineLevels>("IRQ lines");
    ramTable_ = BoardAssembly::Reserve<RamAllocationTable>("RAM allocations");
    AddMemory("RAM", profile_.ram.base, profile_.ram.sizeBytes, {});
    if (!profile_.configBlock.empty()) {
        // A whole page, so that page-sized views of it work; the rest reads as zero.
        AddMemory("configuration block", kConfigBlockPhysical, 4096, profile_.configBlock);
    }
    for (const auto& installer : InstallersInOrder()) installer.installer(*this);
    SortRegions();
    if (!failure_.empty()) {
        error = failure_;
        return false;
    }

    const std::uint64_t totalSize = (layoutEnd_ + 4095) / 4096 * 4096;
    auto mapping = StateMapping::OpenOrCreate(
        statePath_, MixHash(profile_.hash, layoutHash_), totalSize, [this](std::byte* base) { PowerOnAll(base); },
        error);
    if (!mapping) return false;
    state_.Rebase(mapping->base());
    current_.store(mapping.get(), std::memory_order_release);
    mappings_.push_back(std::move(mapping));
    // A file that was there may have been damaged (a disk error, a stray write), or made on a
    // clock this process does not have: one that holds values the models cannot use is laid
    // out anew, as at power-up. Device contents stay.
    if (const std::string why = UnusableState(); !why.empty()) {
        stateReport_ = statePath_ + ": " + why + "; laid out anew";
        FollowPowerCycle(current_.load(std::memory_order_acquire), true);
    }
    return true;
}

std::string BoardImpl::UnusableState() {
    Lock lock(*this);
    // Bus times, timers and clocks are module times: those of another boot or another time
    // namespace, or ahead of the clock, would make waits that never end.
    const StateHeader& header = current_.load(std::memory_order_acquire)->header();
    if (!(header.clock == CurrentStateClock()) || header.laidOutNs > NowNs())
        return "the hardware state was made on another clock (before a reboot, or in another time namespace)";
    if (const std::string part = DamagedPart(); !part.empty()) return "the hardware state of " + part + " was damaged";
    return {};
}

std::string BoardImpl::DamagedPart() {
    if (!RamTableSound(state_.At(ramTable_), profile_.ram.sizeBytes)) return "the RAM allocations";
    for (auto& [name, component] : components_) {
        if (!component->StateSound()) return name;
    }
    return {};
}

// The allocation table, emptied when it is not one the allocator made (it indexes its entries).
RamAllocationTable& BoardImpl::RamTable() {
    RamAllocationTable& table = state_.At(ramTable_);
    if (!RamTableSound(table, profile_.ram.sizeBytes)) table = RamAllocationTable{};
    return table;
}

// Rebases first, because the components write their power-on values through state_. While
// tPoweringOn is set, LockState and UnlockState return at once on this thread.
void BoardImpl::PowerOnAll(std::byte* base) {
    state_.Rebase(base);
    tPoweringOn = this;
    for (auto& [name, component] : components_) component->PowerOn();
    tPoweringOn = nullptr;
}

// The lock lives in the file, and the file goes with a power cycle: a thread that finds the
// file it locked powered off moves the process to the new file. Old mappings stay mapped for
// the life of the board, since other threads may still be waiting on their locks.
void BoardImpl::LockState() {
    if (tPoweringOn == this) return;
    for (;;) {
        StateMapping* mapping = current_.load(std::memory_order_acquire);
        const LockOutcome outcome = mapping->Lock();
        if (outcome.kind == LockOutcome::Kind::HeldByOther) GiveUpOnTheModule(outcome.holderPid);
        if (outcome.kind == LockOutcome::Kind::Lost) {
            FollowPowerCycle(mapping, true);
            continue;
        }
        if (outcome.holderPid != 0)
            Notice(statePath_ + ": the board lock named thread " + std::to_string(outcome.holderPid) +
                   ", which does not hold it (a reused id, or damage); taken over");
        const bool poweredOff =
            std::atomic_ref<std::uint32_t>(mapping->header().poweredOff).load() != 0 && !ignorePowerOff_;
        if (!poweredOff && mapping == current_.load(std::memory_order_acquire)) return;
        if (poweredOff) FollowPowerCycle(mapping, false);
        mapping->Unlock();
    }
}

// A live process keeps the module: it is never taken from it (it may be stopped in a debugger,
// halfway through a change). This process cannot go on without the module, so it stops.
[[noreturn]] void GiveUpOnTheModule(std::uint32_t holderPid) {
    std::fprintf(stderr, "%s: process %u holds the module (waited %d s); giving up\n", program_invocation_short_name,
                 holderPid, kLockWaitLimitMs / 1000);
    std::fflush(stderr);
    std::_Exit(kModuleHeldExitCode);
}

void BoardImpl::UnlockState() {
    if (tPoweringOn == this) return;
    // While a thread holds the current file's lock nobody can switch files, so this is the
    // mapping that was locked.
    current_.load(std::memory_order_acquire)->Unlock();
}

void BoardImpl::FollowPowerCycle(StateMapping* seen, bool lockLost) {
    std::lock_guard<std::mutex> guard(remapMutex_);
    if (current_.load(std::memory_order_acquire) != seen) return;  // another thread did it
    std::string error;
    if (lockLost) StateMapping::PowerCycle(statePath_, error);  // a lock beyond repair: start afresh
    std::byte* oldBase = seen->base();
    auto mapping = StateMapping::OpenOrCreate(
        statePath_, seen->header().profileHash, seen->header().totalSize, [this](std::byte* base) { PowerOnAll(base); },
        error);
    if (!mapping) {
        // No new file can be made (disk full?): stay on the old state rather than stop.
        state_.Rebase(oldBase);
        ignorePowerOff_ = true;
        return;
    }
    state_.Rebase(mapping->base());
    current_.store(mapping.get(), std::memory_order_release);
    mappings_.push_back(std::move(mapping));
}

const BoardImpl::Region* BoardImpl::RegionAt(std::uint64_t physical, unsigned bytes) const {
    const auto holds = [&](const Region& region) {
        return physical >= region.base && physical + bytes <= region.end && physical + bytes > physical;
    };
    // Register traffic goes to one block at a time: the region found last is looked at first.
    if (const Region* last = lastRegion_.load(std::memory_order_relaxed); last && holds(*last)) return last;
    const auto next = std::upper_bound(regions_.begin(), regions_.end(), physical,
                                       [](std::uint64_t address, const Region& r) { return address < r.base; });
    if (next == regions_.begin() || !holds(*std::prev(next))) return nullptr;
    const Region* found = &*std::prev(next);
    lastRegion_.store(found, std::memory_order_relaxed);
    return found;
}

bool ValidWidth(unsigned widthBits) { return widthBits == 8 || widthBits == 16 || widthBits == 32; }

std::uint32_t BoardImpl::Read(std::uint64_t physical, unsigned widthBits) {
    if (ValidWidth(widthBits)) {
        if (const Region* region = RegionAt(physical, widthBits / 8)) {
            Lock lock(*this);
            RegisterAccessTime at;
            return region->device->Read(physical - region->base, widthBits);
        }
    }
    Unmapped(physical, widthBits, false);
    return 0;
}

void BoardImpl::Write(std::uint64_t physical, std::uint32_t value, unsigned widthBits) {
    if (ValidWidth(widthBits)) {
        if (const Region* region = RegionAt(physical, widthBits / 8)) {
            Lock lock(*this);
            RegisterAccessTime at;
            region->device->Write(physical - region->base, value, widthBits);
            return;
        }
    }
    Unmapped(physical, widthBits, true);
}

// Walks from region to region, so a range may span several that adjoin, but a single gap fails it.
// An empty range counts as covered.
bool BoardImpl::Covers(std::uint64_t physical, std::uint64_t size) const {
    const std::uint64_t end = physical + size;
    if (end < physical) return false;
    for (std::uint64_t cursor = physical; cursor < end;) {
        const Region* region = RegionAt(cursor, 1);
        if (!region) return false;
        cursor = region->end;
    }
    return true;
}

std::uint64_t BoardImpl::AllocRam(std::uint64_t size, std::uint64_t alignment) {
    Lock lock(*this);
    const auto offset = RamAllocate(RamTable(), profile_.ram.base, profile_.ram.sizeBytes, size, alignment);
    return offset ? profile_.ram.base + *offset : 0;
}

bool BoardImpl::FreeRam(std::uint64_t physical) {
    if (physical < profile_.ram.base) return false;
    Lock lock(*this);
    return RamRelease(RamTable(), physical - profile_.ram.base);
}

bool BoardImpl::RamBacking(std::uint64_t physical, std::uint64_t size, std::string& file,
                           std::uint64_t& fileOffset) const {
    const std::uint64_t base = profile_.ram.base;
    if (physical < base || size > profile_.ram.sizeBytes || physical - base > profile_.ram.sizeBytes - size)
        return false;
    file = statePath_;
    fileOffset = ram_->block().offset + (physical - base);
    return true;
}

// Keeps the earliest time. If a line is raised from 500, a call with 700 changes nothing, while
// one with 300 moves the time and calls the sink again. The sink runs with the board lock held.
void BoardImpl::RaiseInterrupt(std::uint32_t irq, std::uint64_t atNs) {
    if (irq == 0 || irq >= kIrqLineCount) return;
    Lock lock(*this);
    // A time of 0 means now. It has to be replaced, because a stored 0 would mean that the line is
    // low.
    if (atNs == 0) atNs = NowNs();
    std::uint64_t& raisedAt = state_.At(irqLines_).raisedAtNs[irq];
    if (raisedAt != 0 && raisedAt <= atNs) return;  // raised already, from that time or earlier
    raisedAt = atNs;
    if (interruptSink_) interruptSink_(irq, atNs);
}

// Clears the time without telling the sink; whoever needs the level asks InterruptRaisedAt.
void BoardImpl::LowerInterrupt(std::uint32_t irq) {
    if (irq == 0 || irq >= kIrqLineCount) return;
    Lock lock(*this);
    state_.At(irqLines_).raisedAtNs[irq] = 0;
}

std::optional<std::uint64_t> BoardImpl::InterruptRaisedAt(std::uint32_t irq) {
    if (irq == 0 || irq >= kIrqLineCount) return std::nullopt;
    Lock lock(*this);
    const std::uint64_t raisedAt = state_.At(irqLines_).raisedAtNs[irq];
    if (raisedAt == 0) return std::nullopt;
    // The time is not compared with the clock, so it may still lie ahead if the line was raised
    // for a later moment.
    return raisedAt;
}

}  // namespace

std::unique_ptr<Board> Board::Open(const std::string& stateDir, const std::string& profileSelection,
                                   std::string& error) {
    auto profile = LoadProfile(profileSelection, error);
    if (!profile) return nullptr;
    return Open(stateDir, std::move(*profile), error);
}

std::unique_ptr<Board> Board::Open(const std::string& stateDir, Profile profile, std::string& error) {
    auto board = std::make_unique<BoardImpl>(std::move(profile), stateDir);
    if (!board->Build(error)) return nullptr;
    return board;
}

// Works on the file alone and needs no open board. Boards that have the file open notice at their
// next LockState.
bool Board::PowerCycle(const std::string& stateDir, std::string& error) {
    return StateMapping::PowerCycle(stateDir + "/" + kHardwareStateFile, error);
}

std::uint64_t Board::NowLowerBoundNs() { return tAccessTime.latestNs; }

std::uint64_t Board::NowNs() {
    AccessTime& access = tAccessTime;
    if (!access.inAccess) return MonotonicClockNs();
    if (access.ns == 0) access.ns = MonotonicClockNs();
    return access.ns;
}

}  // namespace sim
