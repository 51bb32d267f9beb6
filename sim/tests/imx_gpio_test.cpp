// The simulated i.MX GPIO banks and pad multiplexers, register by register. Addresses and bit
// positions are the SoCs' (written out here, not taken from the model).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board_register_test.h"
#include "sim/board.h"
#include "sim/i2c_bus.h"
#include "sim/imx_gpio.h"
#include "sim/imx_gpio_layout.h"
#include "imx_pad_reference.h"
#include "state_dir_fixture.h"

namespace {

constexpr std::uint64_t kImx6Gpio1 = 0x0209C000;
constexpr std::uint64_t kImx6Gpio6 = 0x0209C000 + 5 * 0x4000;
constexpr std::uint64_t kImx6Iomuxc = 0x020E0000;
constexpr std::uint64_t kImx7Gpio1 = 0x30200000;
constexpr std::uint64_t kImx7Gpio4 = 0x30200000 + 3 * 0x10000;
constexpr std::uint64_t kImx7IomuxcLpsr = 0x302C0000;
constexpr std::uint64_t kImx7Iomuxc = 0x30330000;
constexpr std::uint64_t DR = 0x00, GDIR = 0x04, PSR = 0x08, ICR1 = 0x0C, ICR2 = 0x10, IMR = 0x14, ISR = 0x18,
                        EDGE_SEL = 0x1C;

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
    EXPECT_TRUE(Gpio().PadLevel(0));            // no longer driven: the reset pull-up
    EXPECT_EQ(Read(kImx6Gpio1 + PSR) & 1, 0u);  // and the GPIO block no longer sees it
    EXPECT_EQ(Read(kImx6Gpio1 + DR) & 1, 0u);   // the latch of an output stays readable
    Write(kZentaroGpio0Mux, 2 | 0x10);          // SION forces the input path on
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
    EXPECT_FALSE(gpio.PadLevel(9));  // SODIMM 28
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

// The pads against the SoCs' reference data: every checked GPIO's registers are where the data
// put them, come up with the SoC's reset pad control, and GPIOs the SoC lacks have no pad.
TEST_F(ImxGpioSimTest, PadsSitWhereTheSocDataPutThem) {
    struct Case {
        const char* preset;
        std::span<const imx_reference::ImxPadSpot> spots;
        std::span<const std::uint32_t> missing;
        std::uint32_t padControlReset;
    };
    const Case cases[] = {
        {"imx6", imx_reference::kZentaroImx6PadSpots, imx_reference::kZentaroImx6PadMissing, 0x1B0B0},
        {"imx6-ombrel", imx_reference::kOmbrelImx6PadSpots, imx_reference::kOmbrelImx6PadMissing, 0x1B0B0},
        {"imx7", imx_reference::kImx7PadSpots, imx_reference::kImx7PadMissing, 0x71},
    };
    for (const Case& c : cases) {
        Open(c.preset);
        const sim::ImxSocLayout& layout = *sim::ImxLayoutOf(board_->profile());
        for (const imx_reference::ImxPadSpot& spot : c.spots) {
            SCOPED_TRACE(std::string(c.preset) + " GPIO " + std::to_string(spot.gpio));
            const auto addresses = sim::ImxPadAddressesOf(layout, spot.gpio);
            ASSERT_TRUE(addresses);
            EXPECT_EQ(addresses->mux, spot.mux);
            EXPECT_EQ(addresses->padControl, spot.padControl);
            EXPECT_EQ(Read(spot.padControl), c.padControlReset);
            Write(spot.mux, 0x13);  // mode 3 and SION: a multiplexer register holds both
            EXPECT_EQ(Read(spot.mux), 0x13u);
        }
        for (const std::uint32_t gpio : c.missing)
            EXPECT_FALSE(sim::ImxPadAddressesOf(layout, gpio)) << c.preset << " GPIO " << gpio;
        board_.reset();
        std::string error;
        ASSERT_TRUE(sim::Board::PowerCycle(state_.path(), error)) << error;
    }
}

// An I2C controller hears a line only from a pad whose daisy chain its SELECT_INPUT register
// picks. I2C3 of the i.MX7 comes up on LCD_DATA20/21 (GPIO 89/90, ALT6), I2C3_SCL_SELECT_INPUT
// 0x5E4 = 1 and I2C3_SDA_SELECT_INPUT 0x5E8 = 1; GPIO1_IO08 (GPIO 8) in ALT4 is SCL with 0x5E4 = 0.
TEST_F(ImxGpioSimTest, AControllerHearsOnlyThePadItsInputSelectPicks) {
    Open("imx7");
    sim::I2cBus& bus = *sim::FindI2cBus(*board_, "I2C3");
    EXPECT_EQ(Read(kImx7Iomuxc + 0x5E4), 1u);
    EXPECT_EQ(Read(kImx7Iomuxc + 0x5E8), 1u);
    EXPECT_EQ(Connected(bus), 1u);
    Write(kImx7Iomuxc + 0x5E4, 0);  // SCL from GPIO1_IO08, which is a GPIO
    EXPECT_EQ(Connected(bus), 0u);
    EXPECT_TRUE(Gpio().ControllerOwnsLine(2, sim::I2cLine::Scl));  // its own pad is still in ALT6
    Write(kImx7Gpio8Mux, 4);  // GPIO1_IO08 to I2C3_SCL: the selected pad now carries the line
    EXPECT_EQ(Connected(bus), 1u);
    Write(kImx7Gpio8Mux, 0);
    Write(kImx7Iomuxc + 0x5E4, 1);
    EXPECT_EQ(Connected(bus), 1u);
    Write(kImx7Iomuxc + 0x5E8, 2);  // SDA from I2C3_SDA's own pad (GPIO 109), which is a GPIO
    EXPECT_EQ(Connected(bus), 0u);
    const auto select = sim::ImxInputSelectOf(*sim::ImxLayoutOf(board_->profile()), 90, 6);
    ASSERT_TRUE(select);
    EXPECT_EQ(select->address, kImx7Iomuxc + 0x5E8);
    EXPECT_EQ(select->value, 1u);
    EXPECT_FALSE(sim::ImxInputSelectOf(*sim::ImxLayoutOf(board_->profile()), 90, 5));  // its GPIO function
}

// A GPIO output drives both ways; with the pad's open-drain bit (i.MX6 ODE, bit 11) a high lets
// the pad go to its pull.
TEST_F(ImxGpioSimTest, OpenDrainOutputsDriveOnlyLow) {
    Open("imx6");
    Write(kZentaroGpio0Mux, 5);
    Write(kZentaroGpio0Pad, kImx6PullDown);
    Write(kImx6Gpio1 + GDIR, 1);
    Write(kImx6Gpio1 + DR, 1);
    EXPECT_TRUE(Gpio().PadLevel(0));
    Write(kZentaroGpio0Pad, kImx6PullDown | 0x800);
    EXPECT_FALSE(Gpio().PadLevel(0));
    EXPECT_EQ(Read(kImx6Gpio1 + PSR) & 1, 0u);
    Write(kImx6Gpio1 + DR, 0);
    EXPECT_FALSE(Gpio().PadLevel(0));
    Write(kZentaroGpio0Pad, 0xB000 | 0x800);  // pulled up: the released high reads high
    Write(kImx6Gpio1 + DR, 1);
    EXPECT_TRUE(Gpio().PadLevel(0));
}

// A GPIO output that drives an I2C line high while a slave holds it low fights the slave; the
// board reports it once, when it begins. With open drain the pad only lets go.
TEST_F(ImxGpioSimTest, AGpioDrivingAHeldLineHighIsAContention) {
    Open("imx6");
    std::vector<std::string> notices;
    CollectNotices(notices);
    sim::I2cBus& bus = *sim::FindI2cBus(*board_, "I2C1");
    ASSERT_NO_FATAL_FAILURE(HoldLow(bus, sim::I2cLine::Sda));
    // I2C1's SDA is GPIO_6 (GPIO 6: mux 0x234, pad control 0x604).
    Write(kImx6Iomuxc + 0x604, 0x1B0B0 | 0x800);  // open drain
    Write(kImx6Gpio1 + DR, 1u << 6);
    Write(kImx6Gpio1 + GDIR, 1u << 6);
    Write(kImx6Iomuxc + 0x234, 5);
    EXPECT_TRUE(notices.empty());
    Write(kImx6Iomuxc + 0x604, 0x1B0B0);  // push-pull: the pad drives high
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "I2C1 SDA: contention: GPIO 6 (pad GPIO_6) drives the line high while it is held low");
    Write(kImx6Iomuxc + 0x604, 0x1B0B1);  // still fighting: no second notice
    EXPECT_EQ(notices.size(), 1u);
    EXPECT_FALSE(bus.LineHigh(sim::I2cLine::Sda));  // the low side wins
    Write(kImx6Gpio1 + DR, 0);
    Write(kImx6Gpio1 + DR, 1u << 6);  // a new fight
    EXPECT_EQ(notices.size(), 2u);
}

