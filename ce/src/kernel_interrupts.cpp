// The kernel's interrupt service on the simulated module.
//
// A system interrupt id stands for an IRQ line of the board (ce/board_support.h). The process
// that calls InterruptInitialize binds the id to an event of its own; from then on, while the
// line is raised (from the module time the device named) the kernel signals the event once and
// holds the id until InterruptDone, after which a line still raised signals again.
//
// Devices raise lines in whatever process touches them, and events are local to a process, so
// the binding lives in the board's platform region, with the process that made it, and each
// process on a module whose devices raise interrupts runs one thread, from the opening of its
// board on, that delivers its interrupts. A raise in the binding process itself is delivered
// at once, in the raising thread; any other process wakes the owner's thread through a futex
// on a word of the shared state (futexes on a shared file mapping work across processes). The
// thread also sleeps until the module time of a raise that lies ahead. A process that ends
// takes its thread with it: its interrupts are dropped, and its ids can be bound and requested
// again.
#include "kernel_interrupts.h"

#include <linux/futex.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

#include "board_ioctl.h"
#include "ce/board_access.h"
#include "ce/board_support.h"
#include "ce/debug.h"
#include "ce/errors.h"
#include "ce/kernel.h"
#include "ce/kernel_object.h"
#include "ce/process.h"
#include "ce/processor.h"
#include "event_object.h"
#include "process_identity.h"

