// CSPDDK.DLL, the Vybrid clock and timer library. It touches the clock controller and the
// periodic timer only through the views its callers hand it, and says so in the debug output
// when it has none (or the view has gone since) instead of touching anything.
//
// Choices of this library: the delay runs on PIT channel 7, kept free-running from 0xFFFFFFFF
// (set up on first use, shared by every process of the module); a delay counts the timer's
// clocks between polls, so it returns after at least the time asked whatever else reads the
// timer. Long delays sleep through all but their last stretch.
#include <array>
#include <atomic>
#include <chrono>
#include <thread>

#include "ce/cspddk.h"
#include "ce/debug.h"
#include "ce/kernel.h"
#include "ce/outside_library.h"
#include "memory_map.h"
#include "sim/board.h"

namespace {

constexpr DWORD kRegisterBlockBytes = 0x1000;

// Clock controller: CCGR0-CCGR11 from offset 0x40, sixteen 2-bit gate fields each.
namespace ccm {
constexpr DWORD CCGR0 = 0x40;
constexpr DWORD kCcgrCount = 12;
constexpr DWORD kGatesPerCcgr = 16;
constexpr DWORD kGateCount = kCcgrCount * kGatesPerCcgr;
constexpr DWORD kFieldMask = 0x3;
}  // namespace ccm

// Periodic timer: the module control register and the delay's channel.
namespace pit {
constexpr DWORD MCR = 0x000;
constexpr DWORD MCR_MDIS = 1u << 1;
constexpr DWORD kDelayChannel = 7;
constexpr DWORD LDVAL = 0x100 + 0x10 * kDelayChannel;
constexpr DWORD CVAL = LDVAL + 0x4;
constexpr DWORD TCTRL = LDVAL + 0x8;
constexpr DWORD TCTRL_TEN = 1u << 0;
constexpr DWORD kClocksPerUs = 66;  // the bus clock, 66 MHz
static_assert(TCTRL < kRegisterBlockBytes);
}  // namespace pit

// Delays longer than this sleep first and poll the timer for the rest.
constexpr DWORD kSpinOnlyUs = 500;

std::atomic<volatile void*> ccmView{nullptr};
std::atomic<volatile void*> pitView{nullptr};

// The view when it is still a mapped view of a whole register block; null (with a debug
// line) otherwise.
volatile BYTE* UsableView(const std::atomic<volatile void*>& stored, cemem::ViewSpan& known, const WCHAR* entry,
                          const WCHAR* setter) {
    auto* view = static_cast<volatile BYTE*>(stored.load(std::memory_order_relaxed));
    if (!view) {
        NKDbgPrintfW(u"CSPDDK: %s: no register view (%s was not called)\r\n", entry, setter);
        return nullptr;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(view);
    if (known.generation == cemem::ViewGeneration() && address >= known.begin &&
        address + kRegisterBlockBytes <= known.end) {
        return view;
    }
    if (!cemem::FindView(address, kRegisterBlockBytes, known)) {
        NKDbgPrintfW(u"CSPDDK: %s: the register view handed to %s is no longer mapped\r\n", entry, setter);
        return nullptr;
    }
    return view;
}

volatile BYTE* ClockRegisters(const WCHAR* entry) {
    thread_local cemem::ViewSpan known;
    return UsableView(ccmView, known, entry, u"ClockSetRegsAddress");
}
volatile BYTE* TimerRegisters(const WCHAR* entry) {
    thread_local cemem::ViewSpan known;
    return UsableView(pitView, known, entry, u"PITSetRegsAddress");
}

volatile ULONG* Word(volatile BYTE* view, DWORD offset) { return reinterpret_cast<volatile ULONG*>(view + offset); }

BOOL ClockSetRegsAddress(volatile void* view) {
    if (!view) return FALSE;
    ccmView.store(view, std::memory_order_relaxed);
    return TRUE;
}

BOOL PITSetRegsAddress(volatile void* view) {
    if (!view) return FALSE;
    pitView.store(view, std::memory_order_relaxed);
    return TRUE;
}

BOOL EnableClock(DWORD gate, BYTE mode) {
    if (gate >= ccm::kGateCount || mode > ccm::kFieldMask) {
        NKDbgPrintfW(u"CSPDDK: EnableClock: no gate %u or mode %u\r\n", gate, static_cast<DWORD>(mode));
        return FALSE;
    }
    volatile BYTE* view = ClockRegisters(u"EnableClock");
    if (!view) return FALSE;
    volatile ULONG* ccgr = Word(view, ccm::CCGR0 + 4 * (gate / ccm::kGatesPerCcgr));
    const DWORD shift = 2 * (gate % ccm::kGatesPerCcgr);
    const ULONG value = (READ_REGISTER_ULONG(ccgr) & ~(ccm::kFieldMask << shift)) | (ULONG{mode} << shift);
    WRITE_REGISTER_ULONG(ccgr, value);
    return TRUE;
}

DWORD GetClockState(DWORD gate) {
    if (gate >= ccm::kGateCount) return 0xFFFFFFFF;
    volatile BYTE* view = ClockRegisters(u"GetClockState");
    if (!view) return 0xFFFFFFFF;
    const ULONG ccgr = READ_REGISTER_ULONG(Word(view, ccm::CCGR0 + 4 * (gate / ccm::kGatesPerCcgr)));
    return ccgr >> (2 * (gate % ccm::kGatesPerCcgr)) & ccm::kFieldMask;
}

// Starts the delay channel unless it runs already (another caller or process set it up).
void KeepDelayChannelRunning(volatile BYTE* view) {
    if (READ_REGISTER_ULONG(Word(view, pit::MCR)) & pit::MCR_MDIS) WRITE_REGISTER_ULONG(Word(view, pit::MCR), 0);
    if (READ_REGISTER_ULONG(Word(view, pit::TCTRL)) & pit::TCTRL_TEN) return;
    WRITE_REGISTER_ULONG(Word(view, pit::LDVAL), 0xFFFFFFFF);
    WRITE_REGISTER_ULONG(Word(view, pit::TCTRL), pit::TCTRL_TEN);
}

void DelayuS(DWORD microseconds) {
    volatile BYTE* view = TimerRegisters(u"DelayuS");
    if (!view || microseconds == 0) return;
    KeepDelayChannelRunning(view);
    volatile ULONG* count = Word(view, pit::CVAL);
    ULONG last = READ_REGISTER_ULONG(count);
    // The first clock seen may come right after the start, so one more than the time holds.
    const std::uint64_t wanted = std::uint64_t{microseconds} * pit::kClocksPerUs + 1;
    const std::uint64_t startNs = sim::Board::NowNs();
    if (microseconds > kSpinOnlyUs) std::this_thread::sleep_for(std::chrono::microseconds(microseconds - kSpinOnlyUs));
    for (std::uint64_t counted = 0;;) {
        // Taken before the read: a timer that counts has then seen at least this much time.
        const std::uint64_t pollNs = sim::Board::NowNs();
        const ULONG now = READ_REGISTER_ULONG(count);
        counted += static_cast<ULONG>(last - now);  // counts down, wrapping at 0
        last = now;
        if (counted >= wanted) return;
        // A timer that stopped (the module was disabled behind our back) must not hang us.
        if (pollNs - startNs > (std::uint64_t{microseconds} + 10'000) * 1000) {
            NKDbgPrintfW(u"CSPDDK: DelayuS: the timer does not count\r\n");
            return;
        }
    }
}

static_assert(std::is_same_v<decltype(&ClockSetRegsAddress), PFN_ClockSetRegsAddress>);
static_assert(std::is_same_v<decltype(&PITSetRegsAddress), PFN_PITSetRegsAddress>);
static_assert(std::is_same_v<decltype(&EnableClock), PFN_EnableClock>);
static_assert(std::is_same_v<decltype(&GetClockState), PFN_GetClockState>);
static_assert(std::is_same_v<decltype(&DelayuS), PFN_DelayuS>);

const std::array kCspddkExports{
    CeLibraryExport{u"EnableClock", CeExportEntry(EnableClock)},
    CeLibraryExport{u"GetClockState", CeExportEntry(GetClockState)},
    CeLibraryExport{u"ClockSetRegsAddress", CeExportEntry(ClockSetRegsAddress)},
    CeLibraryExport{u"PITSetRegsAddress", CeExportEntry(PITSetRegsAddress)},
    CeLibraryExport{u"DelayuS", CeExportEntry(DelayuS)},
};

}  // namespace

extern const CeOutsideLibrary kCspddkLibrary{u"CSPDDK.DLL", kCspddkExports};