// A slave pulling an I2C line low is an edge on every pad of the line the GPIO block sees: a
// poll of ISR finds it. GPIO1_IO09 (GPIO 9) is on I2C3's SDA and comes up as a GPIO input.
TEST_F(ImxGpioSimTest, APollOfIsrSeesALineTheBusPulledLow) {
    Open("imx7");
    ASSERT_TRUE(Gpio().SetInterruptTrigger(9, sim::kImxTriggerFalling));
    Write(kImx7Gpio1 + ISR, ~0u);
    EXPECT_EQ(Read(kImx7Gpio1 + ISR) & (1u << 9), 0u);
    sim::I2cFaultConfig hold;
    hold.kind = sim::I2cFaultKind::LineStuckLow;
    hold.stuckLine = sim::I2cLine::Sda;
    std::string error;
    ASSERT_TRUE(sim::FindI2cBus(*board_, "I2C3")->SetFault(hold, error)) << error;
    EXPECT_EQ(Read(kImx7Gpio1 + ISR) & (1u << 9), 1u << 9);
}

// ---- interrupt detection, on the register model over plain state ----

// The interrupt lines a model asserts, as (bank, half) pairs.
class RecordedLines final : public sim::ImxGpioInterruptLines {
public:
    void SetLine(unsigned bank, unsigned half, bool asserted) override {
        asserted_[bank][half] = asserted;
        ++changes_;
    }
    bool Asserted(unsigned bank, unsigned half) const { return asserted_[bank][half]; }
    int changes() const { return changes_; }

private:
    bool asserted_[sim::kImxGpioBanks][2] = {};
    int changes_ = 0;
};

