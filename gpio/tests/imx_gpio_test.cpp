// The i.MX6 and i.MX7 back-ends on the simulated modules (imx6, imx6-ombrel, imx7, and an
// Ombrel module with its MXM connector in variant B), through the library's operations and the
// simulated registers. Each test body runs in a process of its own on its board. Register
// addresses and bits are the SoCs', written out by hand.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>

#include "ce/board_access.h"
#include "ce/board_support.h"
#include "ce/kernel.h"
#include "ce/text.h"
#include "gpio.h"
#include "imx_board_process.h"
#include "kernel_map.h"
#include "gpio_board_fixture.h"
#include "physical_registers.h"
#include "sim/imx_gpio.h"

namespace {

using imx_test::OnBoard;

constexpr const char* Imx6 = "imx6";
constexpr const char* Imx6Ombrel = "imx6-ombrel";
constexpr const char* Imx7 = "imx7";

using gpio_test::ReadPhysical;
using gpio_test::WritePhysical;

constexpr DWORD_PTR Imx6Bank(DWORD bank) { return 0x0209C000 + bank * 0x4000; }
constexpr DWORD_PTR Imx7Bank(DWORD bank) { return 0x30200000 + bank * 0x10000; }
constexpr DWORD_PTR Imx6Iomux = 0x020E0000;
constexpr DWORD_PTR Imx7LowPowerIomux = 0x302C0000;
constexpr DWORD_PTR Imx7Iomux = 0x30330000;
constexpr DWORD Data = 0x00, Direction = 0x04, Icr1 = 0x0C, Icr2 = 0x10;

bool BankBit(DWORD_PTR bank, DWORD reg, DWORD gpio) { return (ReadPhysical(bank + reg) >> (gpio % 32) & 1) != 0; }

using gpio_test::BoardTestName;
using gpio_test::Ext;
using gpio_test::Gpio;
using gpio_test::Mxm;
using gpio_test::Sodimm;

class ImxBoard : public gpio_test::GpioBoard {};

// ---- translation ----

using gpio_test::ExpectTranslations;

TEST_F(ImxBoard, ZentaroImx6TranslatesSodimmAndExtensionPins) {
    if (!OnBoard(Imx6)) return;
    ExpectTranslations(Open(),
                       {
                           {Ext(15), Gpio(108)},
                           {Ext(16), Gpio(109)},
                           {Ext(14), InvalidPinId},
                           {Ext(25), InvalidPinId},  // the extension table has rows 0 to 24
                           {Sodimm(93), Gpio(10)},
                           {Mxm(93), Gpio(10)},     // MXM numbers go through the SODIMM table
                           {Sodimm(59), Gpio(41)},  // the first pad of a shared pin
                           {Sodimm(196), Gpio(3)},
                           {Sodimm(200), InvalidPinId},
                           {Sodimm(201), InvalidPinId},
                           {Gpio(223), Gpio(223)},
                           {Gpio(224), InvalidPinId},
                           {MakePinId(17, 5), InvalidPinId},
                           {InvalidPinId, InvalidPinId},
                       });
}

TEST_F(ImxBoard, OmbrelImx6TranslatesMxmPinsOfVariantA) {
    if (!OnBoard(Imx6Ombrel)) return;
    ExpectTranslations(Open(),
                       {
                           {Mxm(112), Gpio(156)},
                           {Mxm(118), Gpio(157)},
                           {Mxm(126), Gpio(47)},
                           {Mxm(140), Gpio(105)},
                           {Sodimm(112), Gpio(156)},  // one table for types 32 and 48
                           {Mxm(320), InvalidPinId},
                           {Mxm(321), InvalidPinId},
                           {Ext(15), InvalidPinId},  // no extension connector
                       });
}

// An Ombrel module whose configuration block does not say 1 and 0.
std::string VariantBProfile() {
    const std::string path = std::string(std::getenv("TANDREL_STATE_DIR")) + "/ombrel-b.toml";
    std::ofstream(path) << "module_type = \"ombrel\"\nmain_id = 0x412FC09A\nsoc_query = 0x630000\n"
                           "[config_block]\nproduct = 27\nword_at_4 = 1\nword_at_6 = 1\n"
                           "[board_version]\nversion_low = 2\nversion_family = 1\n";
    return path;
}

TEST_F(ImxBoard, OmbrelImx6TranslatesMxmPinsOfVariantB) {
    if (!std::getenv(imx_test::ChildBoardVariable)) {
        ce_testing::TempStateDir state;
        imx_test::RunChild(VariantBProfile());
        return;
    }
    ExpectTranslations(Open(),
                       {
                           {Mxm(112), Gpio(157)},
                           {Mxm(118), Gpio(156)},
                           {Mxm(126), Gpio(44)},
                           {Mxm(132), Gpio(47)},
                           {Mxm(134), Gpio(103)},
                           {Mxm(138), Gpio(105)},
                           {Mxm(140), Gpio(104)},
                           {Mxm(110), Gpio(88)},  // the rows outside the swapped pairs are variant A's
                       });
}

TEST_F(ImxBoard, Imx7TranslatesSodimmPinsForBothTypes) {
    if (!OnBoard(Imx7)) return;
    ExpectTranslations(Open(),
                       {
                           {Sodimm(59), Gpio(8)},
                           {Mxm(59), Gpio(8)},
                           {Sodimm(67), Gpio(11)},
                           {Sodimm(196), Gpio(200)},
                           {Ext(1), InvalidPinId},
                           {Sodimm(199), InvalidPinId},
                           {Sodimm(200), InvalidPinId},
                       });
}

// ---- direction, level, function ----

TEST_F(ImxBoard, Imx6DirectionLevelAndFunctionReachTheRegisters) {
    if (!OnBoard(Imx6)) return;
    Open();
    const PinId sodimm93 = Sodimm(93);  // GPIO 10: bank 0, bit 10
    ASSERT_TRUE(Set(sodimm93, u"dir=out"));
    EXPECT_TRUE(BankBit(Imx6Bank(0), Direction, 10));
    EXPECT_EQ(Get(sodimm93, u"dir"), "outonly");
    EXPECT_EQ(GpioGetDir(handle_, sodimm93), 1);

    GpioSetLevel(handle_, sodimm93, 1);
    EXPECT_TRUE(BankBit(Imx6Bank(0), Data, 10));
    EXPECT_EQ(GpioGetLevel(handle_, sodimm93), 1);
    GpioSetLevel(handle_, sodimm93, 2);  // only 1 is high
    EXPECT_FALSE(BankBit(Imx6Bank(0), Data, 10));
    EXPECT_EQ(GpioGetLevel(handle_, sodimm93), 0);

    GpioSetDir(handle_, sodimm93, 0);
    EXPECT_FALSE(BankBit(Imx6Bank(0), Direction, 10));
    EXPECT_EQ(Get(sodimm93, u"dir"), "in");

    // GPIO 0: multiplexer 0x20C.
    ASSERT_TRUE(Set(Gpio(0), u"altfn=3"));
    ASSERT_TRUE(Set(Gpio(0), u"altfn=-1"));
    EXPECT_EQ(ReadPhysical(Imx6Iomux + 0x20C) & 0xF, 5u);
    EXPECT_EQ(Value(Gpio(0), u"altfn"), 5);
    ASSERT_TRUE(Set(Gpio(0), u"sion=force"));
    EXPECT_EQ(ReadPhysical(Imx6Iomux + 0x20C), 0x15u);
    EXPECT_FALSE(Set(Gpio(0), u"altfn=10"));
    // Directly, the mode field takes up to 15 (no input selection above 9); beyond, nothing.
    GpioActiveOps().setAltFn(handle_, Gpio(0), 12);
    EXPECT_EQ(ReadPhysical(Imx6Iomux + 0x20C), 0x1Cu);
    GpioActiveOps().setAltFn(handle_, Gpio(0), 16);
    EXPECT_EQ(ReadPhysical(Imx6Iomux + 0x20C), 0x1Cu);

    // A pin without GPIO.
    EXPECT_EQ(GpioGetDir(handle_, Sodimm(1)), -1);
    EXPECT_EQ(GpioGetLevel(handle_, Sodimm(1)), -1);
    EXPECT_EQ(GpioActiveOps().getAltFn(handle_, Sodimm(1)), -2);
}

// A function sets its pad's multiplexer mode and, where it needs one, its input select.
class ImxFunctions : public ImxBoard, public ::testing::WithParamInterface<const char*> {};

TEST_P(ImxFunctions, FunctionsSetTheMultiplexerAndTheirInputSelects) {
    if (!OnBoard(GetParam())) return;
    Open();
    struct Case {
        const char* board;
        PinId pin;
        DWORD function;
        DWORD_PTR mux;
        DWORD_PTR select;  // 0: none
        DWORD selectValue;
    };
    const Case cases[] = {
        {Imx6, Gpio(0), 2, Imx6Iomux + 0x20C, Imx6Iomux + 0x8C0, 1},
        {Imx6, Gpio(0), 3, Imx6Iomux + 0x20C, Imx6Iomux + 0x794, 0},
        {Imx6, Gpio(183), 2, Imx6Iomux + 0x2D0, 0, 0},
        {Imx6Ombrel, Mxm(84), 2, Imx6Iomux + 0x220, Imx6Iomux + 0x8E8, 0},  // MXM 84 is GPIO 0
        {Imx6Ombrel, Gpio(0), 3, Imx6Iomux + 0x220, Imx6Iomux + 0x7B0, 1},
        {Imx7, Gpio(0), 3, Imx7LowPowerIomux + 0x0, 0, 0},
        {Imx7, Gpio(8), 4, Imx7Iomux + 0x14, Imx7Iomux + 0x5E4, 0},
        {Imx7, Gpio(8), 5, Imx7Iomux + 0x14, Imx7Iomux + 0x608, 0},
        {Imx7, Gpio(101), 0, Imx7Iomux + 0x13C, Imx7Iomux + 0x704, 3},
    };
    for (const Case& c : cases) {
        if (std::string(c.board) != GetParam()) continue;
        SCOPED_TRACE("PinId " + std::to_string(c.pin) + " function " + std::to_string(c.function));
        if (c.select != 0) WritePhysical(c.select, c.selectValue ^ 1);
        const std::u16string text = u"altfn=" + Utf8ToUtf16(std::to_string(c.function));
        ASSERT_TRUE(Set(c.pin, text.c_str()));
        EXPECT_EQ(ReadPhysical(c.mux) & 0xF, c.function);
        if (c.select != 0) { EXPECT_EQ(ReadPhysical(c.select), c.selectValue); }
    }
}

INSTANTIATE_TEST_SUITE_P(Boards, ImxFunctions, ::testing::Values(Imx6, Imx6Ombrel, Imx7), BoardTestName);

TEST_F(ImxBoard, OmbrelImx6PadsAndSharedPins) {
    if (!OnBoard(Imx6Ombrel)) return;
    Open();
    ASSERT_TRUE(Set(Mxm(84), u"pull=down"));  // GPIO 0: pad control 0x5F0
    // Out of reset 0x1B0B0: the pull changes, hysteresis (bit 16) stays.
    EXPECT_EQ(ReadPhysical(Imx6Iomux + 0x5F0) & 0x1F000, 0x13000u);
    // MXM 239 (GPIO 78) has a routing control: GPIO 130, bank 4 bit 2, goes high as an output.
    ASSERT_TRUE(Set(Gpio(130), u"altfn=1,pull=down"));
    GpioSetAsGpio(handle_, Mxm(239));
    EXPECT_EQ(Get(Gpio(130), u"altfn,dir"), "5outonly");
    EXPECT_TRUE(BankBit(Imx6Bank(4), Data, 130));
    EXPECT_EQ(Value(Gpio(78), u"altfn"), 5);
}

TEST_F(ImxBoard, Imx7FunctionsPadsAndBanks) {
    if (!OnBoard(Imx7)) return;
    Open();
    // The GPIO function is mode 0 below GPIO 16 and mode 5 above.
    ASSERT_TRUE(Set(Gpio(3), u"altfn=2"));
    ASSERT_TRUE(Set(Gpio(3), u"altfn=-1"));
    EXPECT_EQ(Value(Gpio(3), u"altfn"), 0);
    ASSERT_TRUE(Set(Gpio(40), u"altfn=-1"));
    EXPECT_EQ(Value(Gpio(40), u"altfn"), 5);

    // Pads of GPIO 0 in the low-power window, of GPIO 8 and GPIO 101 in the main one.
    ASSERT_TRUE(Set(Gpio(0), u"pull=down"));
    EXPECT_EQ(ReadPhysical(Imx7LowPowerIomux + 0x30) & 0x70, 0x10u);
    ASSERT_TRUE(Set(Gpio(8), u"slew=slow"));
    EXPECT_EQ(ReadPhysical(Imx7Iomux + 0x26C) & 0x4, 0x4u);
    ASSERT_TRUE(Set(Gpio(8), u"slew=fast"));
    EXPECT_EQ(ReadPhysical(Imx7Iomux + 0x26C) & 0x4, 0u);
    ASSERT_TRUE(Set(Gpio(101), u"inmode=schmitt,strength=2"));
    EXPECT_EQ(ReadPhysical(Imx7Iomux + 0x3AC) & 0xB, 0xAu);

    // Direction and level: bank 3 holds GPIO 101 (bit 5).
    ASSERT_TRUE(Set(Gpio(101), u"dir=out,lvl=1"));
    EXPECT_TRUE(BankBit(Imx7Bank(3), Direction, 101));
    EXPECT_TRUE(BankBit(Imx7Bank(3), Data, 101));
    EXPECT_EQ(Get(Gpio(101), u"dir,lvl"), "out1");
    GpioSetLevel(handle_, Gpio(101), 2);
    EXPECT_FALSE(BankBit(Imx7Bank(3), Data, 101));

    // A pin without pad.
    EXPECT_EQ(GpioActiveOps().getAltFn(handle_, Sodimm(1)), -1);
    EXPECT_EQ(Value(Sodimm(1), u"inmode"), 0);
}

// ---- pulls: the pad control bits, and what an input pad then reads ----

TEST_F(ImxBoard, Imx6PullsThroughTheFilters) {
    if (!OnBoard(Imx6)) return;
    Open();
    const PinId pin = Gpio(0);  // pad control 0x5DC: PKE 12, PUE 13, PUS 14-15
    struct Case {
        const char16_t* text;
        DWORD bits;
        const char* readsAs;
        int level;
    };
    const Case cases[] = {
        {u"pull=up", 0xB000, "up", 1},           {u"pull=down", 0x3000, "down", 0},
        {u"pull=up47k", 0x7000, "up47k", 1},     {u"pull=up22k", 0xF000, "up22k", 1},
        {u"pull=buskeep", 0xD000, "buskeep", 1}, {u"pull=none", 0xC000, "none", 1},
    };
    ASSERT_TRUE(Set(pin, u"altfn=-1,dir=in"));
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.text));
        ASSERT_TRUE(Set(pin, c.text));
        EXPECT_EQ(ReadPhysical(Imx6Iomux + 0x5DC) & 0xF000, c.bits);
        EXPECT_EQ(Get(pin, u"pull"), c.readsAs);
        EXPECT_EQ(GpioGetLevel(handle_, pin), c.level);
    }
}

