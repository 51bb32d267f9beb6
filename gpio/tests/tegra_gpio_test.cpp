// The Tegra back-end on the simulated modules (tegra2, tegra3, tegra3-ombrel), through the
// library's operations and the simulated registers. Each test body runs in a process of its own
// on its board. Register addresses and bits are the SoCs', written out by hand.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "ce/board_access.h"
#include "ce/board_support.h"
#include "gpio.h"
#include "gpio_board_fixture.h"
#include "i2c_line_trace.h"
#include "imx_board_process.h"
#include "physical_registers.h"
#include "sim/i2c_bus.h"
#include "sim/tegra_gpio.h"

namespace {

using gpio_test::BoardTestName;
using gpio_test::ExpectTranslations;
using gpio_test::Ext;
using gpio_test::Gpio;
using gpio_test::Mxm;
using gpio_test::ReadPhysical;
using gpio_test::Sodimm;
using gpio_test::WritePhysical;
using imx_test::OnBoard;

constexpr const char* Tegra2 = "tegra2";
constexpr const char* Tegra3 = "tegra3";
constexpr const char* Tegra3Ombrel = "tegra3-ombrel";

// Plain port registers of a GPIO: configuration, then output enable, output, input at +0x10 each.
struct PortRegisters {
    DWORD_PTR cnf;
    DWORD bit;
    DWORD Read(DWORD reg) const { return ReadPhysical(cnf + reg); }
};
constexpr DWORD Oe = 0x10, Out = 0x20, In = 0x30;

constexpr DWORD_PTR Tegra2Pinmux = 0x70000000;
constexpr DWORD_PTR Tegra3Pinmux = 0x70003000;

class TegraBoard : public gpio_test::GpioBoard {
protected:
    static sim::TegraGpioBlock& Block() {
        auto* block = CeBoard().Find<sim::TegraGpioBlock>(sim::kTegraGpioComponent);
        EXPECT_NE(block, nullptr);
        return *block;
    }
};

// ---- translation ----

class TegraTranslations : public TegraBoard, public ::testing::WithParamInterface<const char*> {};

TEST_P(TegraTranslations, ConnectorPinsTranslateThroughTheModulesTable) {
    if (!OnBoard(GetParam())) return;
    const std::string board = GetParam();
    const GpioHandle handle = Open();
    if (board == Tegra2) {
        ExpectTranslations(handle,
                           {
                               {Sodimm(59), Gpio(12)},  // the first pad of a shared pin
                               {Mxm(59), Gpio(12)},     // type 48 through the same table
                               {Sodimm(196), Gpio(20)},
                               {Sodimm(22), Gpio(220)},
                               {Sodimm(0), InvalidPinId},
                               {Sodimm(1), InvalidPinId},
                               {Sodimm(200), InvalidPinId},
                               {Sodimm(201), InvalidPinId},
                               {Ext(15), Gpio(157)},  // the extension connector's I2C pins
                               {Ext(16), Gpio(158)},
                               {Ext(14), InvalidPinId},
                               {Ext(0), InvalidPinId},
                               {Ext(25), InvalidPinId},
                               {Gpio(221), Gpio(221)},
                               {Gpio(222), InvalidPinId},
                           });
    } else if (board == Tegra3) {
        ExpectTranslations(handle,
                           {
                               {Sodimm(59), Gpio(12)},   // as on Tegra 2
                               {Sodimm(22), Gpio(239)},  // one of the rows that differ
                               {Sodimm(93), Gpio(176)},
                               {Sodimm(192), Gpio(148)},
                               {Ext(15), InvalidPinId},  // no extension connector table
                               {Gpio(243), Gpio(243)},
                               {Gpio(244), InvalidPinId},
                           });
    } else {
        ExpectTranslations(handle,
                           {
                               {Mxm(1), Gpio(146)},
                               {Mxm(211), Gpio(20)},
                               {Sodimm(209), Gpio(21)},  // type 32 through the MXM table
                               {Mxm(301), Gpio(37)},
                               {Mxm(300), InvalidPinId},
                               {Mxm(320), InvalidPinId},
                               {Mxm(321), InvalidPinId},
                               {Mxm(0), InvalidPinId},
                           });
    }
}

INSTANTIATE_TEST_SUITE_P(Boards, TegraTranslations, ::testing::Values(Tegra2, Tegra3, Tegra3Ombrel), BoardTestName);

// ---- the GPIO controller: both bank spacings, masked writes ----

class TegraPorts : public TegraBoard, public ::testing::WithParamInterface<const char*> {};

TEST_P(TegraPorts, ModeDirectionAndLevelChangeOnlyTheirBitOfThePort) {
    if (!OnBoard(GetParam())) return;
    const bool tegra3 = std::string(GetParam()) == Tegra3;
    Open();
    struct Case {
        PinId pin;
        PortRegisters port;
    };
    // GPIO 165: bank 5, port 0, bit 5. GPIO 221: bank 6, port 3, bit 5. GPIO 243: bank 7, port 2, bit 3.
    const Case tegra2Cases[] = {{Gpio(165), {0x6000D280, 5}}, {Sodimm(24), {0x6000D30C, 5}}};
    const Case tegra3Cases[] = {{Gpio(165), {0x6000D500, 5}}, {Gpio(243), {0x6000D708, 3}}};
    for (const Case& c : tegra3 ? std::span<const Case>(tegra3Cases) : std::span<const Case>(tegra2Cases)) {
        SCOPED_TRACE(c.pin);
        const DWORD bit = 1u << c.port.bit;
        // Other GPIOs of the port are GPIO outputs driving high; they stay so.
        for (const DWORD reg : {DWORD{0}, Oe, Out}) WritePhysical(c.port.cnf + reg, 0x81);
        ASSERT_TRUE(Set(c.pin, u"altfn=-1,dir=out,lvl=1"));
        EXPECT_EQ(c.port.Read(0), 0x81u | bit);
        EXPECT_EQ(c.port.Read(Oe), 0x81u | bit);
        EXPECT_EQ(c.port.Read(Out), 0x81u | bit);
        EXPECT_EQ(c.port.Read(In) & bit, bit);
        EXPECT_EQ(GpioGetLevel(handle_, c.pin), 1);
        EXPECT_EQ(Get(c.pin, u"dir,lvl,altfn"), "out1-1");

        GpioSetLevel(handle_, c.pin, 2);  // bit 0 counts
        EXPECT_EQ(c.port.Read(Out), 0x81u);
        EXPECT_EQ(GpioGetLevel(handle_, c.pin), 0);
        // An input reads its pad: pulled up, then not.
        ASSERT_TRUE(Set(c.pin, u"dir=in,pull=up"));
        EXPECT_EQ(c.port.Read(Oe), 0x81u);
        EXPECT_EQ(GpioGetLevel(handle_, c.pin), 1);
        ASSERT_TRUE(Set(c.pin, u"pull=none"));
        EXPECT_EQ(GpioGetLevel(handle_, c.pin), 0);
        ASSERT_TRUE(Set(c.pin, u"altfn=2"));
        EXPECT_EQ(c.port.Read(0), 0x81u);
        EXPECT_EQ(Value(c.pin, u"altfn"), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Boards, TegraPorts, ::testing::Values(Tegra2, Tegra3), BoardTestName);

TEST_F(TegraBoard, TwoThreadsDrivingTwoPinsOfOnePortEachKeepTheirOwn) {
    if (!OnBoard(Tegra3)) return;
    Open();
    const PinId first = Gpio(165), second = Gpio(166);  // bits 5 and 6 of bank 5, port 0
    ASSERT_TRUE(Set(first, u"altfn=-1,dir=out"));
    ASSERT_TRUE(Set(second, u"altfn=-1,dir=out"));
    // Each thread sees its own pin as it set it last: nobody else's write may put back an old bit.
    std::atomic<int> wrongReads{0};
    for (const DWORD finalFirst : {1u, 0u}) {
        const auto drive = [&](PinId pin, DWORD last) {
            for (DWORD i = 0; i < 5000; ++i) {
                GpioSetLevel(handle_, pin, i & 1);
                if (GpioGetLevel(handle_, pin) != static_cast<INT>(i & 1)) ++wrongReads;
            }
            GpioSetLevel(handle_, pin, last);
        };
        std::thread a(drive, first, finalFirst);
        std::thread b(drive, second, 1 - finalFirst);
        a.join();
        b.join();
        EXPECT_EQ(ReadPhysical(0x6000D520), finalFirst ? 0x20u : 0x40u);
    }
    EXPECT_EQ(wrongReads.load(), 0);
}

// ---- Tegra 2 pin groups ----

TEST_F(TegraBoard, Tegra2FunctionPullAndTristateAreTheGroups) {
    if (!OnBoard(Tegra2)) return;
    Open();
    // DAP2 holds GPIO 2 to 5: function 0x88 bits 22-23, pull 0xA0 bits 12-13, tristate 0x14 bit 8.
    ASSERT_TRUE(Set(Gpio(2), u"altfn=3"));
    EXPECT_EQ(ReadPhysical(Tegra2Pinmux + 0x88) >> 22 & 3, 3u);
    EXPECT_EQ(Value(Gpio(2), u"altfn"), 3);
    EXPECT_EQ(Value(Gpio(5), u"altfn"), 3);
    ASSERT_TRUE(Set(Gpio(2), u"altfn=-1"));
    EXPECT_EQ(Value(Gpio(2), u"altfn"), -1);
    EXPECT_EQ(ReadPhysical(0x6000D000) & 0x4, 0x4u);
    ASSERT_TRUE(Set(Gpio(2), u"altfn=7"));  // no such function: special function, the group's as it was
    EXPECT_EQ(Value(Gpio(2), u"altfn"), 3);
    EXPECT_EQ(ReadPhysical(0x6000D000) & 0x4, 0u);

    ASSERT_TRUE(Set(Gpio(3), u"pull=up"));
    EXPECT_EQ(ReadPhysical(Tegra2Pinmux + 0xA0) >> 12 & 3, 2u);
    for (const DWORD gpio : {2u, 3u, 4u, 5u}) EXPECT_EQ(Get(Gpio(gpio), u"pull"), "up") << gpio;
    EXPECT_EQ(Get(Gpio(6), u"pull"), "none");  // SDD, another group

    const DWORD writes = Block().PinmuxWrites();
    ASSERT_TRUE(Set(Gpio(4), u"outmode=tristate"));
    EXPECT_EQ(ReadPhysical(Tegra2Pinmux + 0x14) >> 8 & 1, 1u);
    EXPECT_EQ(Block().PinmuxWrites(), writes + 1);
    ASSERT_TRUE(Set(Gpio(4), u"outmode=tristate"));
    EXPECT_EQ(Block().PinmuxWrites(), writes + 1);
    EXPECT_EQ(Get(Gpio(2), u"outmode"), "tristate");
    // A function clears the group's tristate.
    ASSERT_TRUE(Set(Gpio(2), u"altfn=1"));
    EXPECT_EQ(Get(Gpio(2)), "dir=in,lvl=1,altfn=1,pull=up,outmode=std,groupname=DAP2,irqtrig=Unknown");

    // The LCD data pins take their pull from the group LD17_0: 0xAC bits 12-13.
    ASSERT_TRUE(Set(Gpio(32), u"pull=down"));
    EXPECT_EQ(ReadPhysical(Tegra2Pinmux + 0xAC) >> 12 & 3, 1u);
    EXPECT_EQ(Get(Gpio(47), u"pull"), "down");
}

class TegraGroupNames : public TegraBoard, public ::testing::WithParamInterface<const char*> {};

TEST_P(TegraGroupNames, GroupNamesAreTheTegra2GroupsOnBothSocs) {
    if (!OnBoard(GetParam())) return;
    Open();
    EXPECT_EQ(Get(Gpio(0), u"groupname"), "DTE");
    EXPECT_EQ(Get(Gpio(1), u"groupname"), "UCB");
    EXPECT_EQ(Value(Gpio(2), u"groupname"), 59);
    EXPECT_EQ(Get(Gpio(218), u"groupname"), "DTF");
    EXPECT_EQ(Get(Gpio(221), u"groupname"), "DTE");
    if (std::string(GetParam()) == Tegra3) { EXPECT_EQ(Get(Gpio(230), u"groupname"), "--"); }
}

INSTANTIATE_TEST_SUITE_P(Boards, TegraGroupNames, ::testing::Values(Tegra2, Tegra3), BoardTestName);

// ---- the second pad of a shared SODIMM pin ----

TEST_F(TegraBoard, Tegra2SetAsGpioReleasesTheSecondPadOnlyForItsSodimmPin) {
    if (!OnBoard(Tegra2)) return;
    Open();
    struct Case {
        PinId pin;
        PinId first;
        PinId second;  // InvalidPinId: none to look at
        bool released;
    };
    const Case cases[] = {
        {Sodimm(59), Gpio(12), Gpio(93), true},
        {Gpio(12), Gpio(12), Gpio(93), false},  // the same pad, named by its GPIO
        {Mxm(59), Gpio(12), Gpio(93), false},   // the rule is for type 32 only
        {Sodimm(136), Gpio(187), Gpio(98), true},
        {Sodimm(135), Gpio(86), InvalidPinId, false},
        {Sodimm(93), Gpio(64), Gpio(176), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pin);
        if (c.second != InvalidPinId) { ASSERT_TRUE(Set(c.second, u"altfn=2,dir=out")); }
        ASSERT_TRUE(Set(c.first, u"altfn=1"));
        ASSERT_TRUE(Set(c.first, u"outmode=tristate"));
        GpioSetAsGpio(handle_, c.pin);
        EXPECT_EQ(Get(c.first, u"altfn,outmode"), "-1std");
        if (c.second != InvalidPinId) { EXPECT_EQ(Get(c.second, u"dir,altfn"), c.released ? "in-1" : "out2"); }
    }
}

// ---- Tegra 3 pin registers ----

TEST_F(TegraBoard, Tegra3PinRegisterFields) {
    if (!OnBoard(Tegra3)) return;
    Open();
    const DWORD_PTR gpio0 = Tegra3Pinmux + 0x31C;  // register 199
    ASSERT_TRUE(Set(Gpio(0), u"outmode=tristate"));
    ASSERT_TRUE(Set(Gpio(0), u"altfn=1"));  // function 1, tristate off, input on
    EXPECT_EQ(ReadPhysical(gpio0), 0x21u);
    ASSERT_TRUE(Set(Gpio(0), u"pull=down,outmode=tristate"));
    EXPECT_EQ(ReadPhysical(gpio0), 0x35u);
    EXPECT_EQ(Get(Gpio(0), u"altfn,pull,outmode"), "1downtristate");
    ASSERT_TRUE(Set(Gpio(0), u"altfn=-1"));
    EXPECT_EQ(Value(Gpio(0), u"altfn"), -1);
    EXPECT_EQ(ReadPhysical(gpio0) & 0x3, 1u);

    // GPIO 243 (register 248, with an open-drain bit): an output is never left open drain.
    const DWORD_PTR gpio243 = Tegra3Pinmux + 0x3E0;
    WritePhysical(gpio243, 0x60);
    ASSERT_EQ(ReadPhysical(gpio243), 0x60u);
    ASSERT_TRUE(Set(Gpio(243), u"dir=out"));
    EXPECT_EQ(ReadPhysical(gpio243), 0x20u);
    EXPECT_EQ(ReadPhysical(0x6000D718) & 0x8, 0x8u);

    // GPIO 165 (register 102): with its input disabled the pad reads 0.
    const DWORD_PTR gpio165 = Tegra3Pinmux + 0x198;
    ASSERT_TRUE(Set(Gpio(165), u"altfn=-1,dir=in,pull=up"));
    EXPECT_EQ(GpioGetLevel(handle_, Gpio(165)), 1);
    WritePhysical(gpio165, ReadPhysical(gpio165) & ~DWORD{0x20});
    EXPECT_EQ(GpioGetLevel(handle_, Gpio(165)), 0);
}

// ---- interrupts, through the board ----

TEST_F(TegraBoard, IrqAndTriggersGoThroughTheBoard) {
    if (!OnBoard(Tegra2)) return;
    Open();
    EXPECT_EQ(Value(Gpio(5), u"irq"), static_cast<INT>(kTegraGpioIrqBase + 5));
    struct Case {
        const char16_t* text;
        DWORD code;
    };
    for (const Case& c : {Case{u"irqtrig=rising", 1}, Case{u"irqtrig=falling", 2}, Case{u"irqtrig=anyedge", 3},
                          Case{u"irqtrig=low", 6}, Case{u"irqtrig=high", 5}}) {
        ASSERT_TRUE(Set(Sodimm(146), c.text));  // GPIO 4
        DWORD trigger = 0;
        ASSERT_TRUE(CeGpioRecordedTrigger(4, trigger));
        EXPECT_EQ(trigger, c.code) << Utf16ToUtf8(c.text);
    }
    EXPECT_EQ(Get(Gpio(4), u"irqtrig"), "Unknown");
    EXPECT_FALSE(Set(Gpio(4), u"irqtrig=unknown"));
}

TEST_F(TegraBoard, PinsWithoutGpioReadAsTheFamilySays) {
    if (!OnBoard(Tegra3Ombrel)) return;
    Open();
    const PinId none = Mxm(9);
    EXPECT_EQ(GpioGetDir(handle_, none), 0);
    EXPECT_EQ(GpioGetLevel(handle_, none), 0);
    EXPECT_EQ(GpioActiveOps().getAltFn(handle_, none), -2);
    EXPECT_EQ(Value(none, u"pull"), 0);
    EXPECT_EQ(Value(none, u"irq"), -1);
    EXPECT_EQ(GpioSetConfig(handle_, InvalidPinId, 0, u"dir=out", TRUE), TRUE);
}

// ---- the I2C pads ----

struct I2cPads {
    const char* board;
    unsigned controller;  // the profile's index
    PinId scl;
    PinId sda;
};

class TegraI2cPads : public TegraBoard, public ::testing::WithParamInterface<I2cPads> {};

TEST_P(TegraI2cPads, ControllerReachesItsBusOnlyThroughUntristatedPadsInItsFunction) {
    const I2cPads& pads = GetParam();
    if (!OnBoard(pads.board)) return;
    Open();
    sim::I2cBus* bus = sim::FindI2cBus(CeBoard(), pads.controller);
    sim::I2cTrace* trace = sim::FindI2cTrace(CeBoard());
    ASSERT_NE(bus, nullptr);
    ASSERT_NE(trace, nullptr);
    const auto reaches = [&] {
        sim::Board::Lock lock(CeBoard());
        return Block().ControllerReachesBus(pads.controller);
    };
    EXPECT_TRUE(reaches());  // the boot routing
    ASSERT_TRUE(Set(pads.scl, u"outmode=tristate"));
    EXPECT_FALSE(reaches());
    ASSERT_TRUE(Set(pads.scl, u"outmode=std"));
    EXPECT_TRUE(reaches());

    // SDA as a GPIO output driving low: off the controller, the line low.
    std::uint64_t from = 0;
    trace->CopySince(from);
    ASSERT_TRUE(Set(pads.sda, u"lvl=0,dir=out,altfn=-1"));
    EXPECT_FALSE(reaches());
    EXPECT_FALSE(bus->LineHigh(sim::I2cLine::Sda));
    ASSERT_TRUE(Set(pads.sda, u"outmode=tristate"));  // a tristated pad drives nothing
    EXPECT_TRUE(bus->LineHigh(sim::I2cLine::Sda));
    EXPECT_EQ(gpio_test::LineChanges(*trace, pads.controller, from), "D0D1");
}

INSTANTIATE_TEST_SUITE_P(Boards, TegraI2cPads,
                         ::testing::Values(I2cPads{Tegra2, 2, Gpio(218), Gpio(219)},
                                           I2cPads{Tegra3, 2, Gpio(217), Gpio(218)},
                                           I2cPads{Tegra3Ombrel, 0, Gpio(20), Gpio(21)}),
                         [](const ::testing::TestParamInfo<I2cPads>& paramInfo) {
                             const char* board = paramInfo.param.board;
                             return std::string(board == Tegra3Ombrel ? "tegra3_ombrel" : board);
                         });

}  // namespace
