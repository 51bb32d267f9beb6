// The simulated Vybrid GPIO ports and IOMUXC, register by register. Addresses and bit positions
// are the SoC's (written out here, not taken from the model).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board_register_test.h"
#include "sim/board.h"
#include "sim/i2c_bus.h"
#include "sim/vybrid_gpio.h"

namespace {

constexpr std::uint64_t kGpio2 = 0x400FF080;  // port 2: GPIO 64 to 95
constexpr std::uint64_t kGpio1 = 0x400FF040;
constexpr std::uint64_t kGpio4 = 0x400FF100;
constexpr std::uint64_t PDOR = 0x00, PSOR = 0x04, PCOR = 0x08, PTOR = 0x0C, PDIR = 0x10;
constexpr std::uint64_t kIomuxc = 0x40048000;
constexpr std::uint64_t PadRegister(unsigned pad) { return kIomuxc + 4 * pad; }

// IOMUXC pad register: IBE 0, OBE 1, PUE 2, PKE 3, PUS 4-5, ODE 10, MUX_MODE 20-22.
constexpr std::uint32_t IBE = 0x1, OBE = 0x2, PUE = 0x4, PKE = 0x8, ODE = 0x400;
constexpr std::uint32_t PUS(std::uint32_t v) { return v << 4; }
constexpr std::uint32_t MUX(std::uint32_t v) { return v << 20; }

class VybridGpioSimTest : public BoardRegisterTest {
protected:
    sim::VybridGpioBlock& Gpio() { return *board_->Find<sim::VybridGpioBlock>(sim::kVybridGpioComponent); }
    bool Reaches(unsigned controller) {
        sim::Board::Lock lock(*board_);
        return Gpio().ControllerReachesBus(controller);
    }
    std::uint8_t Connected(sim::I2cBus& bus) {
        sim::Board::Lock lock(*board_);
        return bus.StateLocked().controllerConnected;
    }
};

TEST_F(VybridGpioSimTest, SetClearAndToggleRegistersChangeOnlyTheirBitsOfTheLatch) {
    Open("vybrid");
    Write(kGpio2 + PDOR, 0x00000011);
    Write(kGpio2 + PSOR, 0x00000100);
    EXPECT_EQ(Read(kGpio2 + PDOR), 0x00000111u);
    Write(kGpio2 + PCOR, 0x00000001);
    EXPECT_EQ(Read(kGpio2 + PDOR), 0x00000110u);
    Write(kGpio2 + PTOR, 0x00000030);
    EXPECT_EQ(Read(kGpio2 + PDOR), 0x00000120u);
    // The set, clear and toggle registers read 0; the input register takes no writes.
    EXPECT_EQ(Read(kGpio2 + PSOR), 0u);
    EXPECT_EQ(Read(kGpio2 + PCOR), 0u);
    EXPECT_EQ(Read(kGpio2 + PTOR), 0u);
    Write(kGpio2 + PDIR, 0xFFFFFFFF);
    EXPECT_EQ(Read(kGpio2 + PDIR), 0u);  // every input buffer is off after reset
    // Port 4 has pins 0 to 6 (GPIO 128 to 134).
    Write(kGpio4 + PDOR, 0xFFFFFFFF);
    EXPECT_EQ(Read(kGpio4 + PDOR), 0x7Fu);
    Write(kGpio4 + PTOR, 0xFFFFFFFF);
    EXPECT_EQ(Read(kGpio4 + PDOR), 0u);
}

TEST_F(VybridGpioSimTest, InputReadsThePadThroughItsInputBuffer) {
    Open("vybrid");
    const unsigned pad = 88;  // port 2, bit 24
    const std::uint32_t bit = 1u << 24;
    Write(kGpio2 + PDOR, bit);
    struct Case {
        std::uint32_t padRegister;
        bool latchHigh;
        bool input;
    };
    const Case cases[] = {
        {OBE, true, false},       // driven high, but the input buffer is off
        {OBE | IBE, true, true},  // GPIO mode, output buffer on: the latch
        {OBE | IBE, false, false},
        {IBE, true, true},                                     // undriven, no pull: floats high
        {IBE | PKE | PUE | PUS(0), true, false},               // 100 kOhm pull-down
        {IBE | PKE | PUE | PUS(1), false, true},               // 47 kOhm pull-up
        {IBE | PUE | PUS(0), true, true},                      // a pull-down not enabled
        {MUX(1) | OBE | IBE | PKE | PUE, true, false},         // another function: the GPIO drives nothing
        {OBE | IBE | ODE | PKE | PUE, true, false},            // open drain, high: released to the pull-down
        {OBE | IBE | ODE | PKE | PUE | PUS(2), false, false},  // open drain pulls low
        {OBE | IBE | ODE | PKE | PUE | PUS(2), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.padRegister);
        Write(PadRegister(pad), c.padRegister);
        Write(kGpio2 + (c.latchHigh ? PSOR : PCOR), bit);
        EXPECT_EQ(Read(kGpio2 + PDIR) & bit, c.input ? bit : 0u);
    }
}

TEST_F(VybridGpioSimTest, IomuxRegistersHoldOnlyTheirBits) {
    Open("vybrid");
    EXPECT_EQ(Read(PadRegister(50)), 0u);      // GPIO mode, buffers off
    EXPECT_EQ(Read(PadRegister(36)), MUX(2));  // I2C0 SCL of the boot routing
    EXPECT_EQ(Read(PadRegister(66)), MUX(3));  // I2C2 SCL
    Write(PadRegister(0), 0xFFFFFFFF);
    EXPECT_EQ(Read(PadRegister(0)), 0x00703FFFu);
    Write(PadRegister(134), 0xFFFFFFFF);
    EXPECT_EQ(Read(PadRegister(134)), 0x00703FFFu);
    Write(kIomuxc + 0x2EC, 0xFFFFFFFF);  // the first input select
    EXPECT_EQ(Read(kIomuxc + 0x2EC), 0x3u);
    Write(kIomuxc + 0x3AC, 0xFFFFFFFF);  // the last
    EXPECT_EQ(Read(kIomuxc + 0x3AC), 0x3u);
    Write(kIomuxc + 0x3B0, 0xFFFFFFFF);
    EXPECT_EQ(Read(kIomuxc + 0x3B0), 0u);
}

TEST_F(VybridGpioSimTest, PadsOfAnI2cControllerAreOnItsBus) {
    Open("vybrid");
    sim::I2cBus& bus = *sim::FindI2cBus(*board_, "I2C1");
    sim::VybridGpioBlock& gpio = Gpio();
    EXPECT_TRUE(Reaches(0));
    EXPECT_EQ(Connected(bus), 1u);

    // PTB14 (GPIO 36) to GPIO mode: the controller loses SCL, until PTA12 (GPIO 5) takes it in
    // its I2C mode.
    Write(PadRegister(36), IBE);
    EXPECT_FALSE(Reaches(0));
    EXPECT_EQ(Connected(bus), 0u);
    Write(PadRegister(5), MUX(7));
    EXPECT_TRUE(Reaches(0));
    EXPECT_EQ(Connected(bus), 1u);

    // PTB15 (GPIO 37, port 1 bit 5) as a GPIO output driving low pulls SDA low; every SDA pad
    // reads it.
    const std::uint32_t bit = 1u << 5;
    Write(kGpio1 + PCOR, bit);
    Write(PadRegister(37), OBE | IBE);
    EXPECT_TRUE(gpio.GpioPullsLineLow(0, sim::I2cLine::Sda));
    EXPECT_FALSE(bus.LineHigh(sim::I2cLine::Sda));
    EXPECT_EQ(Read(kGpio1 + PDIR) & bit, 0u);
    EXPECT_FALSE(gpio.PadLevel(125));  // PTE20, the other SDA pad
    EXPECT_TRUE(bus.LineHigh(sim::I2cLine::Scl));
    Write(kGpio1 + PSOR, bit);
    EXPECT_TRUE(bus.LineHigh(sim::I2cLine::Sda));
    EXPECT_EQ(Read(kGpio1 + PDIR) & bit, bit);

    // A slave holding SDA shows on the pad although the pad drives high.
    sim::I2cFaultConfig stuck;
    stuck.kind = sim::I2cFaultKind::LineStuckLow;
    stuck.stuckLine = sim::I2cLine::Sda;
    std::string error;
    ASSERT_TRUE(bus.SetFault(stuck, error)) << error;
    EXPECT_EQ(Read(kGpio1 + PDIR) & bit, 0u);
    bus.ClearFaults();
    EXPECT_EQ(Read(kGpio1 + PDIR) & bit, bit);
}

// As on i.MX: a GPIO output driving a held line high is reported once, when the fight begins;
// with open drain the pad only lets go.
TEST_F(VybridGpioSimTest, AGpioDrivingAHeldLineHighIsAContention) {
    Open("vybrid");
    std::vector<std::string> notices;
    CollectNotices(notices);
    sim::I2cBus& bus = *sim::FindI2cBus(*board_, "I2C1");
    ASSERT_NO_FATAL_FAILURE(HoldLow(bus, sim::I2cLine::Sda));
    // PTB15 (GPIO 37, port 1 bit 5) carries the SDA of the bus.
    const std::uint32_t bit = 1u << 5;
    Write(kGpio1 + PSOR, bit);
    Write(PadRegister(37), OBE | IBE | ODE);
    EXPECT_TRUE(notices.empty());
    Write(PadRegister(37), OBE | IBE);  // push-pull: the pad drives high
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "I2C1 SDA: contention: GPIO 37 (pad 37) drives the line high while it is held low");
    Write(PadRegister(37), OBE | IBE | PKE);  // still fighting: no second notice
    EXPECT_EQ(notices.size(), 1u);
    EXPECT_FALSE(bus.LineHigh(sim::I2cLine::Sda));  // the low side wins
    Write(kGpio1 + PCOR, bit);
    Write(kGpio1 + PSOR, bit);  // a new fight
    EXPECT_EQ(notices.size(), 2u);
}

TEST_F(VybridGpioSimTest, OnlyVybridBoardsHaveTheBlock) {
    for (const char* preset : {"vybrid-500000", "imx7", "tegra3"}) {
        Open(preset);
        EXPECT_EQ(board_->Find(sim::kVybridGpioComponent) != nullptr, std::string(preset) == "vybrid-500000") << preset;
        board_.reset();
        std::string error;
        ASSERT_TRUE(sim::Board::PowerCycle(state_.path(), error)) << error;
    }
}

}  // namespace
