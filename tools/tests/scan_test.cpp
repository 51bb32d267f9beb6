// scan: the grid, the list, a range, JSON and the instances named by the controller they reach.
#include "tool_run.h"

namespace i2c_tool_test {
namespace {

using ScanTest = ToolTest;

// Compares the whole grid, so a change of spacing fails as surely as a missing slave.
TEST_F(ScanTest, GridShowsTheSlavesOfTheInstanceUnderItsController) {
    const ToolRun run = Tool({"scan", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The scan covers 0x08 to 0x77: the first eight cells of row 00 are blank and row 70 ends
    // after 77. A cell shows the address of a slave that answered, or -- for silence.
    EXPECT_EQ(run.out,
              "I2C1: controller I2C1 (pins zentaropin_196/zentaropin_194)\n"
              "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f\n"
              "00:                         -- -- -- -- -- -- -- --\n"
              "10: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- --\n"
              "20: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- --\n"
              "30: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- --\n"
              "40: -- -- -- -- -- -- -- -- 48 -- -- -- -- -- -- --\n"
              "50: 50 -- -- -- -- -- -- -- -- -- -- -- -- -- -- --\n"
              "60: -- -- -- -- -- -- -- -- 68 -- -- -- -- -- -- --\n"
              "70: -- -- -- -- -- -- -- --\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(ScanTest, ListRangeAndProbeKinds) {
    struct Case {
        std::vector<std::string> words;
        std::string out;
    };
    // The instance may be written 1 or I2C1. Both ends of a range are probed: 0x49 to 0x68 loses
    // 0x48 but keeps 0x68, and 0x50 to 0x50 is one address. The read and quick probes must find
    // the same slaves as the default. With no instance given, each line starts with the instance's
    // name.
    const Case cases[] = {
        {{"scan", "--list", "I2C1"}, "0x48\n0x50\n0x68\n"},
        {{"scan", "--list", "1", "--range", "0x49", "0x68"}, "0x50\n0x68\n"},
        {{"scan", "--list", "1", "--range", "0x50", "0x50"}, "0x50\n"},
        {{"scan", "--list", "1", "--probe", "read"}, "0x48\n0x50\n0x68\n"},
        {{"scan", "--list", "1", "--probe", "quick"}, "0x48\n0x50\n0x68\n"},
        // Instance 9 reaches the fourth controller, with both blocks of the 24C04.
        {{"scan", "--list", "9"}, "0x54\n0x55\n0x57\n"},
        {{"scan", "--list"}, "I2C1 0x48\nI2C1 0x50\nI2C1 0x68\nI2C2 0x1a\nI2C9 0x54\nI2C9 0x55\nI2C9 0x57\n"},
    };
    for (const Case& c : cases) {
        const ToolRun run = Tool(c.words);
        EXPECT_EQ(run.exitCode, 0) << ::testing::PrintToString(c.words) << run.err;
        EXPECT_EQ(run.out, c.out) << ::testing::PrintToString(c.words);
    }
}

TEST_F(ScanTest, JsonNamesEveryInstanceWithItsController) {
    const ToolRun run = Tool({"scan", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // In decimal, first and last are 0x08 and 0x77, and the slaves that answered are 0x48, 0x50
    // and 0x68.
    EXPECT_NE(
        run.out.find(R"({"instance":"I2C1","controller":"I2C1","adapter":null,"pins":"zentaropin_196/zentaropin_194",)"
                     R"("first":8,"last":119,"answered":[72,80,104],"owned":[]})"),
        std::string::npos)
        << run.out;
    // The instance's number and its controller's differ here, so a tool that printed one for both
    // would fail.
    EXPECT_NE(run.out.find(R"({"instance":"I2C9","controller":"I2C4",)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(R"("answered":[84,85,87])"), std::string::npos) << run.out;
    // Checks only the outer frame, one object ended by a newline; the entries of the other
    // instances are left open.
    EXPECT_TRUE(run.out.starts_with(R"({"instances":[)") && run.out.ends_with("]}\n")) << run.out;
}

}  // namespace
}  // namespace i2c_tool_test
