// tandrel-board's I2C commands, run as the real program on the test's state folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "sim/board.h"
#include "sim/i2c_bus.h"
#include "state_dir_fixture.h"

namespace {

using sim::I2cStatus;

// Exit code and text of one run of the program. An exit code of -1 means that the pipe could not
// be opened or that the program did not end by exiting, for example because a signal killed it.
struct ToolRun {
    int exitCode;
    std::string output;  // standard output and standard error
};

// The shell splits the arguments, so they are written as on a command line and need their own
// quoting for special characters. Both output streams come back merged in one string.
ToolRun Tool(const std::string& arguments) {
    const std::string command = ce_testing::BinDir() + "/tandrel-board " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return {-1, ""};
    std::string output;
    std::array<char, 4096> chunk{};
    // Reads until end of file before pclose waits for the program, so a long output cannot block
    // it on a full pipe. The byte count goes along because fread adds no terminating zero.
    for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;) output.append(chunk.data(), n);
    const int status = ::pclose(pipe);
    // pclose returns a wait status and not the exit code itself, so the code has to be unpacked.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// The test holds the board open in its own process while each tool run is a separate process on
// the same state. What the tool sets is therefore checked through bus_, and what bus_ does is
// checked in the tool's output.
class I2cToolTest : public ce_testing::FreshModuleTest {
protected:
    void SetUp() override {
        std::string error;
        board_ = sim::Board::Open(state_.path(), "imx7", error);
        ASSERT_TRUE(board_) << error;
        bus_ = sim::FindI2cBus(*board_, "I2C1");
    }
    // Register bytes of the device at `address`: pointer `reg`, then `count` bytes read.
    std::vector<std::uint8_t> ReadRegister(std::uint8_t address, std::uint8_t reg, int count) {
        std::vector<std::uint8_t> bytes;
        // The chain stops at the first step that is not acknowledged, and the result is then
        // empty. The STOP below is made in either case.
        if (bus_->Start().status == I2cStatus::Ack && bus_->Address(address << 1).status == I2cStatus::Ack &&
            bus_->WriteByte(reg).status == I2cStatus::Ack && bus_->RepeatedStart().status == I2cStatus::Ack &&
            bus_->Address((address << 1) | 1).status == I2cStatus::Ack) {
            // The argument is the acknowledge: true for each byte but the last, so a count of 2
            // gives true, then false.
            for (int i = 0; i < count; ++i) bytes.push_back(bus_->ReadByte(i + 1 < count).data);
        }
        sim::WaitUntilNs(bus_->Stop().doneNs);
        return bytes;
    }