TEST_F(ImxBoard, Imx7PullsThroughTheFilters) {
    if (!OnBoard(Imx7)) return;
    Open();
    // GPIO 3: low-power window; GPIO 40: main window. PE 4, PS 5-6.
    for (const PinId pin : {Gpio(3), Gpio(40)}) {
        SCOPED_TRACE(pin);
        ASSERT_TRUE(Set(pin, u"altfn=-1,dir=in,pull=down"));
        EXPECT_EQ(Get(pin, u"pull"), "down");
        EXPECT_EQ(GpioGetLevel(handle_, pin), 0);
        ASSERT_TRUE(Set(pin, u"pull=up"));
        EXPECT_EQ(Get(pin, u"pull"), "up");
        EXPECT_EQ(Value(pin, u"pull"), 3);
        EXPECT_EQ(GpioGetLevel(handle_, pin), 1);
        ASSERT_TRUE(Set(pin, u"pull=up100k"));
        EXPECT_EQ(Get(pin, u"pull"), "up");
        ASSERT_TRUE(Set(pin, u"pull=up5k"));
        EXPECT_EQ(Get(pin, u"pull"), "up5k");
        ASSERT_TRUE(Set(pin, u"pull=buskeep"));  // no keeper: the pad stays as it was
        EXPECT_EQ(Get(pin, u"pull"), "up5k");
        ASSERT_TRUE(Set(pin, u"pull=none"));
        EXPECT_EQ(Get(pin, u"pull"), "none");
    }
    ASSERT_TRUE(Set(Gpio(8), u"pull=up"));
    EXPECT_EQ(ReadPhysical(Imx7Iomux + 0x26C) & 0x70, 0x70u);
    ASSERT_TRUE(Set(Gpio(8), u"strength=7"));  // the drive field has two bits: slew stays
    EXPECT_EQ(ReadPhysical(Imx7Iomux + 0x26C) & 0x7, 0x3u);
}

