/*
 * Feeds word lists to the command-line loop and compares standard output, standard error and the
 * recorded transfers. Options take effect from left to right through g_app: /a and /i choose the
 * slave and the handle that later /r, /w and /scan words use. Values read and addresses found go
 * to standard output, while failures go to standard error. Within a test g_app carries over from
 * one run to the next, but errors_ holds the last run only. The closing test calls the program's
 * entry point itself and checks its exit codes.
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
    // Runs the words (word 0 is the program) and returns what was printed; what went to
    // standard error is kept in errors_.
    std::string run(std::vector<std::string> words) {
        words.insert(words.begin(), "\\Windows\\Tandrel.exe");
        std::vector<const char*> pointers;
        // The pointers refer to the strings' own storage, so words must not change after this
        // step. The null that ends the list is not included in the count passed on.
        for (const std::string& word : words) pointers.push_back(word.c_str());
        pointers.push_back(nullptr);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        RunCommandLine(static_cast<int>(words.size()), pointers.data());
        errors_ = ::testing::internal::GetCapturedStderr();
        return ::testing::internal::GetCapturedStdout();
    }
    std::vector<DWORD> readAddresses() const {
        std::vector<DWORD> addresses;
        for (const auto& t : Bus().transfers) {
            if (t.isRead) addresses.push_back(t.params.slaveAddr);
        }
        return addresses;
    }
    std::string errors_;
};

// 0x50, 80 and octal 0120 (64 + 16) all name address 80, and option names work in short or long
// form and in either case. Successive reads take successive bytes from readBytes.
TEST_F(CommandLoop, AddressesInEveryNotationAndOptionsInOrder) {
    Bus().readBytes = {0x12, 0x34, 0x56};
    EXPECT_EQ(run({"/a", "0x50", "/r", "0", "/A", "80", "/READ", "0", "/address", "0120", "/r", "0"}),
              "0x12\r\n0x34\r\n0x56\r\n");
    EXPECT_THAT(readAddresses(), ElementsAre(80u, 80u, 80u));
    EXPECT_EQ(errors_, "");
}

// Address 0 is the general call, which every slave that honours it acts on (a software reset,
// say): a transfer before any /a sends nothing. An /a 0 of its own still reaches it.
TEST_F(CommandLoop, ATransferBeforeAnyAddressSendsNothing) {
    // The refused reads still print 0x0, while the write prints nothing. Changing the instance
    // with /i does not supply an address, but it does change the name in the message to I2C2.
    EXPECT_EQ(run({"/w", "6", "0", "/r", "0x10", "/i", "2", "/r", "1"}), "0x0\r\n0x0\r\n");
    EXPECT_TRUE(Bus().transfers.empty());
    EXPECT_EQ(errors_,
              "tandrel: I2C1: write of 0x0 to register 0x6 failed: a slave address is needed (/a)\n"
              "tandrel: I2C1: read of register 0x10 failed: a slave address is needed (/a)\n"
              "tandrel: I2C2: read of register 0x1 failed: a slave address is needed (/a)\n");

    // An address of 0 given by /a is accepted, so the value 0 alone cannot stand for "no address
    // yet".
    EXPECT_EQ(run({"/a", "0", "/w", "6", "0"}), "");
    ASSERT_EQ(Bus().transfers.size(), 1u);
    EXPECT_EQ(Bus().transfers[0].params.slaveAddr, 0u);
    EXPECT_EQ(errors_, "");
}

// Standard output stays as it is; each failed read or write adds its line on standard error.
TEST_F(CommandLoop, FailedTransfersNameTheirCause) {
    // Only 0x50 answers, so the write to 0x51 fails and the later one succeeds. Both are recorded,
    // and the loop carries on after the failure.
    Bus().answering = {0x50};
    Bus().failureCause = I2cFailureCause::AddressNack;
    EXPECT_EQ(run({"/a", "0x51", "/w", "0x1234", "0xab", "/a", "0x50", "/w", "1", "2"}), "");
    EXPECT_EQ(Bus().transfers.size(), 2u);
    EXPECT_EQ(errors_, "tandrel: I2C1: write of 0xab to register 0x1234 failed: no acknowledge at address 0x51\n");

    Bus().failReads = true;
    Bus().failureCause = I2cFailureCause::Timeout;
    EXPECT_EQ(run({"/a", "0x50", "/r", "7"}), "0xff\r\n");  // what arrived, as the program prints it
    EXPECT_EQ(errors_, "tandrel: I2C1: read of register 0x7 failed: time-out talking to 0x50\n");
}

// The character after "I2C" is '0' plus the number: 10 gives ':', and -48 gives the null
// character, which ends the name early. The old handle is released before each new one is created.
TEST_F(CommandLoop, InstanceRecreatesTheHandle) {
    run({"/i", "3", "/i", "10", "/i", "-48"});
    EXPECT_THAT(
        Bus().calls,
        ElementsAre("create I2C1", "release", "create I2C3", "release", "create I2C:", "release", "create I2C"));
    EXPECT_EQ(g_app.settings.instance, -48);
}

TEST_F(CommandLoop, InstanceNumbersAtTheEndsOfTheRangeStillNameAHandle) {
    // The character code is '0' plus the number, kept in 16 bits: 0x8000002F and 0x80000030.
    run({"/i", "2147483647", "/i", "-2147483648"});
    // Cut to 16 bits, the two codes are 0x002F, a slash, and 0x0030, the digit 0.
    EXPECT_THAT(Bus().calls, ElementsAre("create I2C1", "release", "create I2C/", "release", "create I2C0"));
}

// 65620 is 0x10054. The write keeps 0x0054, which is 84, while the read passes on the whole
// number; an offset width of 4 leaves room for it.
TEST_F(CommandLoop, WriteKeepsTheLow16BitsOfTheRegisterWhileReadUsesAll32) {
    g_app.settings.offsetWidth = 4;
    run({"/a", "0x50", "/w", "65620", "171", "/r", "65620"});
    ASSERT_EQ(Bus().transfers.size(), 2u);
    EXPECT_EQ(Bus().transfers[0].params.registerAddr, 84u);
    EXPECT_THAT(Bus().transfers[0].data, ElementsAre(171));
    EXPECT_EQ(Bus().transfers[1].params.registerAddr, 65620u);
}

TEST_F(CommandLoop, ReadOfTwoBytesPrintsTheMostSignificantFirst) {
    g_app.settings.dataWidth = 2;
    Bus().readBytes = {0xAB, 0xCD};
    EXPECT_EQ(run({"/a", "0x50", "/r", "0"}), "0xabcd\r\n");
}

// /hx counts as help too. Asking for help does not end the loop, so the read that follows still
// runs, and its value is printed without a leading zero.
TEST_F(CommandLoop, HelpInAnySpellingPrintsTheUsageAndGoesOn) {
    Bus().readBytes = {0x05};
    std::string usage(kUsageText);
    EXPECT_EQ(run({"/H", "/help", "/hx", "/a", "1", "/r", "0"}), usage + usage + usage + "0x5\r\n");
}

// Unrecognised words are passed over without a usage text. A dash does not introduce an option, so
// -s starts no scan.
TEST_F(CommandLoop, UnknownWordsPrintNothing) {
    EXPECT_EQ(run({"hello", "/x", "", "/", "-s", "h"}), "");
    EXPECT_TRUE(Bus().transfers.empty());
}

// /w needs two values, so one alone is treated like none. Nothing is sent, and the address keeps
// its starting value of 0.
TEST_F(CommandLoop, OptionsWithoutTheirValuesPrintTheUsage) {
    std::string usage(kUsageText);
    EXPECT_EQ(run({"/a"}), usage);
    EXPECT_EQ(run({"/r"}), usage);
    EXPECT_EQ(run({"/i"}), usage);
    EXPECT_EQ(run({"/w", "5"}), usage);
    EXPECT_TRUE(Bus().transfers.empty());
    EXPECT_EQ(g_app.slaveAddress, 0u);
}

TEST_F(CommandLoop, ScanPrintsTheAnsweringAddresses) {
    Bus().answering = {0x1A, 0x50};
    EXPECT_EQ(run({"/scan", "/S"}), "0x1a\r\n0x50\r\n0x1a\r\n0x50\r\n");
}

// With no back-end, /i 2 cannot create a handle, yet later messages name I2C2 because the chosen
// instance has changed. The two reads still print 0x0 each.
TEST(CommandLoopNoBackEnd, ScanPrintsNothingAndReadPrintsZero) {
    ce_testing::TempStateDir state;
    i2c_testing::NoBackendScope none;
    g_app.handle = nullptr;
    const char* words[] = {"tandrel", "/s", "/a", "0x50", "/r", "0", "/w", "1", "2", "/i", "2", "/r", "7", nullptr};
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // 13 counts the words up to "7" and leaves out the closing null.
    RunCommandLine(13, words);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "tandrel: I2C1: scan failed: no such instance\n"
              "tandrel: I2C1: read of register 0x0 failed: no such instance\n"
              "tandrel: I2C1: write of 0x2 to register 0x1 failed: no such instance\n"
              "tandrel: I2C2: read of register 0x7 failed: no such instance\n");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "0x0\r\n0x0\r\n");
    EXPECT_EQ(g_app.handle, nullptr);
}

}  // namespace

#include "ce/entry.h"

namespace {

TEST(ProgramStart, ExitCodes) {
    // In this style GoogleTest starts the test program afresh for each exit check, so WinMain ends
    // a child process and not the test run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ce_testing::TempStateDir state;
    // 0xD800 is half of a surrogate pair and has no narrow form, so the line cannot be split and
    // the program leaves with 252.
    WCHAR unsplittable[] = {u'/', u'h', u' ', 0xD800, 0};
    EXPECT_EXIT(WinMain(nullptr, nullptr, unsplittable, SW_SHOWNORMAL), ::testing::ExitedWithCode(252), "");
    WCHAR unknownWord[] = u"hello";
    EXPECT_EXIT(WinMain(nullptr, nullptr, unknownWord, SW_SHOWNORMAL), ::testing::ExitedWithCode(1), "");
}

}  // namespace
