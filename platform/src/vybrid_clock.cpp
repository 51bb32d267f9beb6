// Vybrid clock support over CSPDDK.DLL. The library's entry points live in one process-wide
// table that every create rebinds from the load it makes; all loads store the same addresses.
#include "vybrid_clock.h"

#include <atomic>
#include <cstdlib>

#include "ce/cspddk.h"
#include "kernel_map.h"
#include "windows.h"

namespace {

// Loads the clock library, maps two register blocks and forwards gate switches and microsecond
// delays to the library. Create looks up the functions, stores them in entryPoints, maps the views
// and hands their addresses over; the gate and delay calls hand them over again before they act. A
// clock object owns its library reference and its views until release, whereas the function
// addresses are shared by the process.
constexpr const WCHAR* kLibraryName = u"CSPDDK.DLL";

// Atomic, so a create on one thread does not race with a call on another. Relaxed order does not
// make the entries change together, so users load and check the one they need.
struct ClockEntryPoints {
    std::atomic<PFN_EnableClock> enableClock{nullptr};
    std::atomic<PFN_GetClockState> getClockState{nullptr};
    std::atomic<PFN_ClockSetRegsAddress> clockSetRegsAddress{nullptr};
    std::atomic<PFN_PITSetRegsAddress> pitSetRegsAddress{nullptr};
    std::atomic<PFN_DelayuS> delayUs{nullptr};
};
ClockEntryPoints entryPoints;

template <typename Function>
Function Bind(HMODULE library, const WCHAR* name) {
    return reinterpret_cast<Function>(GetProcAddressW(library, name));
}

// Tells the library where the blocks are; a block that could not be mapped stays untold.
void HandViews(const VybridClock& clock) {
    constexpr auto relaxed = std::memory_order_relaxed;
    if (auto set = entryPoints.clockSetRegsAddress.load(relaxed); set && clock.ccmView) set(clock.ccmView);
    if (auto set = entryPoints.pitSetRegsAddress.load(relaxed); set && clock.pitView) set(clock.pitView);
}

}  // namespace

VybridClock* VybridClkCreate() {
    // Zeroed memory leaves the library and both views null until they are set.
    auto* clock = static_cast<VybridClock*>(std::calloc(1, sizeof(VybridClock)));
    if (!clock) return nullptr;
    clock->ccmPhysical = kVybridCcmPhysical;
    clock->pitPhysical = kVybridPitPhysical;
    clock->library = LoadLibraryW(kLibraryName);
    if (!clock->library) {
        std::free(clock);
        return nullptr;
    }
    const auto enableClock = Bind<PFN_EnableClock>(clock->library, u"EnableClock");
    // The one optional function: the check below leaves it out, so null may be stored for it.
    const auto getClockState = Bind<PFN_GetClockState>(clock->library, u"GetClockState");
    const auto clockSetRegsAddress = Bind<PFN_ClockSetRegsAddress>(clock->library, u"ClockSetRegsAddress");
    const auto pitSetRegsAddress = Bind<PFN_PITSetRegsAddress>(clock->library, u"PITSetRegsAddress");
    const auto delayUs = Bind<PFN_DelayuS>(clock->library, u"DelayuS");
    // Without these the gate switch or the delay would silently do nothing.
    if (!enableClock || !clockSetRegsAddress || !pitSetRegsAddress || !delayUs) {
        FreeLibrary(clock->library);
        std::free(clock);
        return nullptr;
    }
    constexpr auto relaxed = std::memory_order_relaxed;
    entryPoints.enableClock.store(enableClock, relaxed);
    entryPoints.getClockState.store(getClockState, relaxed);
    entryPoints.clockSetRegsAddress.store(clockSetRegsAddress, relaxed);
    entryPoints.pitSetRegsAddress.store(pitSetRegsAddress, relaxed);
    entryPoints.delayUs.store(delayUs, relaxed);

    // A failed mapping does not fail the create: the view stays null and HandViews passes over it.
    clock->ccmView = MapRegisters(clock->ccmPhysical, kVybridClockViewBytes);
    clock->pitView = MapRegisters(clock->pitPhysical, kVybridClockViewBytes);
    // Has to follow the stores, because it reads the setters from entryPoints.
    HandViews(*clock);
    return clock;
}

BOOL VybridClkRelease(VybridClock* clock) {
    if (!clock) return FALSE;
    if (clock->library) {
        FreeLibrary(clock->library);
        clock->library = nullptr;
    }
    if (clock->ccmView) Unmap(clock->ccmView);
    if (clock->pitView) Unmap(clock->pitView);
    std::free(clock);
    return TRUE;
}

void VybridClkSetGate(VybridClock* clock, DWORD gate, BOOL on) {
    if (!clock) return;
    // Another clock may have handed its own views to the library in the meantime; this puts the
    // caller's back.
    HandViews(*clock);
    if (auto enable = entryPoints.enableClock.load(std::memory_order_relaxed))
        enable(gate, on ? kClockGateOn : kClockGateOff);
}

void VybridClkDelayUs(VybridClock* clock, DWORD microseconds) {
    constexpr auto relaxed = std::memory_order_relaxed;
    // Without a clock or a PIT view only the address is skipped; the delay is still requested.
    if (clock && clock->pitView) {
        if (auto set = entryPoints.pitSetRegsAddress.load(relaxed)) set(clock->pitView);
    }
    if (auto delay = entryPoints.delayUs.load(relaxed)) delay(microseconds);
}
