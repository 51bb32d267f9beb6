/*
 * Runs the log functions with the debug output captured and compares whole lines, including the
 * closing line break. The fixture owns the capture, and its helper turns the captured lines into
 * one string to compare.
 */
#include <gtest/gtest.h>

#include <string>

#include "ce/debug.h"
#include "liblog.h"
#include "state_dir_fixture.h"

class LibLogTest : public ce_testing::FreshModuleTest {
protected:
    DebugCapture capture_;
    // Any count but one gives a text such as "<2 lines>", so the comparison fails and shows how
    // many lines came.
    std::string only() {
        auto lines = capture_.Lines();
        return lines.size() == 1 ? lines[0] : "<" + std::to_string(lines.size()) + " lines>";
    }
};

TEST_F(LibLogTest, LineFormatAndLevelWords) {
    struct Case {
        int level;
        const char* expected;
    };
    // The lowest int is spelled as a subtraction because 2147483648 does not fit an int before the
    // minus applies.
    const Case cases[] = {
        {2, "I2C Error: LibCmnFn, 186: Port not Opened\r\n"},
        {1, "I2C Warning: LibCmnFn, 186: Port not Opened\r\n"},
        {0, "I2C Info: LibCmnFn, 186: Port not Opened\r\n"},
        // Outside the table: printed by number, never read past the level words.
        {3, "I2C Level 3: LibCmnFn, 186: Port not Opened\r\n"},
        {-1, "I2C Level -1: LibCmnFn, 186: Port not Opened\r\n"},
        {2147483647, "I2C Level 2147483647: LibCmnFn, 186: Port not Opened\r\n"},
        {-2147483647 - 1, "I2C Level -2147483648: LibCmnFn, 186: Port not Opened\r\n"},
    };
    for (const Case& c : cases) {
        // Drops the previous case's line, as only() accepts exactly one.
        capture_.Clear();
        LibLog(c.level, "I2C", "LibCmnFn", 186, "Port not Opened");
        EXPECT_EQ(only(), c.expected);
    }
}

TEST_F(LibLogTest, ArgumentsIncludingUtf16NamesAreFormatted) {
    LibLog(2, "I2C", "config_parser", 220, "Unknown parameter \"%S\"", u"BitRate");
    EXPECT_EQ(only(), "I2C Error: config_parser, 220: Unknown parameter \"BitRate\"\r\n");
    capture_.Clear();
    LibLog(0, "I2C", "config_parser", 118, "Wrong Registry Data Type for %S, expected %s", u"IoScl", "REG_DWORD");
    EXPECT_EQ(only(), "I2C Info: config_parser, 118: Wrong Registry Data Type for IoScl, expected REG_DWORD\r\n");
}

TEST_F(LibLogTest, LongMessagesAreCutAt511Characters) {
    // Far beyond the 512-byte buffer, which keeps 511 characters and the terminator. Prefix and
    // line break are added after the cut, so both must survive.
    std::string longText(2000, 'a');
    LibLog(1, "SYS", "sysinfo", 7, "%s", longText.c_str());
    std::string line = only();
    std::string prefix = "SYS Warning: sysinfo, 7: ";
    ASSERT_EQ(line.substr(0, prefix.size()), prefix);
    EXPECT_EQ(line.substr(prefix.size()), std::string(511, 'a') + "\r\n");
}

TEST_F(LibLogTest, DebugPrintEmitsTheTextAlone) {
    // The line break comes from the arguments, since DebugPrint adds none.
    DebugPrint("value %d%s", 5, "\r\n");
    EXPECT_EQ(only(), "value 5\r\n");
}