// ---- shared pins ----

TEST_F(ImxBoard, Imx6SetAsGpioReleasesOrDrivesTheCompanions) {
    if (!OnBoard(Imx6)) return;
    Open();
    // GPIO 183 (bank 5, bit 23): pad multiplexer 0x2D0. Pulled down, so that it reads high
    // only when it drives high.
    ASSERT_TRUE(Set(Gpio(183), u"altfn=1,pull=down"));
    GpioSetAsGpio(handle_, Gpio(183));  // by number: only its function
    EXPECT_EQ(ReadPhysical(Imx6Iomux + 0x2D0) & 0xF, 5u);
    EXPECT_FALSE(BankBit(Imx6Bank(5), Direction, 183));
    EXPECT_FALSE(BankBit(Imx6Bank(5), Data, 183));

    ASSERT_TRUE(Set(Gpio(183), u"altfn=1"));
    ASSERT_TRUE(Set(Sodimm(93), u"altfn=1"));
    GpioSetAsGpio(handle_, Sodimm(93));
    EXPECT_EQ(Value(Sodimm(93), u"altfn"), 5);
    EXPECT_TRUE(BankBit(Imx6Bank(5), Direction, 183));
    EXPECT_TRUE(BankBit(Imx6Bank(5), Data, 183));
    EXPECT_EQ(ReadPhysical(Imx6Iomux + 0x2D0) & 0xF, 5u);

    // SODIMM 59: GPIO 48 lets go (input, GPIO function, no pull).
    ASSERT_TRUE(Set(Gpio(48), u"altfn=2,dir=out,pull=up"));
    GpioSetAsGpio(handle_, Sodimm(59));
    EXPECT_EQ(Get(Gpio(48), u"dir,altfn,pull"), "in5none");
    EXPECT_EQ(Value(Sodimm(59), u"altfn"), 5);

    // The Ombrel module's MXM 239 control means nothing on a Zentaro module: GPIO 130 stays put.
    GpioSetAsGpio(handle_, Mxm(239));
    EXPECT_FALSE(BankBit(Imx6Bank(4), Direction, 130));
}

