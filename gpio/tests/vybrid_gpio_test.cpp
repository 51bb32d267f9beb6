// The Vybrid back-end on the simulated modules (vybrid, vybrid-500000, and modules of other
// hardware versions), through the library's operations and the simulated registers. Each test
// body runs in a process of its own on its board. Register addresses and bits are the SoC's,
// written out by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "ce/board_access.h"
#include "ce/board_support.h"
#include "ce/debug.h"
#include "ce/registry.h"
#include "ce/text.h"
#include "gpio.h"
#include "gpio_board_fixture.h"
#include "i2c_line_trace.h"
#include "imx_board_process.h"
#include "physical_registers.h"
#include "sim/i2c_bus.h"
#include "sim/profile.h"
#include "sim/vybrid_gpio.h"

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

constexpr const char* Vybrid = "vybrid";
constexpr const char* Vybrid500000 = "vybrid-500000";

// GPIO ports: port n / 32 at 0x400FF000 + 0x40 * port.
constexpr DWORD Pdor = 0x00, Pdir = 0x10;
constexpr DWORD_PTR Port(DWORD gpio) { return 0x400FF000 + gpio / 32 * 0x40; }
constexpr DWORD PortBit(DWORD gpio) { return 1u << (gpio % 32); }
// IOMUXC: pad k at 0x40048000 + 4 * k; input selects from 0x400482EC.
constexpr DWORD_PTR Pad(DWORD pad) { return 0x40048000 + 4 * pad; }
constexpr DWORD_PTR Select(DWORD offset) { return 0x40048000 + offset; }
constexpr DWORD Ibe = 1u << 0, Obe = 1u << 1, Pue = 1u << 2, Pke = 1u << 3, Hys = 1u << 9, Ode = 1u << 10,
                Sre = 1u << 11;
constexpr DWORD Pus(DWORD v) { return v << 4; }
constexpr DWORD Dse(DWORD v) { return v << 6; }
constexpr DWORD Speed(DWORD v) { return v << 12; }
constexpr DWORD Mux(DWORD v) { return v << 20; }

class VybridBoard : public gpio_test::GpioBoard {
protected:
    static sim::VybridGpioBlock& Block() {
        auto* block = CeBoard().Find<sim::VybridGpioBlock>(sim::kVybridGpioComponent);
        EXPECT_NE(block, nullptr);
        return *block;
    }
};

// ---- translation ----

class VybridTranslations : public VybridBoard, public ::testing::WithParamInterface<const char*> {};

TEST_P(VybridTranslations, SodimmPinsTranslateThroughTheModulesTable) {
    if (!OnBoard(GetParam())) return;
    const GpioHandle handle = Open();
    ExpectTranslations(handle,
                       {
                           {Sodimm(19), Gpio(27)},   // the first pin with a GPIO
                           {Sodimm(196), Gpio(36)},  // the last
                           {Sodimm(59), Gpio(52)},   // a shared pin: its first pad
                           {Sodimm(67), Gpio(51)},
                           {Sodimm(133), Gpio(88)},
                           {Sodimm(97), Gpio(50)},
                           {Sodimm(102), Gpio(5)},  // hardware version 1.1
                           {Sodimm(0), InvalidPinId},
                           {Sodimm(18), InvalidPinId},
                           {Sodimm(200), InvalidPinId},
                           {Sodimm(201), InvalidPinId},
                           {Ext(1), InvalidPinId},  // 0x210001
                           {Mxm(1), InvalidPinId},  // 0x300001
                           {Gpio(0), Gpio(0)},
                           {Gpio(159), Gpio(159)},
                           {Gpio(200), Gpio(200)},  // passes as it is; the operations refuse it
                       });
}

INSTANTIATE_TEST_SUITE_P(Boards, VybridTranslations, ::testing::Values(Vybrid, Vybrid500000), BoardTestName);

