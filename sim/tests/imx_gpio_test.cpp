// The simulated i.MX GPIO banks and pad multiplexers, register by register. Addresses and bit
// positions are the SoCs' (written out here, not taken from the model).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "board_register_test.h"
#include "sim/board.h"
#include "sim/i2c_bus.h"
#include "sim/imx_gpio.h"
#include "sim/imx_gpio_layout.h"

namespace {

constexpr std::uint64_t kImx6Gpio1 = 0x0209C000;
constexpr std::uint64_t kImx6Gpio6 = 0x0209C000 + 5 * 0x4000;
constexpr std::uint64_t kImx6Iomuxc = 0x020E0000;
constexpr std::uint64_t kImx7Gpio1 = 0x30200000;
constexpr std::uint64_t kImx7Gpio4 = 0x30200000 + 3 * 0x10000;
constexpr std::uint64_t kImx7IomuxcLpsr = 0x302C0000;
constexpr std::uint64_t kImx7Iomuxc = 0x30330000;
constexpr std::uint64_t DR = 0x00, GDIR = 0x04, PSR = 0x08, ICR1 = 0x0C, ICR2 = 0x10, EDGE_SEL = 0x1C;

// Pads of GPIO 0 on the two i.MX6 layouts, and of GPIO 0 and GPIO 8 on the i.MX7.
constexpr std::uint64_t kZentaroGpio0Mux = kImx6Iomuxc + 0x20C, kZentaroGpio0Pad = kImx6Iomuxc + 0x5DC;
constexpr std::uint64_t kOmbrelGpio0Mux = kImx6Iomuxc + 0x220, kOmbrelGpio0Pad = kImx6Iomuxc + 0x5F0;
constexpr std::uint64_t kImx7Gpio0Mux = kImx7IomuxcLpsr + 0x0, kImx7Gpio0Pad = kImx7IomuxcLpsr + 0x30;
constexpr std::uint64_t kImx7Gpio8Mux = kImx7Iomuxc + 0x14, kImx7Gpio8Pad = kImx7Iomuxc + 0x26C;

// i.MX6 pad control: PKE 12, PUE 13, PUS 14-15. i.MX7: PE 4, PS 5-6.
constexpr std::uint32_t kImx6PullDown = 0x3000, kImx6PullUp100k = 0xB000, kImx6Keeper = 0x1000;
constexpr std::uint32_t kImx7PullDown = 0x10, kImx7PullUp100k = 0x70;

class ImxGpioSimTest : public BoardRegisterTest {
protected:
    sim::ImxGpioBlock& Gpio() { return *board_->Find<sim::ImxGpioBlock>(sim::kImxGpioComponent); }