class ImxGpioInterrupts : public ::testing::Test {
protected:
    ImxGpioInterrupts() : model_(sim::kImx6ZentaroLayout, {}, state_, nullptr, &lines_) { model_.PowerOn(); }

    // GPIO 0 (GPIO_0) and GPIO 17 (SD1_DAT1) of bank 1 as GPIO outputs, so their pads follow DR.
    void DriveBothAsOutputs() {
        model_.WriteIomux(sim::kImxMainWindow, 0x20C, 5, ~0u);
        model_.WriteIomux(sim::kImxMainWindow, 0x2E8, 5, ~0u);
        model_.WriteBank(0, GDIR, kPins, ~0u);
    }
    void Drive(std::uint32_t levels) { model_.WriteBank(0, DR, levels, ~0u); }
    std::uint32_t Isr() { return model_.ReadBank(0, ISR) & kPins; }
    void ClearIsr() { model_.WriteBank(0, ISR, kPins, ~0u); }

    static constexpr std::uint32_t kPin0 = 1u << 0, kPin17 = 1u << 17, kPins = kPin0 | kPin17;
    sim::ImxGpioState state_{};
    RecordedLines lines_;
    sim::ImxPadModel model_;
};

TEST_F(ImxGpioInterrupts, EdgesAndLevelsSetIsrByTheirConfiguration) {
    struct Case {
        const char* name;
        std::uint32_t icr;  // the same field value for GPIO 0 (ICR1) and GPIO 17 (ICR2)
        bool edgeSel;
        // ISR after: high -> low, clear, low -> high, clear (while high). ISR holds a bit until
        // it is cleared; a level sets it again at once.
        std::uint32_t afterFall, afterClearLow, afterRise, afterClearHigh;
    };
    const Case cases[] = {
        {"rising", sim::kImxIcrRisingEdge, false, 0, 0, kPins, 0},
        {"falling", sim::kImxIcrFallingEdge, false, kPins, 0, 0, 0},
        {"both edges", sim::kImxIcrLowLevel, true, kPins, 0, kPins, 0},
        {"low level", sim::kImxIcrLowLevel, false, kPins, kPins, kPins, 0},  // set again while low
        {"high level", sim::kImxIcrHighLevel, false, kPins, 0, kPins, kPins},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model_.PowerOn();
        DriveBothAsOutputs();
        Drive(kPins);
        model_.WriteBank(0, ICR1, c.icr << 0, ~0u);
        model_.WriteBank(0, ICR2, c.icr << 2, ~0u);
        model_.WriteBank(0, EDGE_SEL, c.edgeSel ? kPins : 0, ~0u);
        ClearIsr();
        Drive(0);
        EXPECT_EQ(Isr(), c.afterFall);
        ClearIsr();
        EXPECT_EQ(Isr(), c.afterClearLow);
        Drive(kPins);
        EXPECT_EQ(Isr(), c.afterRise);
        ClearIsr();
        EXPECT_EQ(Isr(), c.afterClearHigh);
    }
}