// The module's hardware version (product record: major, minor, assembly) decides SODIMM pin 102.
struct HardwareVersion {
    const char* name;
    const char* preset;
    unsigned major, minor, assembly;
    PinId pin102;
};

class VybridHardwareVersions : public VybridBoard, public ::testing::WithParamInterface<HardwareVersion> {};

// A profile file: the preset with another product record.
std::string ProfileOf(const HardwareVersion& version) {
    if (const char* running = std::getenv(imx_test::ChildBoardVariable)) return running;
    std::string text = *sim::PresetText(version.preset);
    const std::string record = "major = 1\nminor = 1\nassembly = 0\n";
    const std::size_t at = text.find(record);
    EXPECT_NE(at, std::string::npos);
    text.replace(at, record.size(),
                 "major = " + std::to_string(version.major) + "\nminor = " + std::to_string(version.minor) +
                     "\nassembly = " + std::to_string(version.assembly) + "\n");
    const std::string path = ::testing::TempDir() + "vybrid-" + version.name + ".toml";
    std::ofstream(path) << text;
    return path;
}

TEST_P(VybridHardwareVersions, VersionOneZeroAndEarlierHavePin102OnGpio93) {
    if (!OnBoard(ProfileOf(GetParam()))) return;
    Open();
    EXPECT_EQ(GpioMapPin(handle_, Sodimm(102)), GetParam().pin102);
    EXPECT_EQ(GpioMapPin(handle_, Sodimm(104)), Gpio(66));  // the other pins stay
}

INSTANTIATE_TEST_SUITE_P(Versions, VybridHardwareVersions,
                         ::testing::Values(HardwareVersion{"v1_0_assembly25", Vybrid, 1, 0, 25, Gpio(93)},
                                           HardwareVersion{"v0_9", Vybrid, 0, 9, 0, Gpio(93)},
                                           HardwareVersion{"vf500_v1_0", Vybrid500000, 1, 0, 0, Gpio(93)},
                                           HardwareVersion{"v1_1", Vybrid, 1, 1, 0, Gpio(5)},
                                           HardwareVersion{"none", Vybrid, 0, 0, 0, Gpio(5)}),
                         [](const ::testing::TestParamInfo<HardwareVersion>& paramInfo) {
                             return std::string(paramInfo.param.name);
                         });

// ---- ports and pads ----

TEST_F(VybridBoard, DirectionLevelAndFunctionReachTheRegisters) {
    if (!OnBoard(Vybrid)) return;
    Open();
    const PinId pin = Sodimm(133);  // GPIO 88: port 2, bit 24
    const DWORD bit = PortBit(88);
    WritePhysical(Pad(88), Mux(5) | Dse(3) | Pus(1) | Pke | Pue);
    WritePhysical(Port(88) + Pdor, 0x11);  // other GPIOs of the port drive high

    GpioSetAsGpio(handle_, pin);
    EXPECT_EQ(ReadPhysical(Pad(88)), Dse(3) | Pus(1) | Pke | Pue);
    EXPECT_EQ(GpioActiveOps().getAltFn(handle_, pin), -1);
    EXPECT_EQ(Get(pin, u"altfn"), "-1");

    GpioSetDir(handle_, pin, 1);
    EXPECT_EQ(ReadPhysical(Pad(88)), Dse(3) | Pus(1) | Pke | Pue | Obe | Ibe);
    EXPECT_EQ(GpioGetDir(handle_, pin), 1);
    GpioSetLevel(handle_, pin, 1);
    EXPECT_EQ(ReadPhysical(Port(88) + Pdor), 0x11u | bit);
    EXPECT_EQ(ReadPhysical(Port(88) + Pdir) & bit, bit);
    EXPECT_EQ(GpioGetLevel(handle_, pin), 1);
    GpioSetLevel(handle_, pin, 2);  // bit 0 counts
    EXPECT_EQ(ReadPhysical(Port(88) + Pdor), 0x11u);
    EXPECT_EQ(GpioGetLevel(handle_, pin), 0);
    GpioSetLevel(handle_, pin, 3);
    EXPECT_EQ(ReadPhysical(Port(88) + Pdor), 0x11u | bit);

    // Output only: the input buffer is off and the input register reads 0; out keeps it on.
    ASSERT_TRUE(Set(pin, u"dir=outonly"));
    EXPECT_EQ(ReadPhysical(Pad(88)) & (Obe | Ibe), Obe);
    EXPECT_EQ(GpioGetLevel(handle_, pin), 0);
    ASSERT_TRUE(Set(pin, u"dir=out"));
    EXPECT_EQ(GpioGetLevel(handle_, pin), 1);

    // An input reads its pad: the pull decides.
    GpioSetDir(handle_, pin, 0);
    EXPECT_EQ(ReadPhysical(Pad(88)) & (Obe | Ibe), Ibe);
    EXPECT_EQ(GpioGetDir(handle_, pin), 0);
    ASSERT_TRUE(Set(pin, u"pull=down"));
    EXPECT_EQ(GpioGetLevel(handle_, pin), 0);
    ASSERT_TRUE(Set(pin, u"pull=up"));
    EXPECT_EQ(GpioGetLevel(handle_, pin), 1);
    EXPECT_EQ(ReadPhysical(Port(88) + Pdor), 0x11u | bit);  // the latch stays as it was
}