    std::uint8_t Connected(sim::I2cBus& bus) {
        sim::Board::Lock lock(*board_);
        return bus.StateLocked().controllerConnected;
    }
};

TEST_F(ImxGpioSimTest, DataRegisterReadsTheLatchForOutputsAndThePadForInputs) {
    Open("imx6");
    Write(kZentaroGpio0Mux, 5);  // GPIO function
    Write(kZentaroGpio0Pad, kImx6PullDown);
    Write(kImx6Gpio1 + DR, 0x00000003);
    EXPECT_EQ(Read(kImx6Gpio1 + DR) & 1, 0u);  // an input: the pulled-down pad, not the latch
    Write(kImx6Gpio1 + GDIR, 1);
    EXPECT_EQ(Read(kImx6Gpio1 + DR) & 1, 1u);  // output: the latch, driven onto the pad
    EXPECT_EQ(Read(kImx6Gpio1 + PSR) & 1, 1u);
    Write(kImx6Gpio1 + PSR, 0);  // read only
    EXPECT_EQ(Read(kImx6Gpio1 + PSR) & 1, 1u);
    Write(kImx6Gpio1 + DR, 0);
    EXPECT_EQ(Read(kImx6Gpio1 + PSR) & 1, 0u);
    // Banks are 0x4000 apart: bank 6 is a register file of its own.
    Write(kImx6Gpio6 + GDIR, 0x00800000);
    EXPECT_EQ(Read(kImx6Gpio6 + GDIR), 0x00800000u);
    EXPECT_EQ(Read(kImx6Gpio1 + GDIR), 1u);
}

TEST_F(ImxGpioSimTest, PadLeavesTheGpioBlockWhenItsMultiplexerSelectsAnotherFunction) {
    Open("imx6");
    Write(kZentaroGpio0Mux, 5);
    Write(kImx6Gpio1 + GDIR, 1);
    Write(kImx6Gpio1 + DR, 0);
    EXPECT_FALSE(Gpio().PadLevel(0));
    Write(kZentaroGpio0Mux, 2);
    EXPECT_TRUE(Gpio().PadLevel(0));                 // no longer driven: the reset pull-up
    EXPECT_EQ(Read(kImx6Gpio1 + PSR) & 1, 0u);       // and the GPIO block no longer sees it
    EXPECT_EQ(Read(kImx6Gpio1 + DR) & 1, 0u);        // the latch of an output stays readable
    Write(kZentaroGpio0Mux, 2 | 0x10);               // SION forces the input path on
    EXPECT_EQ(Read(kImx6Gpio1 + PSR) & 1, 1u);
}

TEST_F(ImxGpioSimTest, PullsDecideTheLevelOfAnUndrivenInput) {
    struct Case {
        const char* preset;
        std::uint64_t mux, pad;
        std::uint32_t gpioMode, control;
        std::uint64_t dataRegister;
        std::uint32_t bit;
        bool level;
    };
    const Case cases[] = {
        {"imx6", kZentaroGpio0Mux, kZentaroGpio0Pad, 5, kImx6PullDown, kImx6Gpio1 + DR, 1, false},
        {"imx6", kZentaroGpio0Mux, kZentaroGpio0Pad, 5, kImx6PullUp100k, kImx6Gpio1 + DR, 1, true},
        {"imx6", kZentaroGpio0Mux, kZentaroGpio0Pad, 5, kImx6Keeper, kImx6Gpio1 + DR, 1, true},
        {"imx6-ombrel", kOmbrelGpio0Mux, kOmbrelGpio0Pad, 5, kImx6PullDown, kImx6Gpio1 + DR, 1, false},
        {"imx7", kImx7Gpio0Mux, kImx7Gpio0Pad, 0, kImx7PullDown, kImx7Gpio1 + DR, 1, false},
        {"imx7", kImx7Gpio0Mux, kImx7Gpio0Pad, 0, kImx7PullUp100k, kImx7Gpio1 + DR, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + " control " + std::to_string(c.control));
        Open(c.preset);
        Write(c.mux, c.gpioMode);
        Write(c.pad, c.control);
        EXPECT_EQ((Read(c.dataRegister) & c.bit) != 0, c.level);
    }
}

TEST_F(ImxGpioSimTest, MultiplexerRegistersHoldOnlyTheirBits) {
    Open("imx6");
    Write(kZentaroGpio0Mux, 0xFFFFFFFF);
    EXPECT_EQ(Read(kZentaroGpio0Mux), 0x1Fu);  // mode 0-3, SION 4
    Write(kZentaroGpio0Pad, 0xFFFFFFFF);
    EXPECT_EQ(Read(kZentaroGpio0Pad), 0x1F8F9u);
    Write(kImx6Iomuxc + 0x8C0, 0xFF);  // an input select
    EXPECT_EQ(Read(kImx6Iomuxc + 0x8C0), 0x7u);
    Write(kImx6Iomuxc + 0x000, 0xFF);  // no register
    EXPECT_EQ(Read(kImx6Iomuxc + 0x000), 0u);
}

TEST_F(ImxGpioSimTest, Imx7KeepsGpio0To7InTheLowPowerMultiplexer) {
    Open("imx7");
    Write(kImx7Gpio0Pad, 0xFFFFFFFF);
    EXPECT_EQ(Read(kImx7Gpio0Pad), 0x7Fu);
    const sim::ImxSocLayout& layout = *sim::ImxLayoutOf(board_->profile());
    EXPECT_EQ(sim::ImxPadAddressesOf(layout, 0)->mux, kImx7Gpio0Mux);
    EXPECT_EQ(sim::ImxPadAddressesOf(layout, 8)->padControl, kImx7Gpio8Pad);
    EXPECT_FALSE(sim::ImxPadAddressesOf(layout, 223));
    EXPECT_EQ(Read(kImx7Iomuxc + 0x30), 0u);  // the main window has no pad of GPIO 0 there
    // GPIO 0 to 15 are GPIOs in mode 0: GPIO 8's pad, in the main window, follows its output.
    Write(kImx7Gpio8Mux, 0);
    Write(kImx7Gpio1 + GDIR, 1u << 8);
    Write(kImx7Gpio1 + DR, 0);
    EXPECT_FALSE(Gpio().PadLevel(8));
    Write(kImx7Gpio8Mux, 5);
    EXPECT_TRUE(Gpio().PadLevel(8));
}

TEST_F(ImxGpioSimTest, BoardTriggersProgramTheInterruptConfiguration) {
    Open("imx7");
    sim::ImxGpioBlock& gpio = Gpio();
    EXPECT_TRUE(gpio.SetInterruptTrigger(5, sim::kImxTriggerFalling));
    EXPECT_EQ(Read(kImx7Gpio1 + ICR1), 3u << 10);
    EXPECT_TRUE(gpio.SetInterruptTrigger(3 * 32 + 20, sim::kImxTriggerRising));
    EXPECT_EQ(Read(kImx7Gpio4 + ICR2), 2u << 8);
    EXPECT_TRUE(gpio.SetInterruptTrigger(5, sim::kImxTriggerAnyEdge));
    EXPECT_EQ(Read(kImx7Gpio1 + EDGE_SEL), 1u << 5);
    EXPECT_EQ(Read(kImx7Gpio1 + ICR1), 3u << 10);  // any edge leaves the ICR field
    EXPECT_TRUE(gpio.SetInterruptTrigger(5, sim::kImxTriggerHigh));
    EXPECT_EQ(Read(kImx7Gpio1 + ICR1), 1u << 10);
    EXPECT_EQ(Read(kImx7Gpio1 + EDGE_SEL), 0u);
    EXPECT_FALSE(gpio.SetInterruptTrigger(5, 5));
    EXPECT_FALSE(gpio.SetInterruptTrigger(224, sim::kImxTriggerLow));
}

TEST_F(ImxGpioSimTest, PadsOfAnI2cControllerAreOnItsBus) {
    Open("imx7");
    sim::ImxGpioBlock& gpio = Gpio();
    sim::I2cBus& bus = *sim::FindI2cBus(*board_, "I2C3");
    // I2C3 comes up routed to GPIO 89 and 90 (SODIMM 140 and 142, mode 6). GPIO 8 (SODIMM 59)
    // is on its SCL too, in mode 4; it comes up as a GPIO input.
    const unsigned i2c3 = 2;
    EXPECT_TRUE(gpio.ControllerOwnsLine(i2c3, sim::I2cLine::Scl));
    EXPECT_TRUE(bus.LineHigh(sim::I2cLine::Scl));
    EXPECT_TRUE(gpio.PadLevel(8));

    // GPIO 8 as an output driving low pulls the bus's SCL low; driving high lets it go.
    Write(kImx7Gpio8Mux, 0);
    Write(kImx7Gpio1 + DR, 0);
    Write(kImx7Gpio1 + GDIR, 1u << 8);
    EXPECT_TRUE(gpio.GpioPullsLineLow(i2c3, sim::I2cLine::Scl));
    EXPECT_FALSE(bus.LineHigh(sim::I2cLine::Scl));
    EXPECT_TRUE(bus.LineHigh(sim::I2cLine::Sda));
    EXPECT_FALSE(gpio.PadLevel(8));
    EXPECT_FALSE(gpio.PadLevel(89));  // the other pad of the line
    Write(kImx7Gpio1 + DR, 1u << 8);
    EXPECT_TRUE(bus.LineHigh(sim::I2cLine::Scl));

    // Routed to the controller, the pad no longer follows the GPIO block.
    Write(kImx7Gpio1 + DR, 0);
    Write(kImx7Gpio8Mux, 4);
    EXPECT_FALSE(gpio.GpioPullsLineLow(i2c3, sim::I2cLine::Scl));
    EXPECT_TRUE(bus.LineHigh(sim::I2cLine::Scl));
    EXPECT_TRUE(gpio.PadLevel(8));

    // A slave holding SDA shows on every pad of the line.
    sim::I2cFaultConfig hold;
    hold.kind = sim::I2cFaultKind::LineStuckLow;
    hold.stuckLine = sim::I2cLine::Sda;
    std::string error;
    ASSERT_TRUE(bus.SetFault(hold, error)) << error;
    EXPECT_FALSE(gpio.PadLevel(9));   // SODIMM 28
    EXPECT_FALSE(gpio.PadLevel(90));
}

TEST_F(ImxGpioSimTest, TheControllerReachesItsBusOnlyThroughItsPads) {
    Open("imx7");
    sim::I2cBus& bus = *sim::FindI2cBus(*board_, "I2C3");
    const unsigned i2c3 = 2;
    sim::ImxGpioBlock& gpio = Gpio();
    // Taking GPIO 89 (I2C3 SCL of the boot routing) to GPIO mode leaves the controller without SCL.
    const sim::ImxSocLayout& layout = *sim::ImxLayoutOf(board_->profile());
    Write(sim::ImxPadAddressesOf(layout, 89)->mux, 5);
    EXPECT_FALSE(gpio.ControllerOwnsLine(i2c3, sim::I2cLine::Scl));
    EXPECT_EQ(Connected(bus), 0u);
    Write(sim::ImxPadAddressesOf(layout, 89)->mux, 6);
    EXPECT_EQ(Connected(bus), 1u);
}

TEST_F(ImxGpioSimTest, OnlyImxBoardsHaveTheBlock) {
    for (const char* preset : {"vybrid", "tegra3", "pxa"}) {
        Open(preset);
        EXPECT_EQ(board_->Find(sim::kImxGpioComponent), nullptr) << preset;
        board_.reset();
        std::string error;
        ASSERT_TRUE(sim::Board::PowerCycle(state_.path(), error)) << error;
    }
}

}  // namespace
