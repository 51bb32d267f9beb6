// The simulated Tegra GPIO controller and pin multiplexers, register by register. Addresses and
// bit positions are the SoCs' (written out here, not taken from the model).
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "board_register_test.h"
#include "sim/board.h"
#include "sim/i2c_bus.h"
#include "sim/tegra_gpio.h"

namespace {

constexpr std::uint64_t kGpio = 0x6000D000;
constexpr std::uint64_t kTegra2Pinmux = 0x70000000;
constexpr std::uint64_t kTegra3Pinmux = 0x70003000;
constexpr std::uint64_t CNF = 0x00, OE = 0x10, OUT = 0x20, IN = 0x30;

class TegraGpioSimTest : public BoardRegisterTest {
protected:
    sim::TegraGpioBlock& Gpio() { return *board_->Find<sim::TegraGpioBlock>(sim::kTegraGpioComponent); }
    bool Connected(const char* controller) {
        sim::Board::Lock lock(*board_);
        return sim::FindI2cBus(*board_, controller)->StateLocked().controllerConnected != 0;
    }
};

TEST_F(TegraGpioSimTest, MaskedWritesChangeOnlyTheSelectedBitsOnBothBankSpacings) {
    struct Case {
        const char* preset;
        std::uint64_t port;    // bank 1, port 2
        std::uint64_t masked;  // its masked configuration register
    };
    for (const Case& c : {Case{"tegra2", kGpio + 0x088, kGpio + 0x888}, Case{"tegra3", kGpio + 0x108, kGpio + 0x188}}) {
        SCOPED_TRACE(c.preset);
        Open(c.preset);
        for (const std::uint64_t reg : {CNF, OE, OUT}) {
            Write(c.port + reg, 0x1FFF0);  // eight bits per port
            EXPECT_EQ(Read(c.port + reg), 0xF0u);
            Write(c.masked + reg, 0x0381);  // bit 0 to 1, bit 1 to 0, bit 7 not selected
            EXPECT_EQ(Read(c.port + reg), 0xF1u);
            Write(c.masked + reg, 0x1000);  // bit 4 to 0
            EXPECT_EQ(Read(c.port + reg), 0xE1u);
            EXPECT_EQ(Read(c.masked + reg), 0u);
        }
        const std::uint32_t input = Read(c.port + IN);
        Write(c.port + IN, ~input & 0xFF);  // read only
        EXPECT_EQ(Read(c.port + IN), input);
        board_.reset();
    }
}

TEST_F(TegraGpioSimTest, MultiplexerWordsHoldOnlyTheirFields) {
    Open("tegra2");
    // Tristate 0x20 has no group at bit 9; function 0x98 none at bits 12-13 and 24-25.
    Write(kTegra2Pinmux + 0x20, 0xFFFFFFFF);
    EXPECT_EQ(Read(kTegra2Pinmux + 0x20), 0xFDFFu);
    Write(kTegra2Pinmux + 0x98, 0xFFFFFFFF);
    EXPECT_EQ(Read(kTegra2Pinmux + 0x98), 0xFCFFCFFFu);
    Write(kTegra2Pinmux + 0x868, 0xFFFFFFFF);  // drive strength: not modelled
    EXPECT_EQ(Read(kTegra2Pinmux + 0x868), 0u);
    board_.reset();

    Open("tegra3");
    struct Case {
        std::uint64_t offset;
        std::uint32_t bits;
    };
    // CLK_32K_OUT (GPIO 0); GEN1_I2C_SCL (GPIO 20, open drain); VI_D1 (GPIO 29, I/O reset);
    // beyond the last pin.
    for (const Case& c : {Case{0x31C, 0xBF}, Case{0x1A4, 0xFF}, Case{0x128, 0x1BF}, Case{0x3E4, 0}}) {
        Write(kTegra3Pinmux + c.offset, 0xFFFFFFFF);
        EXPECT_EQ(Read(kTegra3Pinmux + c.offset), c.bits) << std::hex << c.offset;
    }
    EXPECT_EQ(Gpio().PinmuxWrites(), 4u);
}

TEST_F(TegraGpioSimTest, Tegra2PadsFollowTheirGroup) {
    Open("tegra2");
    sim::TegraGpioBlock& gpio = Gpio();
    // GPIO 3: bank 0, port 0, bit 3, in DAP2 (tristate 0x14 bit 8, pull 0xA0 bits 12-13).
    for (const std::uint64_t reg : {CNF, OE, OUT}) Write(kGpio + reg, 0x08);
    EXPECT_TRUE(gpio.PadLevel(3));
    EXPECT_EQ(Read(kGpio + IN), 0x08u);
    Write(kTegra2Pinmux + 0x14, 1u << 8);  // tristated: the pad drives nothing, no pull reads 0
    EXPECT_FALSE(gpio.PadLevel(3));
    Write(kTegra2Pinmux + 0xA0, 2u << 12);  // the group's pull-up
    EXPECT_TRUE(gpio.PadLevel(3));
    EXPECT_TRUE(gpio.PadLevel(5));
    EXPECT_FALSE(gpio.PadLevel(6));  // another group
    EXPECT_EQ(Read(kGpio + IN), 0x3Cu);
}

TEST_F(TegraGpioSimTest, Tegra3InputEnableAndOpenDrain) {
    Open("tegra3");
    // GPIO 243: bank 7, port 2, bit 3; its pin register at 0x3E0 has the open-drain bit.
    const std::uint64_t port = kGpio + 0x708;
    for (const std::uint64_t reg : {CNF, OE, OUT}) Write(port + reg, 0x08);
    EXPECT_EQ(Read(port + IN), 0u);  // input disabled
    Write(kTegra3Pinmux + 0x3E0, 0x20);
    EXPECT_EQ(Read(port + IN), 0x08u);
    Write(kTegra3Pinmux + 0x3E0, 0x60);  // open drain: high lets go, and nothing pulls up
    EXPECT_EQ(Read(port + IN), 0u);
    Write(kTegra3Pinmux + 0x3E0, 0x68);
    EXPECT_EQ(Read(port + IN), 0x08u);
}

TEST_F(TegraGpioSimTest, ControllersReachTheirBusesOnlyThroughTheirPads) {
    Open("tegra3");
    EXPECT_TRUE(Connected("I2C1"));
    EXPECT_TRUE(Connected("I2C3"));
    // GPIO 217 (CAM_I2C_SCL, register 0x290) boots in function 1, I2C3.
    EXPECT_EQ(Read(kTegra3Pinmux + 0x290) & 0x3, 1u);
    Write(kTegra3Pinmux + 0x290, 0x20);  // function 0
    EXPECT_FALSE(Connected("I2C3"));
    Write(kTegra3Pinmux + 0x290, 0x31);  // function 1, tristated
    EXPECT_FALSE(Connected("I2C3"));
    Write(kTegra3Pinmux + 0x290, 0x21);
    EXPECT_TRUE(Connected("I2C3"));
    // GPIO 21 (I2C1 SDA: bank 0, port 2, bit 5) as a GPIO: off the controller, low as an output.
    Write(kGpio + 0x08 + CNF, 0x20);
    EXPECT_FALSE(Connected("I2C1"));
    EXPECT_TRUE(sim::FindI2cBus(*board_, "I2C1")->LineHigh(sim::I2cLine::Sda));
    Write(kGpio + 0x08 + OE, 0x20);
    EXPECT_FALSE(sim::FindI2cBus(*board_, "I2C1")->LineHigh(sim::I2cLine::Sda));
    board_.reset();

    Open("tegra2");
    Write(kTegra2Pinmux + 0x14, 1u << 25);  // RM (GPIO 20 and 21) tristated
    EXPECT_FALSE(Connected("I2C1"));
    EXPECT_TRUE(Connected("I2C4"));  // no pads of its own
}

// As on i.MX: a GPIO output driving a held line high is reported once, when the fight begins,
// with the pad named by its GPIO port; with open drain the pad only lets go.
TEST_F(TegraGpioSimTest, AGpioDrivingAHeldLineHighIsAContention) {
    Open("tegra3");
    std::vector<std::string> notices;
    CollectNotices(notices);
    sim::I2cBus& bus = *sim::FindI2cBus(*board_, "I2C1");
    ASSERT_NO_FATAL_FAILURE(HoldLow(bus, sim::I2cLine::Sda));
    // GPIO 21 (I2C1 SDA: bank 0, port 2, bit 5), its pin register at 0x1A0 with open drain.
    Write(kTegra3Pinmux + 0x1A0, 0x60);
    for (const std::uint64_t reg : {OUT, CNF, OE}) Write(kGpio + 0x08 + reg, 0x20);
    EXPECT_TRUE(notices.empty());
    Write(kTegra3Pinmux + 0x1A0, 0x20);  // push-pull: the pad drives high
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "I2C1 SDA: contention: GPIO 21 (pad PC5) drives the line high while it is held low");
    EXPECT_FALSE(bus.LineHigh(sim::I2cLine::Sda));  // the low side wins
    Write(kGpio + 0x08 + OUT, 0);
    Write(kGpio + 0x08 + OUT, 0x20);  // a new fight
    EXPECT_EQ(notices.size(), 2u);
}

TEST_F(TegraGpioSimTest, OnlyTegraBoardsHaveTheBlockAndItsPadsMustExist) {
    for (const char* preset : {"imx7", "tegra2", "tegra3", "tegra3-ombrel"}) {
        Open(preset);
        EXPECT_EQ(board_->Find(sim::kTegraGpioComponent) != nullptr, std::string(preset) != "imx7") << preset;
        board_.reset();
    }
    // GPIO 222 has no pad on the Tegra 2.
    const std::string path = state_.path() + "/tegra2-bad.toml";
    std::ofstream(path) << "module_type = \"zentaro\"\nmain_id = 0x411FC090\n"
                           "[[i2c]]\nname = \"I2C1\"\nindex = 0\n"
                           "[[i2c.pads]]\nline = \"scl\"\ngpio = 222\nmode = 0\n";
    std::string error;
    EXPECT_EQ(sim::Board::Open(state_.path(), path, error), nullptr);
    EXPECT_NE(error.find("GPIO 222"), std::string::npos) << error;
}

}  // namespace