TEST_F(ImxBoard, Imx7SetAsGpioReleasesThePartnerFromEitherSide) {
    if (!OnBoard(Imx7)) return;
    Open();
    struct Case {
        PinId pin;
        PinId partner;
    };
    const Case cases[] = {{Sodimm(67), Gpio(116)},
                          {Gpio(116), Gpio(11)},
                          {Sodimm(59), Gpio(117)},
                          {Mxm(59), Gpio(117)},
                          {Gpio(117), Gpio(8)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pin));
        ASSERT_TRUE(Set(c.partner, u"altfn=2,dir=out,pull=up"));
        ASSERT_TRUE(Set(c.pin, u"altfn=2"));
        GpioSetAsGpio(handle_, c.pin);
        EXPECT_EQ(Get(c.partner, u"dir,altfn,pull"),
                  std::string("in") + (PinIdNumber(c.partner) < 16 ? "0" : "5") + "none");
        EXPECT_EQ(Value(c.pin, u"altfn"), PinIdNumber(GpioMapPin(handle_, c.pin)) < 16 ? 0 : 5);
    }
    // Not a pair: nothing else changes.
    ASSERT_TRUE(Set(Gpio(116), u"dir=out"));
    GpioSetAsGpio(handle_, Gpio(12));
    EXPECT_EQ(Get(Gpio(116), u"dir"), "out");
}