namespace {

constexpr unsigned kProcessSlots = 64;
constexpr std::uint64_t kNever = ~std::uint64_t{0};
// The longest the delivery thread sleeps: it then looks again (a power cycle moves its word).
constexpr std::uint64_t kLongestSleepNs = 100'000'000;

// ---- Board-wide part, in the platform region; touched only with the board lock held ----

struct ProcessSlot {
    std::uint32_t pid;
    std::uint32_t wake;  // futex word: bumped to wake the process's delivery thread
    std::uint64_t startTicks;
};
struct Binding {
    std::uint32_t ownerPid;
    std::uint32_t enabled;  // bound to the owner's event
    std::uint32_t held;     // signalled; nothing more until InterruptDone
    std::uint32_t reserved;
    std::uint64_t ownerStart;
};
struct InterruptTable {
    ProcessSlot processes[kProcessSlots];
    Binding bindings[kSysIntrCount];
};
static_assert(kPlatformRegionInterruptsOffset + sizeof(InterruptTable) <= sim::kPlatformRegionBytes);

InterruptTable* TableOf(sim::Board& board) {
    std::span<std::byte> region = board.PlatformRegion();
    if (region.size() < kPlatformRegionInterruptsOffset + sizeof(InterruptTable)) return nullptr;
    return reinterpret_cast<InterruptTable*>(region.data() + kPlatformRegionInterruptsOffset);
}

CeProcessIdentity OwnerOf(const Binding& binding) { return {binding.ownerPid, binding.ownerStart}; }

bool ValidId(DWORD sysIntr) { return sysIntr >= kSysIntrFirst && sysIntr < kSysIntrFirst + kSysIntrCount; }

ProcessSlot* SlotOf(InterruptTable& table, const CeProcessIdentity& process, bool create) {
    for (ProcessSlot& slot : table.processes) {
        if (slot.pid == process.pid && slot.startTicks == process.startTicks) return &slot;
    }
    if (!create) return nullptr;
    // An empty slot, else one whose process id no longer exists (no /proc read), else one of
    // a process that has ended.
    ProcessSlot* free = nullptr;
    for (ProcessSlot& slot : table.processes) {
        if (slot.pid == 0) free = &slot;
    }
    for (ProcessSlot& slot : table.processes) {
        if (!free && CeProcessIdGone(slot.pid)) free = &slot;
    }
    for (ProcessSlot& slot : table.processes) {
        if (!free && !CeProcessAlive({slot.pid, slot.startTicks})) free = &slot;
    }
    if (free) *free = ProcessSlot{process.pid, free->wake + 1, process.startTicks};
    return free;
}

void FutexWake(std::uint32_t* word) {
    std::atomic_ref<std::uint32_t>(*word).fetch_add(1, std::memory_order_release);
    ::syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

void WakeProcess(InterruptTable& table, const CeProcessIdentity& process) {
    if (ProcessSlot* slot = SlotOf(table, process, false)) FutexWake(&slot->wake);
}

// ---- This process: the events of its bindings and its delivery thread ----

struct Local {
    std::mutex mutex;  // taken after the board lock, never before it
    std::array<std::shared_ptr<CeKernelObject>, kSysIntrCount> events;

    std::mutex lifeMutex;  // starting and stopping the thread
    std::thread thread;
    pid_t threadProcess = 0;  // the process that started it: a forked child's copy runs nothing
    sim::Board* board = nullptr;
    std::atomic<bool> stop{false};
};

Local& local() {
    static auto* l = new Local;  // the thread may outlive static destruction
    return *l;
}

void SetLocalEvent(unsigned index, std::shared_ptr<CeKernelObject> event) {
    std::lock_guard lock(local().mutex);
    local().events[index] = std::move(event);
}

// Signals every binding of this process whose line is raised by now and not held; notes in
// `next` the earliest raise still ahead. Lets go of the events of bindings that went elsewhere.
void DeliverDue(sim::Board& board, InterruptTable& table, std::uint64_t& next) {
    bsp::PlatformState* ids = bsp::StateOf(board);
    if (!ids) return;
    const CeProcessIdentity me = CeThisProcess();
    const std::uint64_t now = sim::Board::NowNs();
    std::lock_guard lock(local().mutex);
    for (unsigned i = 0; i < kSysIntrCount; ++i) {
        Binding& binding = table.bindings[i];
        std::shared_ptr<CeKernelObject>& event = local().events[i];
        if (!binding.enabled || OwnerOf(binding) != me) {
            event.reset();
            continue;
        }
        if (binding.held || !ids->sysIntr[i].inUse || !event) continue;
        const auto raisedAt = board.InterruptRaisedAt(ids->sysIntr[i].irq);
        if (!raisedAt) continue;
        if (*raisedAt > now) {
            next = std::min(next, *raisedAt);
            continue;
        }
        binding.held = 1;
        CeSignalEvent(*event);
    }
}

void DeliveryThread(sim::Board* board) {
    ::prctl(PR_SET_TIMERSLACK, 1UL);  // wake at the module time asked for, not up to 50 us later
    Local& l = local();
    while (!l.stop.load(std::memory_order_acquire)) {
        std::uint32_t* word = nullptr;
        std::uint32_t seen = 0;
        std::uint64_t next = kNever;
        {
            sim::Board::Lock lock(*board);
            InterruptTable* table = TableOf(*board);
            if (!table) return;
            // Without a slot (every one taken by a running process) nobody can wake the thread:
            // it looks again after its longest sleep.
            if (ProcessSlot* slot = SlotOf(*table, CeThisProcess(), true)) {
                word = &slot->wake;
                seen = std::atomic_ref<std::uint32_t>(*word).load(std::memory_order_acquire);
                DeliverDue(*board, *table, next);
            }
        }
        if (!word) {
            std::this_thread::sleep_for(std::chrono::nanoseconds(kLongestSleepNs));
            continue;
        }
        const std::uint64_t now = sim::Board::NowNs();
        const std::uint64_t sleepNs =
            next == kNever ? kLongestSleepNs : std::min(next > now ? next - now : 0, kLongestSleepNs);
        if (sleepNs == 0) continue;
        timespec timeout{static_cast<time_t>(sleepNs / 1'000'000'000), static_cast<long>(sleepNs % 1'000'000'000)};
        ::syscall(SYS_futex, word, FUTEX_WAIT, seen, &timeout, nullptr, 0);
    }
}

// With lifeMutex held: whether this process runs the thread. A child forked from a process that
// ran it has the thread's record but not the thread, which it lets go of without waiting.
bool DeliveryThreadRuns(Local& l) {
    if (!l.thread.joinable()) return false;
    if (l.threadProcess == ::getpid()) return true;
    l.thread.detach();
    return false;
}

void EnsureDeliveryThread(sim::Board& board) {
    Local& l = local();
    std::lock_guard life(l.lifeMutex);
    if (DeliveryThreadRuns(l)) return;
    l.board = &board;
    l.stop.store(false, std::memory_order_release);
    (void)CeThisProcess();  // read here, holding no lock, not by the thread under the board lock
    l.thread = std::thread(DeliveryThread, &board);
    l.threadProcess = ::getpid();
}

// Whether a device of the module raises interrupts at all.
bool HasInterruptLines(const sim::Profile& profile) {
    if (!profile.interruptTestDevices.empty()) return true;
    return std::any_of(profile.i2c.begin(), profile.i2c.end(),
                       [](const sim::I2cControllerConfig& controller) { return controller.irq != 0; });
}

// With the board lock held: after a change to a binding, the owner looks at it again.
void Reconsider(sim::Board& board, InterruptTable& table, const Binding& binding) {
    const CeProcessIdentity owner = OwnerOf(binding);
    if (owner == CeThisProcess()) {
        std::uint64_t next = kNever;
        DeliverDue(board, table, next);
        if (next != kNever) WakeProcess(table, owner);  // to sleep until then
        return;
    }
    WakeProcess(table, owner);
}

bool KernelModeOnly() {
    if (CeIsPrivileged()) return true;
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

}  // namespace

void CeInterruptRaised(sim::Board& board, std::uint32_t irq, std::uint64_t atNs) {
    InterruptTable* table = TableOf(board);
    bsp::PlatformState* ids = bsp::StateOf(board);
    if (!table || !ids) return;
    for (unsigned i = 0; i < kSysIntrCount; ++i) {
        const Binding& binding = table->bindings[i];
        if (ids->sysIntr[i].inUse && ids->sysIntr[i].irq == irq && binding.enabled && !binding.held) {
            Reconsider(board, *table, binding);
        }
    }
    (void)atNs;  // the line's level in the board holds the time
}

void CeKernelInterruptsAttach(sim::Board& board) {
    // Started with the process rather than at its first InterruptInitialize, which a driver
    // makes holding its bus lock; the thread binds nothing until then.
    if (HasInterruptLines(board.profile())) EnsureDeliveryThread(board);
}

void CeKernelInterruptsDetach() {
    Local& l = local();
    std::lock_guard life(l.lifeMutex);
    if (DeliveryThreadRuns(l)) {
        l.stop.store(true, std::memory_order_release);
        {
            sim::Board::Lock lock(*l.board);
            if (InterruptTable* table = TableOf(*l.board)) WakeProcess(*table, CeThisProcess());
        }
        l.thread.join();
    }
    l.board = nullptr;
    std::lock_guard lock(l.mutex);
    for (auto& event : l.events) event.reset();
}

bool CeInterruptBoundToLiveProcess(sim::Board& board, DWORD sysIntr) {
    InterruptTable* table = TableOf(board);
    if (!table || !ValidId(sysIntr)) return false;
    const Binding& binding = table->bindings[sysIntr - kSysIntrFirst];
    return binding.enabled && CeProcessAlive(OwnerOf(binding));
}

void CeInterruptUnbind(sim::Board& board, DWORD sysIntr) {
    InterruptTable* table = TableOf(board);
    if (!table || !ValidId(sysIntr)) return;
    Binding& binding = table->bindings[sysIntr - kSysIntrFirst];
    const CeProcessIdentity owner = OwnerOf(binding);
    binding = Binding{};
    if (owner == CeThisProcess()) {
        SetLocalEvent(sysIntr - kSysIntrFirst, nullptr);
    } else if (owner.pid != 0) {
        WakeProcess(*table, owner);  // so that it lets its event go
    }
}

BOOL InterruptInitialize(DWORD sysIntr, HANDLE event, LPVOID, DWORD) {
    if (!KernelModeOnly()) return FALSE;
    std::shared_ptr<CeKernelObject> object = CeHandleLookup(event);
    if (!object || !CeIsEvent(*object) || !CeHandleOfKernelProcess(event)) return Fail(ERROR_INVALID_HANDLE);
    if (!ValidId(sysIntr)) return Fail(ERROR_INVALID_PARAMETER);
    sim::Board& board = CeBoard();
    EnsureDeliveryThread(board);
    sim::Board::Lock lock(board);
    InterruptTable* table = TableOf(board);
    bsp::PlatformState* ids = bsp::StateOf(board);
    if (!table || !ids || !ids->sysIntr[sysIntr - kSysIntrFirst].inUse) return Fail(ERROR_INVALID_PARAMETER);
    Binding& binding = table->bindings[sysIntr - kSysIntrFirst];
    if (binding.enabled && CeProcessAlive(OwnerOf(binding))) return Fail(ERROR_BUSY);  // disable it first
    const CeProcessIdentity me = CeThisProcess();
    if (!SlotOf(*table, me, true)) return Fail(ERROR_OUTOFMEMORY);
    SetLocalEvent(sysIntr - kSysIntrFirst, std::move(object));
    binding = Binding{me.pid, 1, 0, 0, me.startTicks};
    Reconsider(board, *table, binding);
    return TRUE;
}

void InterruptDone(DWORD sysIntr) {
    if (!KernelModeOnly() || !ValidId(sysIntr)) return;
    sim::Board& board = CeBoard();
    sim::Board::Lock lock(board);
    InterruptTable* table = TableOf(board);
    if (!table) return;
    Binding& binding = table->bindings[sysIntr - kSysIntrFirst];
    if (!binding.enabled) return;
    binding.held = 0;
    Reconsider(board, *table, binding);
}

void InterruptDisable(DWORD sysIntr) {
    if (!KernelModeOnly() || !ValidId(sysIntr)) return;
    sim::Board& board = CeBoard();
    sim::Board::Lock lock(board);
    CeInterruptUnbind(board, sysIntr);
}

// The module installs no interrupt chain handlers and no kernel libraries, so there is nothing
// to load, free or talk to: each call fails and says why.
HANDLE LoadIntChainHandler(const WCHAR* libraryName, const WCHAR* functionName, BYTE irq) {
    if (!KernelModeOnly()) return nullptr;
    NKDbgPrintfW(u"LoadIntChainHandler: no interrupt handler library %s (%s, IRQ %u) on this module\r\n",
                 libraryName ? libraryName : u"(null)", functionName ? functionName : u"(null)", irq);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

BOOL FreeIntChainHandler(HANDLE) {
    if (!KernelModeOnly()) return FALSE;
    return Fail(ERROR_INVALID_HANDLE);  // no handler was ever installed
}

BOOL KernelLibIoControl(HANDLE, DWORD, LPVOID, DWORD, LPVOID, DWORD, LPDWORD bytesReturned) {
    if (!KernelModeOnly()) return FALSE;
    if (bytesReturned) *bytesReturned = 0;
    return Fail(ERROR_INVALID_HANDLE);  // no kernel library is loaded
}
