// The simulated Vybrid clock controller and periodic timer, register by register. Offsets and
// bit positions are the reference manual's (written out here, not taken from the model).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sim/board.h"
#include "sim/vybrid_clocks.h"
#include "state_dir_fixture.h"

namespace {

constexpr std::uint64_t kCcm = 0x4006B000;
constexpr std::uint64_t kCcgr4 = kCcm + 0x50, kCcgr10 = kCcm + 0x68, kCcgr11 = kCcm + 0x6C;
constexpr std::uint64_t kPit = 0x40037000;
constexpr std::uint64_t kMcr = kPit + 0x0, kLtmr64h = kPit + 0xE0, kLtmr64l = kPit + 0xE4;
constexpr std::uint64_t Ldval(unsigned n) { return kPit + 0x100 + 0x10 * n; }
constexpr std::uint64_t Cval(unsigned n) { return Ldval(n) + 0x4; }
constexpr std::uint64_t Tctrl(unsigned n) { return Ldval(n) + 0x8; }
constexpr std::uint64_t Tflg(unsigned n) { return Ldval(n) + 0xC; }
constexpr std::uint32_t kTen = 1, kChn = 4, kMdis = 2, kTif = 1;
constexpr std::uint64_t kClocksPerUs = 66;  // IPS bus clock, 66 MHz

class VybridClocksSimTest : public ce_testing::FreshModuleTest {
protected:
    sim::Board& Open(const std::string& preset = "vybrid") {
        std::string error;
        board_ = sim::Board::Open(state_.path(), preset, error);
        EXPECT_TRUE(board_) << error;
        return *board_;
    }
    std::uint32_t Read(std::uint64_t address, unsigned width = 32) { return board_->Read(address, width); }
    void Write(std::uint64_t address, std::uint32_t value, unsigned width = 32) { board_->Write(address, value, width); }
    bool GateOn(unsigned gate) {
        sim::Board::Lock lock(*board_);
        return sim::FindVybridClockGates(*board_)->GateOn(gate);
    }
    static void WaitNs(std::uint64_t ns) {
        for (const std::uint64_t end = sim::Board::NowNs() + ns; sim::Board::NowNs() < end;) {
        }
    }

    std::unique_ptr<sim::Board> board_;
};

TEST_F(VybridClocksSimTest, GateFieldsTwoBitsEachFromCcgr0) {
    Open();
    ASSERT_NE(sim::FindVybridClockGates(*board_), nullptr);
    for (unsigned gate : {70u, 71u, 166u, 167u}) EXPECT_FALSE(GateOn(gate)) << gate;

    Write(kCcgr4, 0b11u << 12 | 0b11u);  // gate 70: CCGR4 CG6; gate 64: CG0
    EXPECT_TRUE(GateOn(70));
    EXPECT_TRUE(GateOn(64));
    EXPECT_FALSE(GateOn(71));
    Write(kCcgr4 + 1, 0b0111u << 4, 8);  // byte lane 1: CG6 stays 11, CG7 becomes 01
    EXPECT_EQ(Read(kCcgr4), 0b0111u << 12 | 0b11u);
    EXPECT_TRUE(GateOn(71));

    Write(kCcgr10, 0b10u << 12);  // gate 166, reserved mode: not clocked
    EXPECT_FALSE(GateOn(166));
    Write(kCcgr11, 0xFFFFFFFF);
    EXPECT_TRUE(GateOn(191));
    EXPECT_FALSE(GateOn(192));
    EXPECT_EQ(Read(kCcm + 0x70), 0u);  // past CCGR11: not modelled
}

TEST_F(VybridClocksSimTest, OnlyVybridBoardsHaveTheBlocks) {
    Open("imx7");
    EXPECT_EQ(sim::FindVybridClockGates(*board_), nullptr);
    EXPECT_FALSE(board_->Covers(kCcm, 4));
    EXPECT_FALSE(board_->Covers(kPit, 4));
}

TEST_F(VybridClocksSimTest, TimerStaysStillWhileTheModuleIsDisabled) {
    Open();
    EXPECT_EQ(Read(kMcr), kMdis);
    Write(Ldval(0), 1000);
    Write(Tctrl(0), kTen);
    EXPECT_EQ(Read(Cval(0)), 1000u);
    WaitNs(20'000);
    EXPECT_EQ(Read(Cval(0)), 1000u);
    Write(kMcr, 0);
    WaitNs(20'000);
    EXPECT_LT(Read(Cval(0)), 1000u);
}

TEST_F(VybridClocksSimTest, CountsDownAtTheBusClock) {
    Open();
    Write(kMcr, 0);
    Write(Ldval(3), 0xFFFFFFFF);
    Write(Tctrl(3), kTen);
    const std::uint64_t before0 = sim::Board::NowNs();
    const std::uint32_t first = Read(Cval(3));
    const std::uint64_t after0 = sim::Board::NowNs();
    WaitNs(200'000);
    const std::uint64_t before1 = sim::Board::NowNs();
    const std::uint32_t second = Read(Cval(3));
    const std::uint64_t after1 = sim::Board::NowNs();
    const std::uint64_t counted = first - second;
    EXPECT_GE(counted + 1, (before1 - after0) * kClocksPerUs / 1000);
    EXPECT_LE(counted, (after1 - before0) * kClocksPerUs / 1000 + 1);
}

TEST_F(VybridClocksSimTest, ReloadSetsTheFlagAndChainedChannelCountsExpiries) {
    Open();
    Write(kMcr, 0);
    Write(Ldval(0), 65);  // one expiry per microsecond
    Write(Ldval(1), 1000);
    Write(Tctrl(1), kTen | kChn);
    Write(Tctrl(0), kTen);
    EXPECT_EQ(Read(Tflg(0)), 0u);
    WaitNs(30'000);
    EXPECT_EQ(Read(Tflg(0)), kTif);
    EXPECT_LE(Read(Cval(0)), 65u);
    Write(Tflg(0), 0);
    EXPECT_EQ(Read(Tflg(0)), kTif);  // only a 1 clears it
    Write(Tflg(0), kTif);
    EXPECT_EQ(Read(Tflg(0)), 0u);

    const std::uint32_t chained = Read(Cval(1));
    EXPECT_LE(chained, 1000u - 29);  // at least 29 full microseconds have gone by
    EXPECT_EQ(Read(Tflg(1)), 0u);

    // The lifetime timer: channel 1 above channel 0, channel 0 latched by the high read.
    const std::uint32_t high = Read(kLtmr64h);
    WaitNs(5'000);
    const std::uint32_t low = Read(kLtmr64l);
    EXPECT_LE(high, chained);
    EXPECT_LE(low, 65u);
    EXPECT_EQ(Read(kLtmr64l), low);
}

}  // namespace
