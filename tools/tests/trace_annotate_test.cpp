// tandrel-board trace --annotate: each transfer named by its device and register and decoded
// as the models know them; --last and --clear.
#include "tool_run.h"

namespace i2c_tool_test {
namespace {

using TraceAnnotateTest = ToolTest;

// Runs a fixed series of commands and compares the annotated trace with one expected line per
// command, in the same order. The commands depend on each other: the third reads through the
// pointer that the second left at TOS.
TEST_F(TraceAnnotateTest, TransfersAreNamedAndDecoded) {
    const std::vector<std::vector<std::string>> transfers = {
        {"get", "1", "0x48", "0", "-w", "2"},
        {"set", "1", "0x48", "3", "0x5000", "-w", "2"},
        {"get", "1", "0x48", "-w", "2"},  // the pointer stays at TOS
        {"set", "1", "0x68", "0", "0x30", "0x59", "0x23", "0x03", "0x28", "0x02", "0x24"},
        {"get", "1", "0x68", "0", "-c", "7"},
        {"set", "1", "0x68", "7", "0x10"},
        {"set", "9", "0x57", "0x0abc", "1", "2", "-r", "16"},
        {"get", "9", "0x55", "0x10", "-c", "2"},
        {"get", "1", "0x51", "0"},
        {"get", "2", "0x1a", "0x20"},
    };
    // Exit codes are ignored on purpose: nothing answers at 0x51, and that failed transfer has to
    // appear in the trace as well.
    for (const auto& words : transfers) Tool(words);
    // The LM75 holds whole degrees in the high byte: 0x19 is 25 and 0x50 is 80. The DS1307's bytes
    // are BCD, seconds first, so 30 59 23 reads as 23:59:30, and the 03 after them is the weekday.
    // Address 0x55 is the upper block of the 512-byte EEPROM, so its offset 0x10 becomes 0x110.
    const std::vector<std::string> expected = {
        "I2C1 lm75@48 TEMP -> 0x1900 = 25.0 degC",
        "I2C1 lm75@48 TOS <- 0x5000 = 80.0 degC",
        "I2C1 lm75@48 TOS -> 0x5000 = 80.0 degC",
        "I2C1 ds1307@68 set time <- 2024-02-28 23:59:30, clock running",
        "I2C1 ds1307@68 time -> 2024-02-28 23:59:30, clock running",
        "I2C1 ds1307@68 CONTROL <- 0x10",
        "I2C4 eeprom@57 write 0x0abc <- 01 02",
        "I2C4 eeprom@55 read 0x110 -> ff ff",
        "I2C1 0x51 (no device in the profile): no acknowledge",
        "I2C2 regfile@1a read 0x20 -> 00",
    };
    const ToolRun trace = Board({"trace", "--annotate"});
    ASSERT_EQ(trace.exitCode, 0) << trace.err;
    std::vector<std::string> lines = Annotations(trace.out);
    // The clock may have ticked between setting and reading it.
    if (lines.size() > 4 && lines[4].starts_with("I2C1 ds1307@68 time -> 2024-02-28 23:59:3")) lines[4] = expected[4];
    EXPECT_EQ(lines, expected);

    EXPECT_EQ(Annotations(Board({"trace", "--annotate", "--last", "2"}).out),
              std::vector<std::string>(expected.end() - 2, expected.end()));
    // Without --annotate the same transfer appears as bare bus symbols.
    EXPECT_EQ(Annotations(Board({"trace", "--last", "1"}).out),
              std::vector<std::string>{"I2C2 S 1AW A 20 A Sr 1AR A 00 N P"});
    // The filter takes the controller's name: the transfers at indexes 6 and 7 were asked for
    // through instance 9 but ran on I2C4.
    EXPECT_EQ(Annotations(Board({"trace", "--annotate", "I2C4"}).out),
              std::vector<std::string>(expected.begin() + 6, expected.begin() + 8));
    ASSERT_EQ(Board({"trace", "--clear"}).exitCode, 0);
    EXPECT_EQ(Board({"trace", "--annotate"}).out, "");
    // Clearing cannot be limited to one bus, so naming one is refused as a usage error.
    const ToolRun refused = Board({"trace", "--clear", "I2C1"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("--clear empties the trace of every bus"), std::string::npos) << refused.err;
}

}  // namespace
}  // namespace i2c_tool_test