// ---- interrupt triggers, through the board ----

class ImxTriggers : public ImxBoard, public ::testing::WithParamInterface<const char*> {};

TEST_P(ImxTriggers, FallingSetThroughTheBoardReadsBackFromBothConfigurationRegisters) {
    if (!OnBoard(GetParam())) return;
    Open();
    const bool imx7 = std::string(GetParam()) == Imx7;
    const auto bank = [imx7](DWORD number) { return imx7 ? Imx7Bank(number) : Imx6Bank(number); };
    // GPIO 37: bank 1 bit 5 (configuration 1, bits 10-11); GPIO 52: bank 1 bit 20 (configuration 2, bits 8-9).
    ASSERT_TRUE(Set(Gpio(37), u"irqtrig=falling"));
    ASSERT_TRUE(Set(Gpio(52), u"irqtrig=falling"));
    DWORD trigger = 0;
    ASSERT_TRUE(CeGpioRecordedTrigger(37, trigger));
    EXPECT_EQ(trigger, 3u);
    EXPECT_EQ(ReadPhysical(bank(1) + Icr1) >> 10 & 3, 3u);
    EXPECT_EQ(ReadPhysical(bank(1) + Icr2) >> 8 & 3, 3u);
    EXPECT_EQ(Get(Gpio(37), u"irqtrig"), "falling");
    EXPECT_EQ(Get(Gpio(52), u"irqtrig"), "falling");
    ASSERT_TRUE(Set(Gpio(52), u"irqtrig=rising"));
    EXPECT_EQ(Get(Gpio(52), u"irqtrig"), "rising");
    ASSERT_TRUE(Set(Gpio(52), u"irqtrig=anyedge"));  // not held in the configuration field
    EXPECT_EQ(Get(Gpio(52), u"irqtrig"), "rising");
    ASSERT_TRUE(Set(Gpio(52), u"irqtrig=high"));
    EXPECT_EQ(Get(Gpio(52), u"irqtrig"), "high");

    EXPECT_EQ(Value(Gpio(52), u"irq"), 0x100 + 52);
    EXPECT_EQ(Value(Sodimm(1), u"irq"), -1);
    EXPECT_EQ(Value(Sodimm(1), u"irqtrig"), -1);
}