TEST_F(VybridBoard, KeywordsSetTheirFieldsOfThePadRegister) {
    if (!OnBoard(Vybrid)) return;
    Open();
    const PinId pin = Sodimm(97);  // GPIO 50
    constexpr DWORD base = Dse(2) | Pus(3) | Pke | Pue | Ibe;
    struct Case {
        const char16_t* text;
        const char16_t* keyword;
        DWORD pad;
        const char* rendered;
    };
    const Case cases[] = {
        {u"strength=5", u"strength", Dse(5) | Pus(3) | Pke | Pue | Ibe, "5"},
        {u"speed=high", u"speed", base | Speed(3), "high"},
        {u"speed=medium", u"speed", base | Speed(1), "medium"},
        {u"slew=fast", u"slew", base | Sre, "fast"},
        {u"outmode=od", u"outmode", base | Ode, "od"},
        {u"inmode=schmitt", u"inmode", base | Hys, "schmitt"},
        {u"pull=up47k", u"pull", Dse(2) | Pus(1) | Pke | Pue | Ibe, "up47k"},
        {u"pull=up", u"pull", Dse(2) | Pus(2) | Pke | Pue | Ibe, "up"},
        {u"pull=down", u"pull", Dse(2) | Pus(0) | Pke | Pue | Ibe, "down"},
        {u"pull=up22k", u"pull", base, "up22k"},
        {u"pull=buskeep", u"pull", Dse(2) | Pus(3) | Pke | Ibe, "buskeep"},
        {u"pull=none", u"pull", Dse(2) | Pus(3) | Pue | Ibe, "none"},
        {u"dir=out", u"dir", base | Obe, "out"},
        {u"DIR=OUTONLY", u"dir", (base & ~Ibe) | Obe, "outonly"},
        {u"dir=in", u"dir", base, "in"},
        {u"dir=", u"dir", base & ~Ibe, ""},
        {u"altfn=3", u"altfn", base | Mux(3), "3"},
        {u"altfn=-1", u"altfn", base, "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.text));
        WritePhysical(Pad(50), base);
        ASSERT_TRUE(Set(pin, c.text));
        EXPECT_EQ(ReadPhysical(Pad(50)), c.pad);
        EXPECT_EQ(Get(pin, c.keyword), c.rendered);
    }
    for (const char16_t* refused : {u"altfn=8", u"irqtrig=unknown", u"dir=1", u"pull=up5k", u"strength=8"})
        EXPECT_FALSE(Set(pin, refused)) << Utf16ToUtf8(refused);

    // A full listing; a pin whose dir reads as the empty text ends the listing after "dir=".
    WritePhysical(Pad(50), Obe | Ibe | Pke | Pue | Pus(2) | Dse(6) | Speed(1));
    GpioSetLevel(handle_, pin, 1);
    EXPECT_EQ(Get(pin),
              "dir=out,lvl=1,altfn=-1,pull=up,strength=6,outmode=std,inmode=std,slew=slow,speed=medium,"
              "irqtrig=Unknown");
    WritePhysical(Pad(50), 0);
    EXPECT_EQ(Get(pin), "dir=");
}

TEST_F(VybridBoard, AlternateFunctionsSetTheirPadFieldsAndInputSelects) {
    if (!OnBoard(Vybrid)) return;
    Open();
    struct Case {
        DWORD pad;
        INT function;
        DWORD before;
        DWORD after;
        DWORD selectOffset;  // 0: the function selects no input
        DWORD selectValue;
    };
    const Case cases[] = {
        // UART3_TX: 100 kOhm pull-up; input select 0x2EC + 168.
        {10, 6, Dse(4) | Obe | Ibe | Pus(1), Mux(6) | Dse(4) | Obe | Ibe | Pus(2) | Pke | Pue, 0x394, 0},
        // Audio clock input: output buffer off, input buffer on.
        {3, 2, Dse(1) | Obe, Mux(2) | Dse(1) | Ibe, 0x2EC, 0},
        {0, 2, 0, Mux(2) | Ibe, 0x2F0, 0},
        // I2C0 SCL on PTB14 and on PTE19.
        {36, 2, Obe | Ibe | Ode, Mux(2) | Obe | Ibe | Ode, 0x33C, 1},
        {124, 5, 0, Mux(5), 0x33C, 3},
        {14, 1, Speed(2) | Hys, Mux(1) | Speed(2) | Hys, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pad);
        WritePhysical(Pad(c.pad), c.before);
        if (c.selectOffset != 0) WritePhysical(Select(c.selectOffset), 2);
        GpioActiveOps().setAltFn(handle_, Gpio(c.pad), c.function);
        EXPECT_EQ(ReadPhysical(Pad(c.pad)), c.after);
        if (c.selectOffset != 0) { EXPECT_EQ(ReadPhysical(Select(c.selectOffset)), c.selectValue); }
        EXPECT_EQ(GpioActiveOps().getAltFn(handle_, Gpio(c.pad)), c.function);
        // The GPIO function changes the mode alone, whichever way it is asked for.
        GpioActiveOps().setAltFn(handle_, Gpio(c.pad), -1);
        EXPECT_EQ(ReadPhysical(Pad(c.pad)), c.after & ~Mux(7));
        WritePhysical(Pad(c.pad), c.after);
        GpioSetAsGpio(handle_, Gpio(c.pad));
        EXPECT_EQ(ReadPhysical(Pad(c.pad)), c.after & ~Mux(7));
    }
    // A mode the multiplexer does not have changes nothing.
    WritePhysical(Pad(14), Mux(1));
    GpioActiveOps().setAltFn(handle_, Gpio(14), 8);
    EXPECT_EQ(ReadPhysical(Pad(14)), Mux(1));
}

TEST_F(VybridBoard, PinsWithoutPadsReadAsMissingAndWritesReport) {
    if (!OnBoard(Vybrid)) return;
    Open();
    DebugCapture debug;
    const PinId noPad = Gpio(140);  // port 4 has a bit for it, the multiplexer no pad
    EXPECT_EQ(GpioGetDir(handle_, noPad), 0);
    EXPECT_EQ(GpioActiveOps().getAltFn(handle_, noPad), -1);
    EXPECT_EQ(Value(noPad, u"dir"), -1);
    EXPECT_EQ(Value(noPad, u"pull"), -1);
    EXPECT_EQ(Value(noPad, u"strength"), -1);
    EXPECT_EQ(Value(Sodimm(18), u"altfn"), -1);
    EXPECT_EQ(GpioGetLevel(handle_, Gpio(160)), 0);
    EXPECT_EQ(GpioGetLevel(handle_, Sodimm(18)), 0);
    const DWORD iomuxAfterPads = ReadPhysical(Select(0x2EC));

    GpioSetDir(handle_, noPad, 1);
    EXPECT_TRUE(debug.Contains("ERROR: GPIOLib: Error setting pin direction (procID: 610000)"));
    GpioSetAsGpio(handle_, Sodimm(18));
    EXPECT_TRUE(debug.Contains("ERROR: GPIOLib: Error setting GPIO pin alternate function (procID: 610000)"));
    debug.Clear();
    GpioActiveOps().setAltFn(handle_, noPad, 2);
    EXPECT_TRUE(debug.Contains("Error setting GPIO pin alternate function"));
    GpioSetLevel(handle_, Gpio(160), 1);
    EXPECT_TRUE(debug.Contains("ERROR: GPIOLib: Error changing pin state (procID: 610000)"));
    // Pad keywords of a GPIO without pad touch nothing beyond the pad registers.
    EXPECT_TRUE(Set(noPad, u"pull=up,strength=7"));
    EXPECT_EQ(ReadPhysical(Select(0x2EC)), iomuxAfterPads);
}

TEST_F(VybridBoard, IrqAndTriggersGoThroughTheBoard) {
    if (!OnBoard(Vybrid)) return;
    Open();
    EXPECT_EQ(Value(Sodimm(133), u"irq"), static_cast<INT>(kGpioIrqBase + 88));
    struct Case {
        const char16_t* text;
        DWORD code;
    };
    for (const Case& c : {Case{u"irqtrig=rising", 9}, Case{u"irqtrig=falling", 10}, Case{u"irqtrig=anyedge", 11},
                          Case{u"irqtrig=low", 8}, Case{u"irqtrig=high", 12}}) {
        ASSERT_TRUE(Set(Sodimm(133), c.text));
        DWORD trigger = 0;
        ASSERT_TRUE(CeGpioRecordedTrigger(88, trigger));
        EXPECT_EQ(trigger, c.code) << Utf16ToUtf8(c.text);
        EXPECT_EQ(Get(Sodimm(133), u"irqtrig"), "Unknown");
    }
}

// ---- the I2C pads ----

struct I2cPads {
    const char* board;
    unsigned controller;
    PinId scl;
    PinId sda;
    INT function;
};

class VybridI2cPads : public VybridBoard, public ::testing::WithParamInterface<I2cPads> {};

TEST_P(VybridI2cPads, PadsDriveTheBusAsGpiosAndReadItsLines) {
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

    // SDA as a GPIO output driving low: off the controller, the line low, seen in the trace.
    std::uint64_t from = 0;
    trace->CopySince(from);
    GpioSetAsGpio(handle_, pads.sda);
    EXPECT_FALSE(reaches());
    GpioSetLevel(handle_, pads.sda, 0);
    GpioSetDir(handle_, pads.sda, 1);
    EXPECT_FALSE(bus->LineHigh(sim::I2cLine::Sda));
    EXPECT_EQ(GpioGetLevel(handle_, pads.sda), 0);
    GpioSetDir(handle_, pads.sda, 0);
    EXPECT_TRUE(bus->LineHigh(sim::I2cLine::Sda));
    EXPECT_EQ(GpioGetLevel(handle_, pads.sda), 1);
    EXPECT_EQ(gpio_test::LineChanges(*trace, pads.controller, from), "D0D1");

    // A slave holding SDA until it has seen two clocks: the SDA pad reads 0 until SCL, driven
    // as a GPIO, has fallen twice.
    std::string error;
    sim::I2cFaultConfig hold;
    hold.kind = sim::I2cFaultKind::HoldSdaUntilClocks;
    hold.count = 2;
    ASSERT_TRUE(bus->SetFault(hold, error)) << error;
    EXPECT_EQ(GpioGetLevel(handle_, pads.sda), 0);
    GpioSetAsGpio(handle_, pads.scl);
    GpioSetLevel(handle_, pads.scl, 0);
    for (int clock = 0; clock < 2; ++clock) {
        EXPECT_EQ(GpioGetLevel(handle_, pads.sda), 0) << clock;
        GpioSetDir(handle_, pads.scl, 1);
        GpioSetDir(handle_, pads.scl, 0);
    }
    EXPECT_EQ(GpioGetLevel(handle_, pads.sda), 1);

    // A line stuck low reads 0 on its pad, and 1 once the fault is gone.
    sim::I2cFaultConfig stuck;
    stuck.kind = sim::I2cFaultKind::LineStuckLow;
    stuck.stuckLine = sim::I2cLine::Sda;
    ASSERT_TRUE(bus->SetFault(stuck, error)) << error;
    EXPECT_EQ(GpioGetLevel(handle_, pads.sda), 0);
    bus->ClearFaults();
    EXPECT_EQ(GpioGetLevel(handle_, pads.sda), 1);

    // Given back to the controller, as at the end of a bus clear.
    GpioActiveOps().setAltFn(handle_, pads.scl, pads.function);
    GpioActiveOps().setAltFn(handle_, pads.sda, pads.function);
    EXPECT_TRUE(reaches());
}

INSTANTIATE_TEST_SUITE_P(Boards, VybridI2cPads,
                         ::testing::Values(I2cPads{Vybrid, 0, Sodimm(196), Sodimm(194), 2},
                                           I2cPads{Vybrid500000, 3, Sodimm(37), Sodimm(29), 5}),
                         [](const ::testing::TestParamInfo<I2cPads>& paramInfo) {
                             return std::string(paramInfo.param.board == Vybrid ? "vybrid" : "vybrid_500000");
                         });

// ---- the registry ----

TEST_F(VybridBoard, ConfigurationStoredByOneProcessIsAppliedByAnother) {
    const std::string phase = imx_test::ChildPhase();
    if (phase.empty() && !std::getenv(imx_test::ChildBoardVariable)) {
        ce_testing::TempStateDir state;
        imx_test::RunChild(Vybrid, "store");
        imx_test::RunChild(Vybrid, "load");
        return;
    }
    Open(u"SOFTWARE\\Velmora\\I2C1");
    const PinId pin = Sodimm(133);  // GPIO 88
    if (phase == "store") {
        ASSERT_TRUE(GpioSetConfig(handle_, pin, 0, u"dir=out, lvl=1, pull=down", FALSE));
        EXPECT_EQ(Get(pin, u"dir,lvl,pull"), "out1down");
        // Then changed without storing: the registry keeps the first text.
        ASSERT_TRUE(Set(pin, u"dir=in,pull=up"));
        return;
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Velmora\\I2C1", 0, 0, &key), ERROR_SUCCESS);
    WCHAR text[64] = {};
    DWORD type = 0, bytes = sizeof text;
    EXPECT_EQ(RegQueryValueExW(key, u"zentaropin_133", nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(Utf16ToUtf8(text), "dir=out, lvl=1, pull=down");
    // The second process sees the pad as the first left it, then applies the stored text.
    EXPECT_EQ(Get(pin, u"dir,pull"), "inup");
    EXPECT_EQ(GpioLoadFromRegistry(handle_), TRUE);
    EXPECT_EQ(Get(pin, u"dir,lvl,pull"), "out1down");
    EXPECT_EQ(ReadPhysical(Pad(88)) & (Obe | Ibe | Pke | Pue | Pus(3)), Obe | Ibe | Pke | Pue | Pus(0));
    EXPECT_EQ(ReadPhysical(Port(88) + Pdor) & PortBit(88), PortBit(88));
}

}  // namespace
