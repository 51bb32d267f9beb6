// Every refusal and failure: one line on standard error that names it, nothing on standard
// output, exit code 2 for usage and configuration, 1 for a transfer that failed.
#include "tool_run.h"

namespace i2c_tool_test {
namespace {

using ErrorsTest = ToolTest;

// One command line of the tool with the exit code and the message it must end in; both tables
// below are built from it.
struct ErrorCase {
    std::vector<std::string> words;
    int exitCode;
    std::string message;  // standard error, after "tandrel-i2c: "
};

// Compares the message as a prefix, so a case may stop at the part that matters, as "not an
// instance" does, and the help line that follows an unknown command does not disturb it. A message
// given with its line end pins the first line completely.
void ExpectError(const ToolRun& run, const ErrorCase& c) {
    // The words go into every failure text, since the line number alone would not tell which table
    // entry failed.
    const std::string words = ::testing::PrintToString(c.words);
    EXPECT_EQ(run.exitCode, c.exitCode) << words << "\n" << run.err;
    EXPECT_EQ(run.out, "") << words;
    EXPECT_TRUE(run.err.starts_with("tandrel-i2c: " + c.message)) << words << "\n" << run.err;
    EXPECT_TRUE(run.err.ends_with("\n") && run.err.find('\r') == std::string::npos) << words;
}

TEST_F(ErrorsTest, UsageAndConfigurationErrorsAreRefusedBeforeTheBus) {
    WriteBytes(PathOf("big.bin"), std::string(4097, 'x'));
    // Several cases sit just one above a limit (0x100 for 8 bits, 0x10000 for 16, 0x400 for a
    // ten-bit address), so a limit that slips by one shows up. The last three transfer cases reach
    // the three refusals of WhyNotOneTransfer in turn. In the w5 case r1 has no address and takes
    // over 0x50, so the address check passes and the length of five is what gets refused.
    const ErrorCase cases[] = {
        {{"frobnicate"}, 2, "no command \"frobnicate\""},
        {{}, 2, "A subcommand is required"},
        {{"get", "x", "0x50"}, 2, "not an instance (1-9 or I2C1-I2C9): x"},
        {{"get", "0", "0x50"}, 2, "not an instance"},
        {{"get", "I2C10", "0x50"}, 2, "not an instance"},
        {{"get", "7", "0x50", "0"}, 2, "no such instance I2C7 on this module: it has no pins"},
        {{"get", "1"}, 2, "expected INSTANCE and ADDRESS"},
        {{"get", "1", "0x80", "0"}, 2, "address 0x80 does not fit 7 bits"},
        {{"get", "1", "0x400", "0", "--ten-bit"}, 2, "the address 0x400 is above 0x3ff"},
        {{"get", "1", "fifty"}, 2, "not a number for the address: fifty"},
        {{"get", "1", "0x50", "0x100"}, 2, "the register 0x100 is above 0xff"},
        {{"get", "1", "0x50", "0x10000", "-r", "16"}, 2, "the register 0x10000 is above 0xffff"},
        {{"get", "1", "0x50", "0", "1"}, 2, "unexpected word: 1"},
        {{"get", "1", "0x50", "-w", "5"}, 2, "--width: Value 5 not in range"},
        {{"get", "1", "0x50", "-r", "12"}, 2, "--register-bits: 12 not in"},
        {{"get", "1", "0x50", "-w", "2", "-c", "2"}, 2, "--width and --count do not go together"},
        {{"set", "1", "0x50", "0"}, 2, "expected a VALUE or BYTES"},
        {{"get", "1", "0x50", "0", "-c", "2", "--le"}, 2, "--le orders a value's bytes"},
        {{"set", "1", "0x50", "5", "-r", "0", "--verify"}, 2, "--verify reads back from the register"},
        {{"set", "1", "0x50", "0", "0x100"}, 2, "the value 0x100 is above 0xff"},
        {{"set", "1", "0x50", "0", "0x10000", "-w", "2"}, 2, "the value 0x10000 is above 0xffff"},
        {{"set", "1", "0x50", "0", "1", "2", "-w", "2"}, 2, "--width is for one VALUE"},
        {{"set", "1", "0x50", "0", "1", "0x1ff"}, 2, "the byte 0x1ff is above 0xff"},
        {{"dump", "1", "0x50", "--range", "0x20", "0x10"}, 2, "the range 0x20 0x10 is empty"},
        {{"dump", "1", "0x50", "--range", "0", "0x100"}, 2, "the last offset 0x100 is above 0xff"},
        {{"dump", "1", "0x50", "--binary", "--json"}, 2, "--binary excludes --json"},
        {{"scan", "1", "--range", "0", "0x80"}, 2, "the last address 0x80 is above 0x7f"},
        {{"scan", "1", "--probe", "loud"}, 2, "--probe: loud not in"},
        {{"transfer", "1", "r1"}, 2, "the first message needs its address: r1"},
        {{"transfer", "1", "w2@0x50", "1"}, 2, "w2@0x50 needs 2 data bytes"},
        {{"transfer", "1", "x1@0x50"}, 2, "not a message"},
        {{"transfer", "1", "r0@0x50"}, 2, "a read of no bytes: r0@0x50"},
        {{"transfer", "1", "w1@0x50", "0", "w1", "1"},
         2,
         "cannot carry this message list: the I2C library carries one write"},
        {{"transfer", "1", "w5@0x50", "1", "2", "3", "4", "5", "r1"},
         2,
         "cannot carry this message list: the I2C library sends 1 to 4"},
        {{"transfer", "1", "w1@0x50", "0", "r1@0x51"},
         2,
         "cannot carry this message list: the I2C library reads back only"},
        {{"eeprom", "write", "1", "0x50", PathOf("missing.bin")}, 2, "cannot read " + PathOf("missing.bin")},
        {{"eeprom", "write", "9", "0x57", PathOf("big.bin")},
         2,
         PathOf("big.bin") + " holds 4097 bytes, the EEPROM 4096"},
        {{"eeprom", "read", "2", "0x1a", PathOf("out.bin")}, 2, "the board names no EEPROM at 0x1a on I2C2"},
        {{"eeprom", "erase", "1", "0x50", PathOf("out.bin")}, 2, "action: erase not in"},
    };
    // The whole table runs before the trace is looked at, so a single check covers all the cases,
    // though it does not say which one reached the bus.
    for (const ErrorCase& c : cases) ExpectError(Tool(c.words), c);
    // Nothing was sent: the trace is as empty as the bus.
    EXPECT_EQ(Board({"trace"}).out, "");
}

// Puts a fault on I2C1, runs the tool against it, expects exit code 1 with the cause, and clears
// up before the next case.
TEST_F(ErrorsTest, FailedTransfersNameTheirCause) {
    // What each fault makes the tool say (the cause as the I2C library records it).
    struct FaultCase {
        // Left empty, no fault is set: the first case gets its missing acknowledge from address
        // 0x51 alone.
        std::vector<std::string> fault;  // after "fault I2C1"
        ErrorCase error;
    };
    const FaultCase cases[] = {
        {{}, {{"get", "1", "0x51", "0"}, 1, "read from I2C1: no acknowledge at address 0x51\n"}},
        // The address and the register byte are taken, the first data byte is not.
        {{"nack", "0x50", "2"},
         {{"set", "1", "0x50", "0x10", "1", "2", "3"}, 1, "write to I2C1: no acknowledge at data byte 0 from 0x50\n"}},
        {{"hold-sda", "forever"}, {{"get", "1", "0x50", "0"}, 1, "read from I2C1: the bus is held low\n"}},
        {{"arbitration", "1"}, {{"get", "1", "0x50", "0"}, 1, "read from I2C1: arbitration lost\n"}},
        {{"stuck", "scl"}, {{"get", "1", "0x50", "0"}, 1, "read from I2C1: the bus is held low\n"}},
    };
    for (const FaultCase& c : cases) {
        std::vector<std::string> fault{"fault", "I2C1"};
        fault.insert(fault.end(), c.fault.begin(), c.fault.end());
        // An assertion, because without the fault in place the tool's result would say nothing
        // about the case; it ends the test there.
        if (!c.fault.empty()) { ASSERT_EQ(Board(fault).exitCode, 0) << ::testing::PrintToString(fault); }
        ExpectError(Tool(c.error.words), c.error);
        // Clearing and resetting follow each case, so that a lasting fault such as hold-sda
        // forever does not spill into the next one. If either fails the test stops, as later cases
        // would be judged on a disturbed bus.
        ASSERT_EQ(Board({"fault", "I2C1", "clear"}).exitCode, 0);
        ASSERT_EQ(Board({"reset"}).exitCode, 0);
    }
}

TEST_F(ErrorsTest, HelpForEachCommandAndTheVersion) {
    const struct {
        const char* command;
        // Whether the command's help must mention --json. The check below works both ways, so
        // giving set or eeprom that flag means changing this table too.
        bool json;
    } commands[] = {{"scan", true}, {"get", true},      {"set", false},
                    {"dump", true}, {"transfer", true}, {"eeprom", false}};
    for (const auto& c : commands) {
        const ToolRun run = Tool({c.command, "--help"});
        EXPECT_EQ(run.exitCode, 0) << c.command;
        EXPECT_NE(run.out.find(std::string("Usage: tandrel-i2c ") + c.command + " [OPTIONS]"), std::string::npos)
            << run.out;
        EXPECT_EQ(run.out.find("--json") != std::string::npos, c.json) << c.command;
    }
    const ToolRun version = Tool({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // The version itself is not compared, so a new one leaves the test valid.
    EXPECT_TRUE(version.out.starts_with("tandrel-i2c ") && version.out.ends_with("\n")) << version.out;
}

// Runs set and get without --settings beside a file whose values would show if they were used:
// offsetwidth=2 would send a 16-bit register address, and datawidth=255 would be refused as a
// value width.
TEST_F(ErrorsTest, TheSettingsFileIsNeitherReadNorWritten) {
    // A dialog session left String mode and 16-bit offsets: the tool's defaults stay 1 byte, 8 bits.
    const std::string settings = "[i2c]\ninstance=2\nspeed=400000\nslaveaddrsize=7\noffsetwidth=2\ndatawidth=255\n";
    const std::string path = PathOf("fs/Windows/Tandrel.ini");
    ASSERT_EQ(Board({"show"}).exitCode, 0);
    std::filesystem::create_directories(PathOf("fs/Windows"));
    WriteBytes(path, settings);
    ASSERT_EQ(Tool({"set", "1", "0x50", "0x10", "0xab"}).exitCode, 0);
    // An EEPROM does not acknowledge during its internal write cycle, so a read sent straight
    // after the set could fail.
    WaitOutTheWriteCycle();
    // Cleared after the set, so that the transfer looked for below is the get's.
    ASSERT_EQ(Board({"trace", "--clear"}).exitCode, 0);
    EXPECT_EQ(Tool({"get", "1", "0x50", "0x10"}).out, "0xab\n");
    // One byte, 10, stands between the write address and the repeated START, and one byte, AB, is
    // read before the final N: 8 register bits and a width of 1. A 16-bit offset would put two
    // bytes there.
    EXPECT_NE(Board({"trace"}).out.find("I2C1 S 50W A 10 A Sr 50R A AB N P"), std::string::npos);
    // Compared after both commands have run, so a rewrite by either the set or the get would be
    // noticed.
    EXPECT_EQ(ReadBytes(path), settings);
}

}  // namespace
}  // namespace i2c_tool_test