    std::unique_ptr<sim::Board> board_;
    sim::I2cBus* bus_ = nullptr;
};

TEST_F(I2cToolTest, BadArgumentsAreRefusedWithUsageAndChangeNothing) {
    // The device listing is the reference for "nothing changed": it is taken before the refused
    // commands and compared as a whole after them.
    const ToolRun before = Tool("devices");
    ASSERT_EQ(before.exitCode, 0) << before.output;
    // Besides missing and unparsable arguments, the list has well-formed ones that do not fit the
    // board: unknown controllers, counts just outside the range (0 and 65536), a temperature for
    // the EEPROM at 0x50 and a dump of the sensor at 0x48.
    const char* refused[] = {
        "fault",
        "fault I2C1",
        "fault I2C9 arbitration 1",
        "fault I2C1 arbitration 0",
        "fault I2C1 arbitration 65536",
        "fault I2C1 arbitration x",
        "fault I2C1 hold-sda 0",
        "fault I2C1 hold-sda -3",
        "fault I2C1 hold-sda 9 0x51",
        "fault I2C1 nack 0x50",
        "fault I2C1 nack 0x99 1",
        "fault I2C1 stuck scx",
        "fault I2C1 clear now",
        "fault I2C1 melt",
        "sensor I2C1 0x48",
        "sensor I2C1 0x48 126",
        "sensor I2C1 0x48 warm",
        "sensor I2C1 0x50 20",
        "sensor I2C1 0x4G 20",
        "eeprom I2C1 0x50",
        "eeprom I2C1 0x50 load",
        "eeprom I2C1 0x48 dump",
        "eeprom I2C7 0x50 dump",
        "trace I2C8",
        "trace --follow --vcd x.vcd",
        "devices I2C5",
    };
    for (const char* arguments : refused) {
        const ToolRun run = Tool(arguments);
        // Both the code 2 and the usage text are required, so a command that fails for another
        // reason does not pass as refused.
        EXPECT_EQ(run.exitCode, 2) << arguments << "\n" << run.output;
        EXPECT_NE(run.output.find("Usage: tandrel-board"), std::string::npos) << arguments << "\n" << run.output;
    }
    EXPECT_EQ(Tool("devices").output, before.output);
}

TEST_F(I2cToolTest, SensorAndFaultReachTheBus) {
    ASSERT_EQ(Tool("sensor I2C1 0x48 -5.5").exitCode, 0);
    // The reading is a 9-bit two's complement count of half degrees in the top bits of two bytes:
    // -11 is 0x1F5, and shifted left by 7 it is 0xFA80.
    EXPECT_EQ(ReadRegister(0x48, 0x00, 2), (std::vector<std::uint8_t>{0xFA, 0x80}));  // -11 half degrees
    // A count of 1 is used up by the address step below.
    ASSERT_EQ(Tool("fault I2C1 arbitration 1").exitCode, 0);
    ASSERT_EQ(bus_->Start().status, I2cStatus::Ack);
    EXPECT_EQ(bus_->Address(0x48 << 1).status, I2cStatus::ArbitrationLost);
    // The controller name is given in lower case here and still has to match.
    ASSERT_EQ(Tool("fault i2c1 stuck sda").exitCode, 0);
    EXPECT_NE(Tool("devices I2C1").output.find("SDA stuck low"), std::string::npos);
    EXPECT_EQ(bus_->Start().status, I2cStatus::BusBusy);
    ASSERT_EQ(Tool("fault I2C1 clear").exitCode, 0);
    // Same format as above: 0x5000 is 160 half degrees, 80 degrees, the usual power-on value of
    // this LM75 register.
    EXPECT_EQ(ReadRegister(0x48, 0x03, 2), (std::vector<std::uint8_t>{0x50, 0x00}));
}

TEST_F(I2cToolTest, TheClockShowsTheTimeNowInItsOwnHourMode) {
    // 12:00:00 PM on 2024-02-28 in 12-hour mode, running; then two minutes pass without a bus access.
    ASSERT_EQ(bus_->Start().status, I2cStatus::Ack);
    bus_->Address(0x68 << 1);
    // The first byte sets the register pointer, the rest are BCD from the seconds on. Seconds 0x00
    // has bit 7 clear, so the clock runs. Hours 0x72 is 0x40 for 12-hour mode, 0x20 for PM and
    // 0x12 for twelve.
    for (std::uint8_t byte : std::initializer_list<std::uint8_t>{0x00, 0x00, 0x00, 0x72, 0x03, 0x28, 0x02, 0x24})
        bus_->WriteByte(byte);
    sim::WaitUntilNs(bus_->Stop().doneNs);
    {
        // The slot is shared state and needs the lock. The block ends before the tool, another
        // process on the same board, is started.
        sim::Board::Lock lock(*board_);
        // Moving the moment of setting back by 120 seconds makes the time pass without a wait.
        bus_->SlotLocked(2).model.clock.setAtNs -= 120ull * 1'000'000'000;
    }
    const std::string shown = Tool("devices I2C1").output;
    // The last digit of the seconds is left out because real time goes on between the write and
    // the listing.
    EXPECT_NE(shown.find("0x68  ds1307   2024-02-28 12:02:0"), std::string::npos) << shown;
    EXPECT_NE(shown.find(" PM, clock running"), std::string::npos) << shown;
    // Halted in 24-hour mode: 23:59:59 stands.
    ASSERT_EQ(bus_->Start().status, I2cStatus::Ack);
    bus_->Address(0x68 << 1);
    // 0xD9 is the halt bit 0x80 plus BCD 59, and hours 0x23 has the 12-hour bit clear. Only three
    // registers are written, so the date stays, and a halted clock allows a match on the full
    // time.
    for (std::uint8_t byte : std::initializer_list<std::uint8_t>{0x00, 0xD9, 0x59, 0x23}) bus_->WriteByte(byte);
    sim::WaitUntilNs(bus_->Stop().doneNs);
    EXPECT_NE(Tool("devices I2C1").output.find("2024-02-28 23:59:59, clock halted"), std::string::npos);
}

TEST_F(I2cToolTest, TraceEepromDumpAndWaveform) {
    ASSERT_EQ(bus_->Start().status, I2cStatus::Ack);
    bus_->Address(0x50 << 1);
    // The first byte is the memory address 0x11, the second the data, the letter A in ASCII.
    bus_->WriteByte(0x11);
    bus_->WriteByte(0x41);
    sim::WaitUntilNs(bus_->Stop().doneNs);
    const ToolRun trace = Tool("trace I2C1");
    EXPECT_EQ(trace.exitCode, 0);
    EXPECT_NE(trace.output.find("I2C1 S 50W A 11 A 41 A P\n"), std::string::npos) << trace.output;
    EXPECT_EQ(Tool("trace I2C2").output, "");

    const ToolRun dump = Tool("eeprom I2C1 0x50 dump");
    // The row starts at 0x10, which was never written and reads FF, so the 41 stands in second
    // place.
    EXPECT_NE(dump.output.find("0010:  FF 41 FF"), std::string::npos) << dump.output;
    EXPECT_NE(dump.output.find("|.A..............|"), std::string::npos);

    const std::string vcd = state_.path() + "/trace.vcd";
    ASSERT_EQ(Tool("trace --vcd " + vcd).exitCode, 0);
    std::ifstream file(vcd);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_TRUE(text.str().starts_with("$version tandrel-board $end\n$timescale 100 ns $end\n"));
}

}  // namespace
