// End-to-end on every family: what tandrel reports can be trusted. An address that does not fit
// its width sends nothing, a write not acknowledged to its end fails, a failed operation says why
// on standard error while standard output stays as it is, and a scan that cannot run says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "built_program.h"
#include "ce/files.h"
#include "ce/types.h"
#include "state_dir_fixture.h"

namespace {

using ce_testing::ProcessResult;

// One board in a fresh state folder of its own.
class Board {
public:
    explicit Board(std::string name) : name_(std::move(name)) {}

    ProcessResult Tandrel(const std::vector<std::string>& words) const { return Run("tandrel", words); }
    std::string Tool(const std::vector<std::string>& words) const { return Run("tandrel-board", words).out; }
    std::string DebugLog() const {
        std::FILE* log = std::fopen((state_.path() + "/debug.log").c_str(), "rb");
        std::string text;
        char buffer[4096];
        std::size_t n;
        while (log && (n = std::fread(buffer, 1, sizeof buffer, log)) > 0) text.append(buffer, n);
        if (log) std::fclose(log);
        return text;
    }
    // The [i2c] section of the program's settings file.
    void Settings(const std::string& lines) const {
        std::FILE* file = CeOpenModuleFile("\\Windows\\Tandrel.ini", "wb");
        ASSERT_NE(file, nullptr);
        std::fputs(("[i2c]\n" + lines).c_str(), file);
        std::fclose(file);
    }

    // From here on the board is its preset as a profile file whose first EEPROM (I2C1 0x50) takes
    // 100 ms a write cycle: on a slow machine (an emulator) a 5 ms cycle may end between two
    // writes of one run.
    void SlowFirstEeprom() {
        std::string toml = Run("tandrel-board", {"presets", "--toml", name_}).out;
        const std::string size = "\nsize = 256\n";
        const std::size_t at = toml.find(size);
        ASSERT_NE(at, std::string::npos) << toml;
        toml.insert(at + size.size(), "write_cycle_us = 100000\n");
        const std::string path = state_.path() + "/slow-eeprom.toml";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs(toml.c_str(), file);
        std::fclose(file);
        name_ = path;
    }

private:
    ProcessResult Run(const std::string& program, const std::vector<std::string>& words) const {
        return ce_testing::RunBuiltProgram(state_.path(), program, words, {"TANDREL_BOARD=" + name_});
    }

    std::string name_;
    ce_testing::TempStateDir state_;
};

// The transactions of a controller in the trace (a START and what follows it), without their
// timestamps; the line changes of a bus clear are left out.
std::vector<std::string> Transactions(const std::string& trace, const std::string& controller) {
    std::vector<std::string> found;
    std::istringstream lines(trace);
    const std::string start = " " + controller + " S ";
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find(start);
        if (at != std::string::npos) found.push_back(line.substr(at + controller.size() + 2));
    }
    return found;
}

// A 7-bit 0xD0 cut to its low seven bits is the EEPROM at 0x50 (0xD6: the one at 0x56); a
// 10-bit 0x6A5 would reach 0x2A5. On every back-end nothing goes out and the EEPROM keeps 0xFF.
TEST(TandrelTrust, AnAddressWiderThanItsSizeSendsNothingOnEveryBackEnd) {
    struct Case {
        const char* board;
        const char* instance;
        const char* controller;
        DWORD bits;
        const char* wide;
        const char* eeprom;
    };
    const Case cases[] = {
        {"imx7", "1", "I2C1", 7, "0xD0", "0x50"},     {"imx6", "1", "I2C1", 7, "0xD0", "0x50"},
        {"vybrid", "1", "I2C1", 7, "0xD0", "0x50"},   {"vybrid", "1", "I2C1", 10, "0x6A5", "0x50"},
        {"tegra2", "1", "I2C1", 7, "0xD0", "0x50"},   {"tegra3", "1", "I2C1", 7, "0xD0", "0x50"},
        {"tegra3", "1", "I2C1", 10, "0x6A5", "0x50"}, {"tegra3", "9", "I2C9", 7, "0xD6", "0x56"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.board) + " /i " + c.instance + " /a " + c.wide);
        Board board(c.board);
        const std::vector<std::string> readEeprom{"/i", c.instance, "/a", c.eeprom, "/r", "0x10"};
        ASSERT_EQ(board.Tandrel(readEeprom).out, "0xff\r\n");
        const std::vector<std::string> before = Transactions(board.Tool({"trace"}), c.controller);

        board.Settings("slaveaddrsize=" + std::to_string(c.bits) + "\n");
        ProcessResult wide = board.Tandrel({"/i", c.instance, "/a", c.wide, "/w", "0x10", "0x5A", "/r", "0x10"});
        board.Settings("");
        EXPECT_EQ(Transactions(board.Tool({"trace"}), c.controller), before);
        EXPECT_EQ(wide.out, "0x0\r\n");
        const std::string instance = std::string("tandrel: I2C") + c.instance + ": ";
        std::string address = c.wide;
        for (char& ch : address) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const std::string cause = "failed: address " + address + " does not fit the address width\n";
        EXPECT_EQ(wide.err,
                  instance + "write of 0x5a to register 0x10 " + cause + instance + "read of register 0x10 " + cause);
        const std::string logged =
            std::string("Slave address ") + c.wide + " does not fit " + std::to_string(c.bits) + " bits, nothing sent";
        const std::string log = board.DebugLog();
        EXPECT_NE(log.find("I2C Error: LibCmnFn, 223: " + logged), std::string::npos) << log;
        EXPECT_NE(log.find("I2C Error: LibCmnFn, 188: " + logged), std::string::npos) << log;

        EXPECT_EQ(board.Tandrel(readEeprom).out, "0xff\r\n");
    }
}