TEST_F(ImxGpioInterrupts, AnInputSeesItsPadAndTheBoardTriggerArmsIt) {
    // GPIO 0 as an input: the pad follows its pull.
    model_.WriteIomux(sim::kImxMainWindow, 0x20C, 5, ~0u);
    EXPECT_TRUE(model_.SetInterruptTrigger(0, sim::kImxTriggerFalling));
    ClearIsr();
    model_.WriteIomux(sim::kImxMainWindow, 0x5DC, kImx6PullDown, ~0u);
    EXPECT_EQ(Isr(), kPin0);
    // A pad the GPIO block does not see (another function, no SION) raises nothing.
    model_.WriteIomux(sim::kImxMainWindow, 0x5DC, kImx6PullUp100k, ~0u);
    model_.WriteIomux(sim::kImxMainWindow, 0x20C, 2, ~0u);
    ClearIsr();
    model_.WriteIomux(sim::kImxMainWindow, 0x5DC, kImx6PullDown, ~0u);
    EXPECT_EQ(Isr(), 0u);
    // Back in the GPIO function it has fallen from the high it was last seen at.
    model_.WriteIomux(sim::kImxMainWindow, 0x20C, 5, ~0u);
    EXPECT_EQ(Isr(), kPin0);
    // GPIO 96 (bank 4, IO 0) has no pad on this SoC: its low-level reset configuration sets nothing.
    EXPECT_EQ(model_.ReadBank(3, ISR) & 1u, 0u);
}

TEST_F(ImxGpioInterrupts, ImrDecidesWhichStatusAssertsTheBanksLines) {
    DriveBothAsOutputs();
    Drive(kPins);
    EXPECT_TRUE(model_.SetInterruptTrigger(0, sim::kImxTriggerFalling));
    EXPECT_TRUE(model_.SetInterruptTrigger(17, sim::kImxTriggerFalling));
    ClearIsr();
    Drive(0);
    EXPECT_EQ(Isr(), kPins);
    EXPECT_EQ(lines_.changes(), 0);  // masked
    model_.WriteBank(0, IMR, kPin17, ~0u);
    EXPECT_FALSE(lines_.Asserted(0, 0));
    EXPECT_TRUE(lines_.Asserted(0, 1));  // GPIOs 16-31
    EXPECT_EQ(model_.InterruptLines(0), 2u);
    model_.WriteBank(0, ISR, kPin17, ~0u);
    EXPECT_FALSE(lines_.Asserted(0, 1));
    EXPECT_EQ(Isr(), kPin0);  // the masked status stays
    EXPECT_EQ(lines_.changes(), 2);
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
