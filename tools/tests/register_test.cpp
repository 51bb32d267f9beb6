// get, set, dump and transfer on the register file (I2C2 0x1A), the EEPROMs and the bus trace.
#include "tool_run.h"

namespace i2c_tool_test {
namespace {

using RegisterTest = ToolTest;

// Each case writes with one process and reads back with another, so the bytes compared have gone
// through the slave. Giving the two commands different options shows which byte landed in which
// register, and not just that a value survives a round trip.
TEST_F(RegisterTest, WidthsByteOrdersAndLeadingZeros) {
    struct Case {
        std::vector<std::string> set;  // after "set 2 0x1a"
        std::vector<std::string> get;  // after "get 2 0x1a"
        std::string out;
    };
    // 0x1234 with -w 2 goes out as 12 34, and with --le as 34 12; -c 2 lists the bytes as they
    // lie. Reading 12 34 with --le gives 0x3412. 0x12 with -w 3 is padded to 00 00 12, and the
    // output keeps the zeros. Without -w each value is one byte, so the four bytes from 0x20 can
    // be read as the single value 0xdeadbeef.
    const Case cases[] = {
        {{"0x10", "0x1234", "-w", "2"}, {"0x10", "-w", "2"}, "0x1234\n"},
        {{"0x10", "0x1234", "-w", "2"}, {"0x10", "-c", "2"}, "0x12 0x34\n"},
        {{"0x10", "0x1234", "-w", "2", "--le"}, {"0x10", "-c", "2"}, "0x34 0x12\n"},
        {{"0x10", "0x1234", "-w", "2"}, {"0x10", "-w", "2", "--le"}, "0x3412\n"},
        {{"0x10", "0x12", "-w", "3"}, {"0x10", "-w", "3"}, "0x000012\n"},
        {{"0x20", "0xde", "0xad", "0xbe", "0xef"}, {"0x20", "-w", "4"}, "0xdeadbeef\n"},
        {{"0x30", "7"}, {"0x30"}, "0x07\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> set{"set", "2", "0x1a"};
        set.insert(set.end(), c.set.begin(), c.set.end());
        std::vector<std::string> get{"get", "2", "0x1a"};
        get.insert(get.end(), c.get.begin(), c.get.end());
        const ToolRun written = Tool(set);
        // Stops at the first failed write, since the read-back would then only show what earlier
        // cases left in the registers.
        ASSERT_EQ(written.exitCode, 0) << ::testing::PrintToString(set) << written.err;
        EXPECT_EQ(written.out, "");
        const ToolRun read = Tool(get);
        EXPECT_EQ(read.exitCode, 0) << read.err;
        EXPECT_EQ(read.out, c.out) << ::testing::PrintToString(set) << " then " << ::testing::PrintToString(get);
    }
}

// Judges the bytes on the wire and not the tool's output. In the trace S is a start, Sr a repeated
// start, P a stop, W or R the direction after the address, and A or N the acknowledge after a
// byte. The rows share one slave, so their order matters: the bare r2 names no register and reads
// from wherever the rows before it left the slave.
TEST_F(RegisterTest, RegisterAddressWidthsAndByteOrderOnTheBus) {
    struct Case {
        std::vector<std::string> words;
        // Only a beginning is compared, so a row may stop before the data read when that depends
        // on what earlier rows wrote. The set with both --register-le and --le shows that the two
        // orders are separate: 0x0102 goes out as 02 01 and 0xabcd as CD AB.
        std::string trace;  // how the transfer's line begins
    };
    // (The register file takes a register address's bytes after the first as data.)
    const Case cases[] = {
        {{"get", "2", "0x1a", "0x10"}, "I2C2 S 1AW A 10 A Sr 1AR A 00 N P"},
        {{"get", "2", "0x1a", "-r", "0"}, "I2C2 S 1AR A "},
        {{"get", "2", "0x1a", "0x010203", "-r", "24"}, "I2C2 S 1AW A 01 A 02 A 03 A Sr 1AR A "},
        {{"get", "2", "0x1a", "0x010203", "-r", "24", "--register-le"}, "I2C2 S 1AW A 03 A 02 A 01 A Sr 1AR A "},
        {{"get", "2", "0x1a", "0x01020304", "-r", "32"}, "I2C2 S 1AW A 01 A 02 A 03 A 04 A Sr 1AR A "},
        {{"set", "2", "0x1a", "0x0102", "0xabcd", "-r", "16", "--register-le", "-w", "2", "--le"},
         "I2C2 S 1AW A 02 A 01 A CD A AB A P"},
        {{"set", "2", "0x1a", "0x40", "1", "2", "3"}, "I2C2 S 1AW A 40 A 01 A 02 A 03 A P"},
        {{"transfer", "2", "r2@0x1a"}, "I2C2 S 1AR A 00 A 00 N P"},
    };
    for (const Case& c : cases) {
        const ToolRun run = Tool(c.words);
        EXPECT_EQ(run.exitCode, 0) << ::testing::PrintToString(c.words) << run.err;
        const std::vector<std::string> last = Annotations(Board({"trace", "--last", "1"}).out);
        // Guards the last[0] below: an empty trace must fail here and not be indexed.
        ASSERT_EQ(last.size(), 1u);
        EXPECT_TRUE(last[0].starts_with(c.trace)) << ::testing::PrintToString(c.words) << "\n" << last[0];
    }
}

TEST_F(RegisterTest, SixteenBitRegisterAddressesVerifiedThroughTheWriteCycle) {
    // The 24C32 is busy for its write cycle after the write: the read-back waits for it.
    const ToolRun written = Tool({"set", "9", "0x57", "0x0123", "0xab", "0xcd", "-r", "16", "--verify"});
    ASSERT_EQ(written.exitCode, 0) << written.err;
    // The numbers in JSON are decimal: 0x57 is 87, 0x0123 is 291, and 0xab 0xcd are 171 and 205.
    // This read also leaves the slave's pointer at 0x0125, which the read without a register
    // further down depends on, so nothing may be put between them.
    const ToolRun read = Tool({"get", "9", "0x57", "0x0123", "-r", "16", "-c", "2", "--json"});
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(read.out,
              R"({"instance":"I2C9","address":87,"register":291,"bytes":[171,205]})"
              "\n");
    // Without a register the slave goes on from its address pointer: just past the two bytes.
    EXPECT_EQ(Tool({"get", "9", "0x57"}).out, "0xff\n");
    // With -w the JSON also holds the combined value, 0xabcd = 43981, beside its bytes; the read
    // with -c above gives the bytes alone.
    EXPECT_EQ(Tool({"get", "9", "0x57", "0x0123", "-r", "16", "-w", "2", "--json"}).out,
              R"({"instance":"I2C9","address":87,"register":291,"value":43981,"bytes":[171,205]})"
              "\n");
}

TEST_F(RegisterTest, DumpShowsRowsOfTheRangeWithTheirCharacters) {
    // Fills 0x12 to 0x16 with "Hi!", a line feed and 0xff: three printable bytes and two that are
    // not.
    ASSERT_EQ(Tool({"set", "2", "0x1a", "0x12", "0x48", "0x69", "0x21", "0x0a", "0xff"}).exitCode, 0);
    const ToolRun run = Tool({"dump", "2", "0x1a", "--range", "0x0e", "0x14"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Cells outside the range stay blank but keep their width. In row 00 fourteen cells of three
    // columns and one separating space make 43, then the gap of 4 and fourteen blank characters
    // make 18. Row 10 ends after five cells, so eleven empty ones (33) and the gap make 37. Zero
    // bytes show as dots.
    EXPECT_EQ(run.out,
              std::string("     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f    0123456789abcdef\n") +
                  "00:" + std::string(43, ' ') + "00 00" + std::string(18, ' ') + "..\n" + "10: 00 00 48 69 21" +
                  std::string(37, ' ') + "..Hi!\n");
    // Both ends of the range belong to it: 18 to 22 is five bytes.
    EXPECT_EQ(Tool({"dump", "2", "0x1a", "--range", "0x12", "0x16", "--json"}).out,
              R"({"instance":"I2C2","address":26,"first":18,"last":22,"bytes":[72,105,33,10,255]})"
              "\n");
    // The line feed here is the data byte 0x0a and 0xff follows it raw: --binary adds no newline
    // of its own.
    EXPECT_EQ(Tool({"dump", "2", "0x1a", "--range", "0x12", "0x16", "--binary"}).out, "Hi!\n\xff");
}

TEST_F(RegisterTest, TransferIsOneTransferWithARepeatedStart) {
    ASSERT_EQ(Tool({"transfer", "1", "w3@0x50", "0x10", "0xab", "0xcd"}).exitCode, 0);
    WaitOutTheWriteCycle();
    // Drops the line of the preparing write, so the trace then holds what the transfer under test
    // put on the bus.
    ASSERT_EQ(Board({"trace", "--clear"}).exitCode, 0);
    // r2 without an address goes to the slave of the message before it, 0x50. The later run spells
    // out r2@0x50 and must read the same bytes.
    const ToolRun run = Tool({"transfer", "1", "w1@0x50", "0x10", "r2"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "0xab 0xcd\n");
    const ToolRun trace = Board({"trace"});
    // One line with Sr between the two messages and a single P at its end is the proof that the
    // bus was not released between them. The text is searched for because a trace line begins with
    // other fields.
    EXPECT_NE(trace.out.find("I2C1 S 50W A 10 A Sr 50R A AB A CD N P\n"), std::string::npos) << trace.out;
    EXPECT_EQ(Tool({"transfer", "1", "w1@0x50", "0x10", "r2@0x50", "--json"}).out,
              R"({"instance":"I2C1","messages":[{"direction":"write","address":80,"bytes":[16]},)"
              R"({"direction":"read","address":80,"bytes":[171,205]}]})"
              "\n");
}

}  // namespace
}  // namespace i2c_tool_test
