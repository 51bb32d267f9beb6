// The simulated Vybrid clock controller and periodic timer, register by register. Offsets and
// bit positions are the reference manual's (written out here, not taken from the model).
#include <gtest/gtest.h>

#include <fstream>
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

// A model of another Vybrid block behind gate 70, as the I2C controllers are wired: it finds
// the gates while the board is assembled and answers only while its gate is on. Present on
// boards of the profile "gated-block" only.
constexpr std::uint64_t kGatedBlock = 0x40066000;

struct GatedBlockState {
    std::uint32_t value;
};

class GatedBlock final : public sim::Component, public sim::WordRegisterDevice {
public:
    GatedBlock(const sim::HardwareState& state, sim::StateRef<GatedBlockState> ref, const sim::VybridClockGates& gates)
        : state_(state), ref_(ref), gates_(gates) {}

protected:
    std::uint32_t ReadWord(std::uint64_t) override { return gates_.GateOn(70) ? state_.At(ref_).value : 0; }
    void WriteWord(std::uint64_t, std::uint32_t value, std::uint32_t) override {
        if (gates_.GateOn(70)) state_.At(ref_).value = value;
    }

private:
    const sim::HardwareState& state_;
    sim::StateRef<GatedBlockState> ref_;
    const sim::VybridClockGates& gates_;
};

void InstallGatedBlock(sim::BoardAssembly& assembly) {
    if (assembly.profile().name != "gated-block") return;
    const sim::VybridClockGates* gates = sim::FindVybridClockGates(assembly);
    if (!gates) return assembly.Fail("gated-block: no clock gates");
    auto block =
        std::make_unique<GatedBlock>(assembly.state(), assembly.Reserve<GatedBlockState>("gated block"), *gates);
    assembly.Attach("gated block", kGatedBlock, 4, *block);
    assembly.Add("GATED", std::move(block));
}
SIM_COMPONENT_INSTALLER(sim::kInstallOrderI2c, InstallGatedBlock);

class VybridClocksSimTest : public ce_testing::FreshModuleTest {
protected:
    sim::Board& Open(const std::string& preset = "vybrid") {
        std::string error;
        board_ = sim::Board::Open(state_.path(), preset, error);
        EXPECT_TRUE(board_) << error;
        return *board_;
    }
    std::uint32_t Read(std::uint64_t address, unsigned width = 32) { return board_->Read(address, width); }
    void Write(std::uint64_t address, std::uint32_t value, unsigned width = 32) {
        board_->Write(address, value, width);
    }
    bool GateOn(unsigned gate) {
        sim::Board::Lock lock(*board_);
        return sim::FindVybridClockGates(*board_)->GateOn(gate);
    }
    static void WaitNs(std::uint64_t ns) {
        for (const std::uint64_t end = sim::Board::NowNs() + ns; sim::Board::NowNs() < end;) {}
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

TEST_F(VybridClocksSimTest, BlockBehindAnOffGateReadsZeroAndIgnoresWrites) {
    const std::string path = state_.path() + "/gated-block.toml";
    std::ofstream(path) << "main_id = 0x410FC051\nsoc_query = 0x610000\n";
    Open(path);
    Write(kGatedBlock, 0x1234);
    EXPECT_EQ(Read(kGatedBlock), 0u);
    Write(kCcgr4, 0b11u << 12);
    EXPECT_EQ(Read(kGatedBlock), 0u);  // the write while off was lost
    Write(kGatedBlock, 0x1234);
    EXPECT_EQ(Read(kGatedBlock), 0x1234u);
    Write(kCcgr4, 0);
    EXPECT_EQ(Read(kGatedBlock), 0u);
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
    Write(Ldval(0), 0x0FFFFFFF);
    Write(Tctrl(0), kTen);
    EXPECT_EQ(Read(Cval(0)), 0x0FFFFFFFu);
    WaitNs(20'000);
    EXPECT_EQ(Read(Cval(0)), 0x0FFFFFFFu);
    Write(kMcr, 0);
    WaitNs(20'000);
    EXPECT_LT(Read(Cval(0)), 0x0FFFFFFFu);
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
    Write(Ldval(2), 0x0FFFFFFF);  // about four seconds to its first expiry
    Write(Tctrl(2), kTen);
    Write(Ldval(0), 65);  // one expiry per microsecond
    Write(Ldval(1), 1'000'000);
    Write(Tctrl(1), kTen | kChn);
    Write(Tctrl(0), kTen);
    WaitNs(30'000);
    EXPECT_EQ(Read(Tflg(2)), 0u);
    EXPECT_EQ(Read(Tflg(0)), kTif);
    EXPECT_LE(Read(Cval(0)), 65u);
    Write(Tctrl(0), 0);  // stopped, so no expiry sets the flag again
    Write(Tflg(0), 0);
    EXPECT_EQ(Read(Tflg(0)), kTif);  // only a 1 clears it
    Write(Tflg(0), kTif);
    EXPECT_EQ(Read(Tflg(0)), 0u);

    const std::uint32_t chained = Read(Cval(1));
    EXPECT_LE(chained, 1'000'000u - 29);  // at least 29 full microseconds have gone by
    EXPECT_EQ(Read(Tflg(1)), 0u);
    WaitNs(5'000);
    EXPECT_EQ(Read(Cval(1)), chained);  // nothing to count while channel 0 stands

    // The lifetime timer: channel 1 above channel 0, channel 0 latched by the high read.
    Write(Ldval(0), 0x0FFFFFFF);
    Write(Tctrl(0), kTen);  // starts from the new load value: no expiry for seconds
    const std::uint32_t high = Read(kLtmr64h);
    const std::uint32_t latched = Read(kLtmr64l);
    WaitNs(5'000);
    EXPECT_EQ(high, chained);
    EXPECT_EQ(Read(kLtmr64l), latched);
    EXPECT_LT(Read(Cval(0)), latched);
}

}  // namespace