// With the EEPROM refusing its third byte, the write stops at its second data byte and the
// EEPROM keeps its 0xFF: the write failed, whatever count the back-end gave.
TEST(TandrelTrust, AWriteNotAcknowledgedToItsEndFails) {
    for (const char* name : {"imx7", "vybrid"}) {
        SCOPED_TRACE(name);
        Board board(name);
        board.Settings("datawidth=4\n");
        board.Tool({"fault", "I2C1", "nack", "0x50", "2"});
        ProcessResult write = board.Tandrel({"/a", "0x50", "/w", "0", "0x11223344"});
        const std::vector<std::string> sent = Transactions(board.Tool({"trace"}), "I2C1");
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), "S 50W A 00 A 11 N P");
        EXPECT_EQ(write.out, "");
        EXPECT_EQ(write.err.rfind("tandrel: I2C1: write of 0x11223344 to register 0x0 failed: ", 0), 0u) << write.err;
        EXPECT_EQ(std::count(write.err.begin(), write.err.end(), '\n'), 1) << write.err;
        board.Tool({"fault", "I2C1", "clear"});
        EXPECT_EQ(board.Tandrel({"/a", "0x50", "/r", "0"}).out, "0xffffffff\r\n");
    }
}

// During its write cycle the EEPROM acknowledges nothing: of four writes in a row only the first
// is programmed, and each of the others says so; a read of an absent slave prints 0x0, as a
// read of a zero would, and says why.
TEST(TandrelTrust, FailedOperationsSayWhyOnStandardError) {
    for (const char* name : {"imx7", "vybrid", "tegra3"}) {
        SCOPED_TRACE(name);
        Board board(name);
        board.SlowFirstEeprom();
        ProcessResult writes = board.Tandrel({"/a", "0x50", "/w", "0", "0x11", "/w", "1", "0x22", "/w", "2", "0x33",
                                              "/w", "3", "0x44", "/a", "0x51", "/r", "0"});
        EXPECT_EQ(writes.out, "0x0\r\n");
        std::istringstream lines(writes.err);
        std::vector<std::string> said;
        for (std::string line; std::getline(lines, line);) said.push_back(line);
        ASSERT_EQ(said.size(), 4u) << writes.err;
        EXPECT_EQ(said[0].rfind("tandrel: I2C1: write of 0x22 to register 0x1 failed: ", 0), 0u) << said[0];
        EXPECT_EQ(said[1].rfind("tandrel: I2C1: write of 0x33 to register 0x2 failed: ", 0), 0u) << said[1];
        EXPECT_EQ(said[2].rfind("tandrel: I2C1: write of 0x44 to register 0x3 failed: ", 0), 0u) << said[2];
        EXPECT_EQ(said[3].rfind("tandrel: I2C1: read of register 0x0 failed: ", 0), 0u) << said[3];
        if (std::string(name) == "imx7") {
            EXPECT_EQ(said[0], "tandrel: I2C1: write of 0x22 to register 0x1 failed: no acknowledge at address 0x50");
            EXPECT_EQ(said[3], "tandrel: I2C1: read of register 0x0 failed: no acknowledge at address 0x51");
        }
        EXPECT_EQ(board.Tool({"eeprom", "I2C1", "0x50", "dump"}).rfind("0000:  11 FF FF FF FF", 0), 0u);
    }
}

// The open fails (no controller behind the instance, a bus held low) or the bus cannot be
// probed: one line on standard error says so, instead of an empty list that reads as an empty bus.
TEST(TandrelTrust, AScanThatCannotRunSaysSo) {
    struct Case {
        const char* board;
        const char* instance;
        const char* fault;  // the line held low, or none
        const char* said;
    };
    const Case cases[] = {
        {"imx7", "5", nullptr, "tandrel: I2C5: scan failed: no such instance\n"},
        {"imx7", "1", "sda", "tandrel: I2C1: scan failed: the bus is held low\n"},
        {"imx7", "1", "scl", "tandrel: I2C1: scan failed: the bus is held low\n"},
        {"vybrid", "1", "sda", "tandrel: I2C1: scan failed: "},
        {"vybrid", "5", nullptr, "tandrel: I2C5: scan failed: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.board) + " /i " + c.instance + " " + (c.fault ? c.fault : ""));
        Board board(c.board);
        if (c.fault) board.Tool({"fault", "I2C1", "stuck", c.fault});
        ProcessResult scan = board.Tandrel({"/i", c.instance, "/s"});
        EXPECT_EQ(scan.out, "");
        EXPECT_EQ(scan.err.rfind(c.said, 0), 0u) << scan.err;
        EXPECT_EQ(std::count(scan.err.begin(), scan.err.end(), '\n'), 1) << scan.err;
    }
}

}  // namespace
