// Vybrid clock support over CSPDDK.DLL, on the simulated clock controller and timer. Register
// offsets are the reference manual's: CCGR0 at 0x40 of the CCM, two bits per gate.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "board_selection.h"
#include "ce/cspddk.h"
#include "ce/debug.h"
#include "kernel_map.h"
#include "state_dir_fixture.h"
#include "vybrid_clock.h"
#include "windows.h"

namespace {

// Exercises the clock record's create, gate, delay and release calls, then checks the registers
// from outside: gate bits are read back through a mapping the test makes itself, so a pass shows
// that the write reached the simulated controller. The fixture selects the board before each test
// body, and one test puts other selections on top to make creation fail. The last test bypasses
// the record and calls the DLL's exports directly, so there the caller must map the registers and
// hand the view over before switching a gate.
constexpr DWORD_PTR kCcgr0 = 0x4006B000 + 0x40;

class VybridClockTest : public ce_testing::FreshModuleTest {
protected:
    // The 2-bit field of a gate, read through a view of the test's own.
    static DWORD GateField(DWORD gate) {
        // Sixteen gates share one 4-byte register. Gate 70 is in register 4 (0x4006B050) at bits
        // 12-13; gate 167 is in register 10 (0x4006B068) at bits 14-15.
        void* view = MapRegisters(kCcgr0 + 4 * (gate / 16), 4);
        const DWORD value = RegisterRead(view, 32);
        Unmap(view);
        return value >> (2 * (gate % 16)) & 0x3;
    }
    // Microseconds of module time the delay took.
    static double DelayTakesUs(VybridClock* clock, DWORD microseconds) {
        const auto start = std::chrono::steady_clock::now();
        VybridClkDelayUs(clock, microseconds);
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    }
    BoardSelection board_{"vybrid"};
};

TEST_F(VybridClockTest, GateSwitchReachesTheClockController) {
    VybridClock* clock = VybridClkCreate();
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->ccmPhysical, 0x4006B000u);
    EXPECT_EQ(clock->pitPhysical, 0x40037000u);
    ASSERT_NE(clock->ccmView, nullptr);
    ASSERT_NE(clock->pitView, nullptr);

    for (DWORD gate : kVybridI2cClockGates) EXPECT_EQ(GateField(gate), 0u) << gate;
    VybridClkSetGate(clock, 70, TRUE);
    EXPECT_EQ(GateField(70), 0b11u);
    // Gate 71 is the next field of the same register, so this catches a write that spills over its
    // two bits.
    EXPECT_EQ(GateField(71), 0u);
    VybridClkSetGate(clock, 167, TRUE);
    EXPECT_EQ(GateField(167), 0b11u);
    VybridClkSetGate(clock, 70, FALSE);
    EXPECT_EQ(GateField(70), 0u);
    EXPECT_EQ(GateField(167), 0b11u);
    EXPECT_EQ(VybridClkRelease(clock), TRUE);
}

TEST_F(VybridClockTest, DelayLastsAtLeastTheTimeAsked) {
    VybridClock* clock = VybridClkCreate();
    ASSERT_NE(clock, nullptr);
    // Only a lower bound is checked, since the scheduler may stretch a delay by any amount.
    for (DWORD microseconds : {1u, 100u, 2000u}) EXPECT_GE(DelayTakesUs(clock, microseconds), microseconds);
    EXPECT_GE(DelayTakesUs(nullptr, 100), 100.0);  // the record is not needed
    VybridClkRelease(clock);
}

// Each record has its own views; whichever is released first, the other keeps working.
TEST_F(VybridClockTest, ReleasingOneRecordLeavesTheOtherWorking) {
    for (bool releaseNewer : {false, true}) {
        SCOPED_TRACE(releaseNewer ? "newer released" : "older released");
        VybridClock* older = VybridClkCreate();
        VybridClock* newer = VybridClkCreate();
        ASSERT_NE(older, nullptr);
        ASSERT_NE(newer, nullptr);
        EXPECT_NE(older->ccmView, newer->ccmView);
        VybridClock* kept = releaseNewer ? older : newer;
        EXPECT_EQ(VybridClkRelease(releaseNewer ? newer : older), TRUE);

        // Capture starts after the release, so only output from the kept record's calls counts.
        DebugCapture debug;
        VybridClkSetGate(kept, 71, TRUE);
        EXPECT_EQ(GateField(71), 0b11u);
        // Clears the gate again, or the second pass would find 0b11 left over from the first.
        VybridClkSetGate(kept, 71, FALSE);
        EXPECT_GE(DelayTakesUs(kept, 100), 100.0);
        EXPECT_TRUE(debug.Lines().empty()) << debug.Lines().front();
        VybridClkRelease(kept);
    }
}

TEST_F(VybridClockTest, NoRecordWithoutTheWholeLibrary) {
    {
        BoardSelection imx7("imx7");  // lists no CSPDDK.DLL
        EXPECT_EQ(VybridClkCreate(), nullptr);
    }
    // Here the library is listed but lacks one export, and creation must still fail as a whole.
    BoardSelection older(WriteProfile("no-delay",
                                      "main_id = 0x410FC051\nsoc_query = 0x610000\n"
                                      "libraries = [\"coredll.dll\", \"CSPDDK.DLL\"]\n"
                                      "missing_exports = [\"CSPDDK.DLL:DelayuS\"]\n"));
    EXPECT_EQ(VybridClkCreate(), nullptr);
    EXPECT_EQ(VybridClkRelease(nullptr), FALSE);
}

// The library itself touches nothing it was not handed, and says why.
TEST_F(VybridClockTest, LibraryWithoutViewsDoesNothing) {
    HMODULE library = LoadLibraryW(u"CSPDDK.DLL");
    ASSERT_NE(library, nullptr);
    auto enable = reinterpret_cast<PFN_EnableClock>(GetProcAddressW(library, u"EnableClock"));
    auto state = reinterpret_cast<PFN_GetClockState>(GetProcAddressW(library, u"GetClockState"));
    auto setClock = reinterpret_cast<PFN_ClockSetRegsAddress>(GetProcAddressW(library, u"ClockSetRegsAddress"));
    ASSERT_TRUE(enable && state && setClock);

    // The library takes the base of the register block, not the address of CCGR0, hence the full
    // page.
    void* view = MapRegisters(0x4006B000, 4096);
    ASSERT_TRUE(setClock(view));
    ASSERT_TRUE(enable(70, kClockGateRunOnly));
    EXPECT_EQ(state(70), 1u);
    EXPECT_EQ(GateField(70), 0b01u);
    // From here the library holds a stale view, while GateField still works because it maps its
    // own.
    Unmap(view);

    DebugCapture debug;
    EXPECT_FALSE(enable(70, kClockGateOn));
    EXPECT_EQ(GateField(70), 0b01u);
    // All ones cannot be mistaken for a gate state, which is at most 3.
    EXPECT_EQ(state(70), 0xFFFFFFFFu);
    EXPECT_FALSE(enable(192, kClockGateOn));  // beyond CCGR11
    EXPECT_FALSE(setClock(nullptr));
    // Must stop the test on a mismatch, as the lines are indexed next. Three lines for four
    // refused calls: the null view is turned down silently.
    ASSERT_EQ(debug.Lines().size(), 3u);
    EXPECT_EQ(debug.Lines()[0],
              "CSPDDK: EnableClock: the register view handed to ClockSetRegsAddress is no longer mapped\r\n");
    EXPECT_EQ(debug.Lines()[2], "CSPDDK: EnableClock: no gate 192 or mode 3\r\n");
    FreeLibrary(library);
}

}  // namespace
