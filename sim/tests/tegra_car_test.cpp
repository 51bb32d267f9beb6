// The Tegra clock-and-reset controller and microsecond timer, on the Tegra 2 and Tegra 3
// presets, against register values worked out from the reference manuals.
#include <gtest/gtest.h>

#include <memory>

#include "sim/board.h"
#include "sim/tegra_car.h"
#include "state_dir_fixture.h"

namespace {

constexpr std::uint64_t kCar = sim::kTegraCarBase;
constexpr std::uint64_t kTimer = sim::kTegraTimerBase;
constexpr std::uint32_t kClkSourceI2c1 = 0x124;  // I2C1: peripheral 12, 16-bit divider

struct SocCase {
    const char* preset;
    unsigned groups;
    std::uint64_t oscillatorHz;
    std::uint64_t pllPHz;
};

class TegraCarTest : public ce_testing::FreshModuleTest, public ::testing::WithParamInterface<SocCase> {
protected:
    void SetUp() override {
        std::string error;
        board_ = sim::Board::Open(state_.path(), GetParam().preset, error);
        ASSERT_TRUE(board_) << error;
        car_ = board_->Find<sim::TegraCar>(sim::kTegraCarComponent);
        ASSERT_NE(car_, nullptr);
    }
    std::uint32_t Read(std::uint64_t address) { return board_->Read(address, 32); }
    void Write(std::uint64_t address, std::uint32_t value) { board_->Write(address, value, 32); }
    bool Answers(unsigned peripheral) {
        sim::Board::Lock lock(*board_);
        return car_->PeripheralAnswers(peripheral);
    }
    std::unique_ptr<sim::Board> board_;
    sim::TegraCar* car_ = nullptr;
};

// Per group: reset state, clock state, reset set/clear, clock set/clear.
struct GroupRegisters {
    std::uint32_t rst, clk, rstSet, rstClr, clkSet, clkClr;
};
constexpr GroupRegisters kGroups[] = {
    {0x004, 0x010, 0x300, 0x304, 0x320, 0x324}, {0x008, 0x014, 0x308, 0x30C, 0x328, 0x32C},
    {0x00C, 0x018, 0x310, 0x314, 0x330, 0x334}, {0x358, 0x360, 0x430, 0x434, 0x440, 0x444},
    {0x35C, 0x364, 0x438, 0x43C, 0x448, 0x44C},
};

TEST_P(TegraCarTest, SetAndClearRegistersChangeOnlyTheirBitsOfEveryGroup) {
    for (unsigned g = 0; g < GetParam().groups; ++g) {
        SCOPED_TRACE(g);
        const GroupRegisters& r = kGroups[g];
        const unsigned peripheral = 32 * g + 7;
        Write(kCar + r.rst, 0xFFFFFFFF);
        Write(kCar + r.clk, 0);
        EXPECT_FALSE(Answers(peripheral));
        Write(kCar + r.clkSet, 1u << 7);
        EXPECT_EQ(Read(kCar + r.clk), 1u << 7);
        EXPECT_FALSE(Answers(peripheral));  // clocked, still held in reset
        Write(kCar + r.rstClr, 1u << 7);
        EXPECT_EQ(Read(kCar + r.rst), ~(1u << 7));
        EXPECT_TRUE(Answers(peripheral));
        EXPECT_EQ(Read(kCar + r.rstSet), 0u);  // write-only
        Write(kCar + r.clkClr, 1u << 7);
        EXPECT_EQ(Read(kCar + r.clk), 0u);
        Write(kCar + r.rstSet, 1u << 7);
        EXPECT_EQ(Read(kCar + r.rst), 0xFFFFFFFFu);
    }
    if (GetParam().groups == 3) {
        // Tegra 2 has no group V: its set register is a plain word there.
        Write(kCar + 0x440, 1u << 7);
        EXPECT_EQ(Read(kCar + 0x360), 0u);
        EXPECT_FALSE(Answers(103));
    }
}

TEST_P(TegraCarTest, PowerUpLeavesTheI2cControllersUnclockedAndInReset) {
    for (unsigned peripheral : {12u, 54u, 67u}) EXPECT_FALSE(Answers(peripheral)) << peripheral;
    EXPECT_TRUE(Answers(sim::kCarPeripheralTimer));
}

TEST_P(TegraCarTest, PllsComeUpAtTheProfileRatesAndClockSourcesDivideThem) {
    sim::Board::Lock lock(*board_);
    const std::uint64_t pllP = GetParam().pllPHz;
    // Source field 0 (PLLP_OUT0) with divisor 270 (value 269); field 3 (CLK_M) undivided.
    Write(kCar + kClkSourceI2c1, 0u << 30 | 269);
    EXPECT_EQ(car_->PeripheralClockHz(kClkSourceI2c1, sim::TegraDivider::Whole16), pllP / 270);
    Write(kCar + kClkSourceI2c1, 3u << 30);
    EXPECT_EQ(car_->PeripheralClockHz(kClkSourceI2c1, sim::TegraDivider::Whole16), GetParam().oscillatorHz);
    // The 8-bit divider counts half steps: value 3 divides by 2.5; PLLC (field 1) at 600 MHz.
    Write(kCar + kClkSourceI2c1, 1u << 30 | 3);
    EXPECT_EQ(car_->PeripheralClockHz(kClkSourceI2c1, sim::TegraDivider::HalfSteps8), 240000000u);
    // The PLL base: enabled, and its M, N and P give the rate.
    const std::uint32_t base = Read(kCar + 0xA0);
    EXPECT_TRUE(base & sim::kPllEnable);
    const std::uint64_t m = base & 0x1F, n = (base >> 8) & 0x3FF, p = (base >> 20) & 0x7;
    const std::uint64_t reference = GetParam().groups == 3 ? 13000000 : 12000000;
    EXPECT_EQ(reference * n / m >> p, pllP);
    // PLLM switched off: its clients get nothing.
    Write(kCar + 0x90, Read(kCar + 0x90) & ~sim::kPllEnable);
    Write(kCar + kClkSourceI2c1, 2u << 30);
    EXPECT_EQ(car_->PeripheralClockHz(kClkSourceI2c1, sim::TegraDivider::Whole16), 0u);
}

TEST_P(TegraCarTest, TheOscillatorControlNamesTheOscillator) {
    const std::uint32_t oscCtrl = Read(kCar + 0x50);
    if (GetParam().groups == 3) {
        EXPECT_EQ(oscCtrl >> 30, 0u);  // OSC_FREQ 0: 13 MHz
    } else {
        EXPECT_EQ(oscCtrl >> 28, 8u);  // OSC_FREQ 8: 12 MHz
        EXPECT_EQ((oscCtrl >> 26) & 3, 0u);
    }
}

TEST_P(TegraCarTest, TheMicrosecondCounterIsModuleTimeAndAnswersOnlyWhileClocked) {
    const auto nowUs = [] { return static_cast<std::uint32_t>(sim::Board::NowNs() / 1000); };
    const std::uint32_t before = nowUs();
    const std::uint32_t counter = Read(kTimer + 0x10);
    const std::uint32_t after = nowUs();
    // Within [before, after], computed modulo 2^32 so that a wrap between them holds too.
    EXPECT_LE(counter - before, after - before);
    Write(kTimer + 0x10, 0);  // read only
    EXPECT_GE(Read(kTimer + 0x10) - before, counter - before);
    EXPECT_EQ(Read(kTimer + 0x14), GetParam().oscillatorHz / 1000000 - 1);

    Write(kCar + 0x324, 1u << sim::kCarPeripheralTimer);  // CLK_ENB_L_CLR: timer clock off
    EXPECT_EQ(Read(kTimer + 0x10), 0u);
}

INSTANTIATE_TEST_SUITE_P(Socs, TegraCarTest,
                         ::testing::Values(SocCase{"tegra2", 3, 13000000, 216000000},
                                           SocCase{"tegra3", 5, 12000000, 408000000}),
                         [](const auto& testInfo) { return std::string(testInfo.param.preset); });

TEST(TegraCarBoards, OnlyBoardsWithTegraClocksHaveTheController) {
    ce_testing::TempStateDir state;
    std::string error;
    auto board = sim::Board::Open(state.path(), "imx7", error);
    ASSERT_TRUE(board) << error;
    EXPECT_EQ(board->Find<sim::TegraCar>(sim::kTegraCarComponent), nullptr);
    EXPECT_FALSE(board->Covers(sim::kTegraCarBase, 4));
}

}  // namespace