INSTANTIATE_TEST_SUITE_P(Boards, ImxTriggers, ::testing::Values(Imx6, Imx7), BoardTestName);

// ---- listings ----

class ImxListings : public ImxBoard, public ::testing::WithParamInterface<const char*> {};

TEST_P(ImxListings, ListingNamesEveryKeywordAndCopiesToAnotherPin) {
    if (!OnBoard(GetParam())) return;
    Open();
    const bool imx7 = std::string(GetParam()) == Imx7;
    const PinId source = Gpio(101);
    const PinId target = Gpio(40);
    ASSERT_TRUE(Set(source,
                    imx7 ? u"altfn=-1,dir=out,lvl=1,pull=up5k,strength=2,slew=slow,irqtrig=falling,sion=force"
                         : u"altfn=-1,dir=out,lvl=1,pull=up47k,strength=3,outmode=od,inmode=schmitt,slew=fast,"
                           u"speed=high,irqtrig=falling,sion=force"));
    const std::string listing = Get(source);
    const std::string expected = imx7
        ? "dir=out,lvl=1,altfn=5,pull=up5k,strength=2,slew=slow,irqtrig=falling,sion=force"
        : "dir=outonly,lvl=1,altfn=5,pull=up47k,strength=3,outmode=od,inmode=schmitt,slew=fast,speed=high,"
          "irqtrig=falling,sion=force";
    EXPECT_EQ(listing, expected);
    const std::u16string text = Utf8ToUtf16(listing);
    ASSERT_TRUE(Set(target, text.c_str()));
    EXPECT_EQ(Get(target), listing);
}

