// Tegra clocks on Tegra 2 and Tegra 3 boards, user-mode and privileged, checked through views
// of the clock-and-reset controller of the test's own. Expected register values are worked
// out by hand from the source rates (Tegra 2: PLL at 0xA0 216 MHz, oscillator 13 MHz; Tegra 3:
// 408 MHz and 12 MHz).
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include "board_selection.h"
#include "cpu_id.h"
#include "kernel_map.h"
#include "state_dir_fixture.h"
#include "tegra_clock.h"
#include "windows.h"

namespace {

constexpr DWORD_PTR kCar = 0x60006000;
constexpr DWORD_PTR kTimer = 0x60005000;
constexpr DWORD kSourceField = 30;

struct Board {
    const char* name;
    bool tegra3;
    bool privileged;
};

std::ostream& operator<<(std::ostream& out, const Board& board) { return out << board.name; }

std::string PrivilegedProfile(bool tegra3) {
    return std::string("main_id = ") + (tegra3 ? "0x412FC099" : "0x411FC090") +
        "\nprivilege = \"kernel\"\nlibraries = [\"coredll.dll\"]\n[tegra_clocks]\nsoc = \"" +
        (tegra3 ? "tegra3" : "tegra2") + "\"\n";
}

class TegraClock : public ce_testing::FreshModuleTest, public ::testing::WithParamInterface<Board> {
protected:
    void SetUp() override {
        const Board& b = GetParam();
        board_.emplace(b.privileged ? WriteProfile(b.name, PrivilegedProfile(b.tegra3))
                                    : std::string(b.tegra3 ? "tegra3" : "tegra2"));
        // Processor identification is kept for the life of the process (ctest runs each case alone).
        if (CpuGetSocId() != (b.tegra3 ? 0x412FC09u : 0x411FC09u))
            GTEST_SKIP() << "another SoC was identified in this process";
        car_ = static_cast<BYTE*>(MapRegisters(kCar, 4096));
        handle_ = TegraClkOpen();
        ASSERT_NE(handle_, nullptr);
    }
    void TearDown() override {
        if (handle_) { EXPECT_TRUE(TegraClkClose(handle_)); }
        if (car_) Unmap(car_);
    }
    DWORD Car(DWORD offset) const { return RegisterRead(car_ + offset, 32); }
    void SetCar(DWORD offset, DWORD value) const { RegisterWrite(car_ + offset, value, 32); }
    bool Tegra3() const { return GetParam().tegra3; }

