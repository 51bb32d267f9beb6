/*
 * Runs the command-line loop inside the test process and checks both the printed text and what
 * reached the recording back-end. The loop creates the handle for the configured instance and then
 * works through the words from left to right, so an option affects only those behind it. One test
 * runs without a back-end, and the last calls WinMain itself for its exit codes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "command_line.h"

namespace {

using i2c_testing::Bus;
using ::testing::ElementsAre;

// The command-line loop in this process, on the recording back-end.
class CommandLoop : public FreshAppTest {
protected:
    // Runs the words (word 0 is the program) and returns what was printed.
    std::string run(std::vector<std::string> words) {
        words.insert(words.begin(), "\\Windows\\Tandrel.exe");
        std::vector<const char*> pointers;
        // The pointers are taken only after word 0 is inserted, since inserting moves the strings;
        // from here on the vector must not change.
        for (const std::string& word : words) pointers.push_back(word.c_str());
        pointers.push_back(nullptr);
        ::testing::internal::CaptureStdout();
        RunCommandLine(static_cast<int>(words.size()), pointers.data());
        return ::testing::internal::GetCapturedStdout();
    }
    std::vector<DWORD> readAddresses() const {
        std::vector<DWORD> addresses;
        for (const auto& t : Bus().transfers) {
            if (t.isRead) addresses.push_back(t.params.slaveAddr);
        }
        return addresses;
    }
};

TEST_F(CommandLoop, AddressesInEveryNotationAndOptionsInOrder) {
    Bus().readBytes = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(run({"/r", "0", "/a", "0x50", "/r", "0", "/A", "80", "/READ", "0", "/address", "0120", "/r", "0"}),
              "0x12\r\n0x34\r\n0x56\r\n0x78\r\n");
    // The first read comes before any /a and so uses address 0. 0x50, 80 and octal 0120 are the
    // same address.
    EXPECT_THAT(readAddresses(), ElementsAre(0u, 80u, 80u, 80u));
}

TEST_F(CommandLoop, InstanceRecreatesTheHandle) {
    run({"/i", "3", "/i", "10", "/i", "-48"});
    // The last character is '0' plus the number: 10 gives a colon, and -48 gives 0, which ends the
    // name early. The first handle comes from the default instance, before any option is read.
    EXPECT_THAT(Bus().calls, ElementsAre("create I2C1", "release", "create I2C3", "release", "create I2C:", "release",
                                         "create I2C"));
    EXPECT_EQ(g_app.settings.instance, -48);
}

TEST_F(CommandLoop, InstanceNumbersAtTheEndsOfTheRangeStillNameAHandle) {
    // The character code is '0' plus the number, kept in 16 bits: 0x8000002F and 0x80000030.
    run({"/i", "2147483647", "/i", "-2147483648"});
    EXPECT_THAT(Bus().calls, ElementsAre("create I2C1", "release", "create I2C/", "release", "create I2C0"));
}

TEST_F(CommandLoop, WriteKeepsTheLow16BitsOfTheRegisterWhileReadUsesAll32) {
    g_app.settings.offsetWidth = 4;
    // 65620 is 0x10054, whose low 16 bits are 0x0054, or 84.
    run({"/a", "0x50", "/w", "65620", "171", "/r", "65620"});
    ASSERT_EQ(Bus().transfers.size(), 2u);
    EXPECT_EQ(Bus().transfers[0].params.registerAddr, 84u);
    EXPECT_THAT(Bus().transfers[0].data, ElementsAre(171));
    EXPECT_EQ(Bus().transfers[1].params.registerAddr, 65620u);
}

TEST_F(CommandLoop, ReadOfTwoBytesPrintsTheMostSignificantFirst) {
    g_app.settings.dataWidth = 2;
    Bus().readBytes = {0xAB, 0xCD};
    EXPECT_EQ(run({"/r", "0"}), "0xabcd\r\n");
}

TEST_F(CommandLoop, HelpInAnySpellingPrintsTheUsageAndGoesOn) {
    Bus().readBytes = {0x05};
    std::string usage(kUsageText);
    // The value is printed without padding, as 0x5, whereas a scan prints two digits.
    EXPECT_EQ(run({"/H", "/help", "/hx", "/r", "0"}), usage + usage + usage + "0x5\r\n");
}

TEST_F(CommandLoop, UnknownWordsPrintNothing) {
    // Only words with a slash are options: "-s" starts no scan and "h" prints no help.
    EXPECT_EQ(run({"hello", "/x", "", "/", "-s", "h"}), "");
    EXPECT_TRUE(Bus().transfers.empty());
}

TEST_F(CommandLoop, OptionsWithoutTheirValuesPrintTheUsage) {
    std::string usage(kUsageText);
    EXPECT_EQ(run({"/a"}), usage);
    EXPECT_EQ(run({"/r"}), usage);
    EXPECT_EQ(run({"/i"}), usage);
    // One value is not enough for /w; nothing is written.
    EXPECT_EQ(run({"/w", "5"}), usage);
    EXPECT_TRUE(Bus().transfers.empty());
    EXPECT_EQ(g_app.slaveAddress, 0u);
}

TEST_F(CommandLoop, ScanPrintsTheAnsweringAddresses) {
    Bus().answering = {0x1A, 0x50};
    EXPECT_EQ(run({"/scan", "/S"}), "0x1a\r\n0x50\r\n0x1a\r\n0x50\r\n");
}

// Not built on the fixture, which would install the recording back-end; the handle is therefore
// cleared by hand.
TEST(CommandLoopNoBackEnd, ScanPrintsNothingAndReadPrintsZero) {
    ce_testing::TempStateDir state;
    i2c_testing::NoBackendScope none;
    g_app.handle = nullptr;
    const char* words[] = {"tandrel", "/s", "/r", "0", "/w", "1", "2", "/i", "2", "/r", "7", nullptr};
    ::testing::internal::CaptureStdout();
    // The count leaves out the closing null pointer. Of all these words only the two reads print
    // something.
    RunCommandLine(11, words);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "0x0\r\n0x0\r\n");
    EXPECT_EQ(g_app.handle, nullptr);
}

}  // namespace

#include "ce/entry.h"

namespace {

TEST(ProgramStart, ExitCodes) {
    // WinMain ends the process, so each call runs in a child; this style starts the test program
    // afresh for it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ce_testing::TempStateDir state;
    WCHAR unsplittable[] = {u'/', u'h', u' ', 0xD800, 0};
    // The lone surrogate has no narrow form, so splitting fails and the program exits with -4,
    // seen as 256 - 4 = 252.
    EXPECT_EXIT(WinMain(nullptr, nullptr, unsplittable, SW_SHOWNORMAL), ::testing::ExitedWithCode(252), "");
    WCHAR unknownWord[] = u"hello";
    EXPECT_EXIT(WinMain(nullptr, nullptr, unknownWord, SW_SHOWNORMAL), ::testing::ExitedWithCode(1), "");
}

}  // namespace