INSTANTIATE_TEST_SUITE_P(Boards, ImxListings, ::testing::Values(Imx6, Imx7), BoardTestName);

// A fresh i.MX6 pad lists the SoC's reset pad control 0x1B0B0 (hysteresis, 100 kOhm pull-up,
// speed 2, drive 6); with hysteresis off and medium speed it is the example listing.
TEST_F(ImxBoard, Imx6FreshPadListsTheResetConfigurationAndTheExample) {
    if (!OnBoard(Imx6)) return;
    Open();
    ASSERT_TRUE(Set(Sodimm(133), u"dir=out lvl 1"));
    EXPECT_EQ(Get(Sodimm(133)),
              "dir=outonly,lvl=1,altfn=5,pull=up,strength=6,outmode=std,inmode=schmitt,slew=slow,"
              "speed=rsvd,irqtrig=low,sion=normal");
    ASSERT_TRUE(Set(Sodimm(133), u"inmode=std speed=medium"));
    EXPECT_EQ(Get(Sodimm(133)),
              "dir=outonly,lvl=1,altfn=5,pull=up,strength=6,outmode=std,inmode=std,slew=slow,"
              "speed=medium,irqtrig=low,sion=normal");
}

// ---- one board for all processes ----

TEST_F(ImxBoard, RegistryConfigurationStoredByOneProcessIsAppliedByAnother) {
    const std::string phase = imx_test::ChildPhase();
    if (phase.empty() && !std::getenv(imx_test::ChildBoardVariable)) {
        ce_testing::TempStateDir state;
        imx_test::RunChild(Imx7, "store");
        imx_test::RunChild(Imx7, "load");
        return;
    }
    Open(u"SOFTWARE\\Velmora\\I2C1");
    const PinId pin = Sodimm(133);  // GPIO 58: bank 1, bit 26
    if (phase == "store") {
        ASSERT_TRUE(GpioSetConfig(handle_, pin, 0, u"dir=out,lvl=1,pull=down", FALSE));
        // Then changed without storing: the registry keeps the first text.
        ASSERT_TRUE(Set(pin, u"dir=in,pull=up"));
        return;
    }
    // The second process sees the pad as the first left it...
    EXPECT_EQ(Get(pin, u"dir,pull"), "inup");
    EXPECT_FALSE(BankBit(Imx7Bank(1), Direction, 58));
    // ...and applies the stored text.
    EXPECT_EQ(GpioLoadFromRegistry(handle_), TRUE);
    EXPECT_EQ(Get(pin, u"dir,lvl,pull"), "out1down");
    EXPECT_TRUE(BankBit(Imx7Bank(1), Direction, 58));
    EXPECT_TRUE(BankBit(Imx7Bank(1), Data, 58));
}

}  // namespace