    std::optional<BoardSelection> board_;
    BYTE* car_ = nullptr;
    TegraClkHandle* handle_ = nullptr;
};

struct RateCase {
    DWORD peripheral;
    DWORD sourceRegister;
    DWORD low, high, policy;
    DWORD tegra2Field, tegra2Value, tegra2Rate;
    DWORD tegra3Field, tegra3Value, tegra3Rate;
};

// The I2C controllers' clocks at 8 x 100 kHz and 8 x 400 kHz (window: 8 x rate less a tenth,
// highest rate preferred), the other policies, the 8-bit divider's half steps, and a window where
// the 216 MHz source would need divisor 129, which its 8-bit field cannot hold.
constexpr RateCase kRateCases[] = {
    {12, 0x124, 720000, 800000, 2, 0, 269, 800000, 0, 509, 800000},
    {54, 0x198, 720000, 800000, 2, 0, 269, 800000, 0, 509, 800000},
    {67, 0x1B8, 720000, 800000, 2, 0, 269, 800000, 0, 509, 800000},
    {12, 0x124, 2880000, 3200000, 2, 0, 67, 3176470, 0, 127, 3187500},
    {54, 0x198, 3200000, 2880000, 2, 0, 67, 3176470, 0, 127, 3187500},  // bounds swapped
    {67, 0x1B8, 2880000, 3200000, 2, 0, 67, 3176470, 0, 127, 3187500},
    {12, 0x124, 720000, 800000, 0, 3, 17, 722222, 3, 15, 750000},
    {12, 0x124, 720000, 800000, 1, 0, 283, 760563, 0, 536, 759776},
    {12, 0x124, 720000, 800000, 3, 0, 299, 720000, 0, 565, 720848},
    {9, 0x154, 2000000, 2200000, 2, 0, 196, 2181818, 3, 10, 2000000},
};

TEST_P(TegraClock, SetRatePicksTheSourceAndDivider) {
    for (const RateCase& c : kRateCases) {
        SCOPED_TRACE(testing::Message() << "peripheral " << c.peripheral << " policy " << c.policy << " " << c.low);
        SetCar(c.sourceRegister, 3u << kSourceField);
        const DWORD rate = TegraClkSetRate(handle_, c.peripheral, c.low, c.high, c.policy);
        const DWORD field = Tegra3() ? c.tegra3Field : c.tegra2Field;
        const DWORD value = Tegra3() ? c.tegra3Value : c.tegra2Value;
        EXPECT_EQ(Car(c.sourceRegister), field << kSourceField | value);
        EXPECT_EQ(rate, Tegra3() ? c.tegra3Rate : c.tegra2Rate);
        EXPECT_EQ(TegraClkGetRate(handle_, c.peripheral), rate);
        EXPECT_TRUE(TegraClkIsEnabled(handle_, c.peripheral));
    }
}

TEST_P(TegraClock, AnEightBitDivisorBeyond128IsNeverTaken) {
    if (Tegra3()) GTEST_SKIP() << "the case is worked out for the 216 MHz source";
    // 216 MHz / 128 is above the window, / 129 inside it but beyond the field: the oscillator
    // with divisor 8 (value 14) serves.
    EXPECT_EQ(TegraClkSetRate(handle_, 9, 1600000, 1680935, 2), 1625000u);
    EXPECT_EQ(Car(0x154), 3u << kSourceField | 14);
}

TEST_P(TegraClock, AWindowNoSourceReachesChangesNothing) {
    SetCar(0x124, 0x12345);
    const DWORD enabled = Car(0x10);
    EXPECT_EQ(TegraClkSetRate(handle_, 12, 100, 150, 2), 0u);  // below every floor
    EXPECT_EQ(TegraClkSetRate(handle_, 12, 100, 150, 0), 0u);
    EXPECT_EQ(TegraClkSetRate(handle_, 6, 720000, 800000, 2), 0u);  // a peripheral without divider
    EXPECT_EQ(TegraClkSetRate(handle_, 128, 720000, 800000, 2), 0u);
    EXPECT_EQ(Car(0x124), 0x12345u);
    EXPECT_EQ(Car(0x10), enabled);
}

TEST_P(TegraClock, EnableUsesTheDefaultsAndDisableClearsTheClock) {
    SetCar(0x124, 0);
    ASSERT_TRUE(TegraClkEnable(handle_, 12, TRUE));
    EXPECT_EQ(Car(0x124), 3u << kSourceField | 15);  // the oscillator, divisor 16
    EXPECT_TRUE(Car(0x10) & 1u << 12);
    EXPECT_EQ(TegraClkGetRate(handle_, 12), Tegra3() ? 750000u : 812500u);
    ASSERT_TRUE(TegraClkEnable(handle_, 12, FALSE));
    EXPECT_FALSE(Car(0x10) & 1u << 12);
    EXPECT_FALSE(TegraClkIsEnabled(handle_, 12));
    EXPECT_EQ(Car(0x124), 3u << kSourceField | 15);  // disabling leaves the source alone

    // No default source: the field stays as it is.
    SetCar(0x13C, 1u << kSourceField);
    ASSERT_TRUE(TegraClkEnable(handle_, 26, TRUE));
    EXPECT_EQ(Car(0x13C), 1u << kSourceField);
    EXPECT_TRUE(Car(0x10) & 1u << 26);
}

TEST_P(TegraClock, ResetAssertsReleasesAndPulses) {
    ASSERT_TRUE(TegraClkReset(handle_, 54, 1));
    EXPECT_TRUE(Car(0x08) & 1u << 22);
    ASSERT_TRUE(TegraClkReset(handle_, 54, 0));
    EXPECT_FALSE(Car(0x08) & 1u << 22);
    TegraClkReset(handle_, 54, 1);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(TegraClkReset(handle_, 54, 50));
    // 51 counts of the microsecond counter from wherever in a microsecond it stood: 50 us at least.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::microseconds(50));
    EXPECT_FALSE(Car(0x08) & 1u << 22);
}

TEST_P(TegraClock, Peripheral103UsesTheFourthGroup) {
    if (!Tegra3()) GTEST_SKIP() << "group 3 exists on Tegra 3 only";
    SetCar(0x3C4, 3u << kSourceField);
    EXPECT_EQ(TegraClkSetRate(handle_, 103, 720000, 800000, 2), 800000u);
    EXPECT_EQ(Car(0x3C4), 509u);
    EXPECT_TRUE(Car(0x360) & 1u << 7);
    EXPECT_EQ(TegraClkSetRate(handle_, 103, 2880000, 3200000, 2), 3187500u);
    EXPECT_EQ(Car(0x3C4), 127u);
    TegraClkReset(handle_, 103, 1);
    EXPECT_TRUE(Car(0x358) & 1u << 7);
    TegraClkReset(handle_, 103, 0);
    EXPECT_FALSE(Car(0x358) & 1u << 7);
    TegraClkEnable(handle_, 103, FALSE);
    EXPECT_FALSE(Car(0x360) & 1u << 7);
}

TEST_P(TegraClock, RatesFollowThePllRegisters) {
    SetCar(0x124, 0u << kSourceField | 269);
    const DWORD pllBase = Car(0xA0);
    const DWORD rate = TegraClkGetRate(handle_, 12);
    SetCar(0xA0, (pllBase & ~0x300000u) | 1u << 20);  // P = 1: the PLL runs at half its rate
    EXPECT_EQ(TegraClkGetRate(handle_, 12), rate / 2);
    SetCar(0xA0, pllBase & ~0x1Fu);  // M = 0 gives no rate
    EXPECT_EQ(TegraClkGetRate(handle_, 12), 0u);
    SetCar(0x110, 4u << 28 | 6);  // peripheral 17, field 4: the 32 kHz clock, divisor 4
    EXPECT_EQ(TegraClkGetRate(handle_, 17), 32768u / 4);
}

TEST_P(TegraClock, SourceRegistersAndHandlesOfNothing) {
    EXPECT_TRUE(TegraClkSetSourceReg(handle_, 54, 0xC000000F));
    EXPECT_EQ(TegraClkGetSourceReg(handle_, 54), 0xC000000Fu);
    EXPECT_EQ(Car(0x198), 0xC000000Fu);
    EXPECT_FALSE(TegraClkSetSourceReg(handle_, 0, 1));  // no clock-source register
    EXPECT_EQ(TegraClkGetSourceReg(handle_, 0), 0u);
    EXPECT_EQ(TegraClkGetRate(handle_, 0), 0u);
    EXPECT_FALSE(TegraClkClose(nullptr));
    EXPECT_FALSE(TegraClkEnable(nullptr, 12, TRUE));
    EXPECT_FALSE(TegraClkReset(nullptr, 12, 2));
    EXPECT_FALSE(TegraClkDelayUs(nullptr, 1));
    EXPECT_EQ(TegraClkSetRate(nullptr, 12, 720000, 800000, 2), 0u);
    DWORD version[3] = {9, 9, 9};
    EXPECT_TRUE(TegraClkGetVersion(version));
    EXPECT_EQ(version[0], 2u);
    EXPECT_EQ(version[2], 0u);
}

TEST_P(TegraClock, TheCounterAdvancesWithModuleTimeAndTheDelayWaitsAtLeastItsTime) {
    void* timer = MapRegisters(kTimer + 0x10, 4);
    const auto before = std::chrono::steady_clock::now();
    const DWORD first = RegisterRead(timer, 32);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(TegraClkDelayUs(handle_, 200));
    const auto waited = std::chrono::steady_clock::now() - start;
    const DWORD second = RegisterRead(timer, 32);
    const auto after = std::chrono::steady_clock::now();
    EXPECT_GE(waited, std::chrono::microseconds(200));
    EXPECT_GE(second - first, 201u);
    // No faster than the module's clock: both reads lie between `before` and `after`.
    EXPECT_LE(second - first,
              static_cast<DWORD>(std::chrono::duration_cast<std::chrono::microseconds>(after - before).count()) + 1);
    Unmap(timer);
}

INSTANTIATE_TEST_SUITE_P(Boards, TegraClock,
                         ::testing::Values(Board{"tegra2_user", false, false}, Board{"tegra2_kernel", false, true},
                                           Board{"tegra3_user", true, false}, Board{"tegra3_kernel", true, true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(TegraClockElsewhere, TheDelayReturnsAtOnceOnAnotherSoc) {
    ce_testing::TempStateDir state;
    // An i.MX7 processor with the Tegra registers present: the SoC decides, not the registers.
    BoardSelection board(WriteProfile("imx7-with-tegra-clocks",
                                      "main_id = 0x410FC075\nsoc_query = 0x700000\n"
                                      "libraries = [\"coredll.dll\"]\n[tegra_clocks]\nsoc = \"tegra2\"\n"));
    if (CpuGetSocId() != 0x700000u) GTEST_SKIP() << "another SoC was identified in this process";
    TegraClkHandle* handle = TegraClkOpen();
    ASSERT_NE(handle, nullptr);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(TegraClkDelayUs(handle, 1000000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    TegraClkClose(handle);
}

}  // namespace
