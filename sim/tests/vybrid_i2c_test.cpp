// The simulated Vybrid I2C modules, register by register: short reference sequences that
// assert each status step, and what they put on the wire. Offsets and bits are the reference
// manual's, written out here.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/board.h"
#include "sim/i2c_bus.h"
#include "sim/i2c_trace_text.h"
#include "sim/profile.h"
#include "state_dir_fixture.h"

namespace {

constexpr std::uint64_t kI2c0 = 0x40066000, kI2c1 = 0x40067000, kI2c2 = 0x400E6000, kI2c3 = 0x400E7000;
constexpr std::uint64_t kIbfd = 1, kIbcr = 2, kIbsr = 3, kIbdr = 4, kIbdbg = 6;
// IBCR
constexpr std::uint8_t kMdis = 0x80, kMssl = 0x20, kTxrx = 0x10, kNoack = 0x08, kRsta = 0x04;
// IBSR
constexpr std::uint8_t kTcf = 0x80, kIbb = 0x20, kIbal = 0x10, kIbif = 0x02, kRxak = 0x01;

constexpr std::uint64_t kCcgr4 = 0x4006B050, kCcgr10 = 0x4006B068;

class VybridI2cSimTest : public ce_testing::FreshModuleTest {
protected:
    // A preset with every bus instant, or with bus time when `pacing`.
    sim::Board& Open(const std::string& preset = "vybrid", bool pacing = false, const std::string& extra = "") {
        const std::string path = state_.path() + "/board.toml";
        std::ofstream(path) << "pacing = " << (pacing ? "true" : "false") << "\n" << *sim::PresetText(preset) << extra;
        std::string error;
        board_ = sim::Board::Open(state_.path(), path, error);
        EXPECT_TRUE(board_) << error;
        return *board_;
    }
    // Gates of all four modules on (CCGR4 CG6/CG7, CCGR10 CG6/CG7).
    void ClocksOn() {
        board_->Write(kCcgr4, 0xF000, 32);
        board_->Write(kCcgr10, 0xF000, 32);
    }
    std::uint8_t Get(std::uint64_t reg, std::uint64_t base = kI2c0) {
        return static_cast<std::uint8_t>(board_->Read(base + reg, 8));
    }
    void Set(std::uint64_t reg, std::uint8_t value, std::uint64_t base = kI2c0) { board_->Write(base + reg, value, 8); }

    // Sends a byte and returns the status once it is done, with IBIF then cleared.
    std::uint8_t Send(std::uint8_t byte, std::uint64_t base = kI2c0) {
        Set(kIbdr, byte, base);
        const std::uint8_t status = Get(kIbsr, base);
        Set(kIbsr, kIbif, base);
        return status;
    }

    // Transfers of the trace, without times: "S 50W A 08 A P".
    std::vector<std::string> Trace() {
        std::vector<std::string> lines;
        sim::I2cTraceFormatter formatter({{0, "I2C1"}, {1, "I2C2"}, {2, "I2C3"}, {3, "I2C4"}},
                                         [&](const std::string& line) {
                                             const auto at = line.find(" I2C");
                                             lines.push_back(line.substr(at + 6));
                                         });
        std::uint64_t from = 0;
        formatter.Add(sim::FindI2cTrace(*board_)->CopySince(from));
        formatter.Flush();
        return lines;
    }

    std::unique_ptr<sim::Board> board_;
};

using Lines = std::vector<std::string>;

TEST_F(VybridI2cSimTest, ModulesAnswerOnlyWhileTheirClockGateIsOn) {
    Open();
    for (std::uint64_t base : {kI2c0, kI2c1, kI2c2, kI2c3}) {
        Set(kIbfd, 0x2E, base);
        EXPECT_EQ(Get(kIbcr, base), 0) << std::hex << base;
        EXPECT_EQ(Get(kIbsr, base), 0) << std::hex << base;
    }
    ClocksOn();
    for (std::uint64_t base : {kI2c0, kI2c1, kI2c2, kI2c3}) {
        EXPECT_EQ(Get(kIbfd, base), 0) << std::hex << base;  // the write while off was lost
        EXPECT_EQ(Get(kIbcr, base), kMdis) << std::hex << base;
        EXPECT_EQ(Get(kIbsr, base), kTcf) << std::hex << base;
        Set(kIbdbg, 0x08, base);
        EXPECT_EQ(Get(kIbdbg, base), 0x08) << std::hex << base;
    }
    board_->Write(kCcgr4, 0x3000, 32);  // only I2C0 stays clocked
    EXPECT_EQ(Get(kIbcr, kI2c0), kMdis);
    EXPECT_EQ(Get(kIbcr, kI2c1), 0);
}

TEST_F(VybridI2cSimTest, WriteThenReadBackWithRepeatedStart) {
    Open();  // I2C1: a DS1307 at 0x68, whose registers 0x08-0x3F are RAM
    ClocksOn();
    Set(kIbcr, 0);  // enabled, idle
    EXPECT_EQ(Get(kIbsr) & kIbb, 0);
    Set(kIbcr, kMssl | kTxrx);  // START
    EXPECT_EQ(Get(kIbsr), kTcf | kIbb);
    EXPECT_EQ(Send(0xD0), kTcf | kIbb | kIbif);  // 68W, acknowledged
    EXPECT_EQ(Get(kIbsr), kTcf | kIbb);          // IBIF cleared by writing 1
    EXPECT_EQ(Send(0x08), kTcf | kIbb | kIbif);
    EXPECT_EQ(Send(0x5A), kTcf | kIbb | kIbif);
    EXPECT_EQ(Send(0xC3), kTcf | kIbb | kIbif);
    Set(kIbcr, 0);  // STOP
    EXPECT_EQ(Get(kIbsr) & kIbb, 0);

    Set(kIbcr, kMssl | kTxrx);
    EXPECT_EQ(Send(0xD0), kTcf | kIbb | kIbif);
    EXPECT_EQ(Send(0x08), kTcf | kIbb | kIbif);
    Set(kIbcr, kMssl | kTxrx | kRsta);
    EXPECT_EQ(Get(kIbcr), kMssl | kTxrx);  // RSTA reads 0
    EXPECT_EQ(Send(0xD1), kTcf | kIbb | kIbif);
    Set(kIbcr, kMssl);  // receive
    Get(kIbdr);         // dummy read: starts the first byte, acknowledged
    EXPECT_EQ(Get(kIbsr), kTcf | kIbb | kIbif);
    Set(kIbsr, kIbif);
    Set(kIbcr, kMssl | kNoack);
    EXPECT_EQ(Get(kIbdr), 0x5A);                         // takes the first byte, starts the last, not acknowledged
    EXPECT_EQ(Get(kIbsr), kTcf | kIbb | kIbif | kRxak);  // RXAK: SDA in the ninth clock
    Set(kIbsr, kIbif);
    Set(kIbcr, 0);                // STOP before the last byte is taken
    EXPECT_EQ(Get(kIbdr), 0xC3);  // no further byte after the STOP
    Set(kIbcr, kMdis);
    EXPECT_EQ(Trace(), (Lines{"S 68W A 08 A 5A A C3 A P", "S 68W A 08 A Sr 68R A 5A A C3 N P"}));
}

TEST_F(VybridI2cSimTest, AddressNobodyAnswersShowsRxak) {
    Open();
    ClocksOn();
    Set(kIbcr, 0);
    Set(kIbcr, kMssl | kTxrx);
    EXPECT_EQ(Send(0x22), kTcf | kIbb | kIbif | kRxak);
    Set(kIbcr, 0);
    EXPECT_EQ(Get(kIbsr), kTcf | kRxak);  // RXAK stays until the next byte
    EXPECT_EQ(Trace(), (Lines{"S 11W N P"}));
}

TEST_F(VybridI2cSimTest, LostArbitrationSetsIbalAndLeavesMasterMode) {
    Open("vybrid", false, "[[i2c.faults]]\nkind = \"arbitration-loss\"\ntransfers = 1\n");  // on I2C4
    ClocksOn();
    Set(kIbcr, 0, kI2c3);
    Set(kIbcr, kMssl | kTxrx, kI2c3);
    Set(kIbdr, 0xA0, kI2c3);
    EXPECT_EQ(Get(kIbsr, kI2c3) & (kIbal | kIbif), kIbal | kIbif);
    EXPECT_EQ(Get(kIbcr, kI2c3), kTxrx);
    Set(kIbsr, kIbal | kIbif, kI2c3);
    EXPECT_EQ(Get(kIbsr, kI2c3) & (kIbal | kIbif), 0);
    Set(kIbcr, 0, kI2c3);  // the winner's transfer is not this controller's to stop
    EXPECT_EQ(Trace(), (Lines{"S 50W AL"}));
}

TEST_F(VybridI2cSimTest, StartOnABusHeldLowLosesArbitration) {
    Open("vybrid", false, "[[i2c.faults]]\nkind = \"line-stuck-low\"\nline = \"sda\"\n");  // on I2C4
    ClocksOn();
    Set(kIbcr, 0, kI2c3);
    EXPECT_EQ(Get(kIbsr, kI2c3), kTcf | kIbb);
    Set(kIbcr, kMssl | kTxrx, kI2c3);
    EXPECT_EQ(Get(kIbsr, kI2c3), kTcf | kIbb | kIbal | kIbif);
    EXPECT_EQ(Get(kIbcr, kI2c3), kTxrx);
}

TEST_F(VybridI2cSimTest, ModuleDisableDropsTheByteOnTheWire) {
    Open("vybrid", true);
    ClocksOn();
    Set(kIbfd, 0xBF);  // 83.3 MHz / (4 x 3840): a byte takes about 1.7 ms
    Set(kIbcr, 0);
    Set(kIbcr, kMssl | kTxrx);
    Set(kIbdr, 0xD0);
    EXPECT_EQ(Get(kIbsr), kIbb);  // on the wire: TCF clear
    Set(kIbcr, kMdis);
    EXPECT_EQ(Get(kIbsr) & (kTcf | kIbif), kTcf);
    Set(kIbcr, 0);
    // Nothing of the dropped byte shows up later.
    sim::WaitUntilNs(sim::FindI2cBus(*board_, "I2C1")->FreeAtNs());
    EXPECT_EQ(Get(kIbsr), kTcf);
}

TEST_F(VybridI2cSimTest, ByteTakesNineBitsAtTheDividersRate) {
    struct Case {
        const char* preset;
        std::uint8_t ibfd;
        std::uint32_t bitRateHz;  // module clock / SCL divider
    };
    const Case cases[] = {
        {"vybrid-500000", 0x2E, 66'000'000 / 768},  {"vybrid-500000", 0x1E, 66'000'000 / 192},
        {"vybrid-500000", 0x7F, 66'000'000 / 7680}, {"vybrid", 0x2F, 83'333'333 / 960},
        {"vybrid", 0x43, 83'333'333 / 52},          {"vybrid", 0x0E, 83'333'333 / 56},
        {"vybrid", 0x9F, 83'333'333 / (4 * 240)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + " IBFD " + std::to_string(c.ibfd));
        Open(c.preset, true);
        ClocksOn();
        Set(kIbfd, c.ibfd);
        sim::I2cBus* bus = sim::FindI2cBus(*board_, "I2C1");
        EXPECT_EQ(bus->BitRate(), c.bitRateHz);
        if (c.bitRateHz < 20'000) continue;  // the timing itself: once at a rate that keeps the test short
        Set(kIbcr, 0);
        Set(kIbcr, kMssl | kTxrx);
        const std::uint64_t sentNs = sim::Board::NowNs();
        Set(kIbdr, 0xD0);
        while ((Get(kIbsr) & kTcf) == 0) {}
        const std::uint64_t tookNs = sim::Board::NowNs() - sentNs;
        const std::uint64_t nineBitsNs = 9'000'000'000ull / c.bitRateHz;
        EXPECT_GE(tookNs + 2'000, nineBitsNs);  // at least the byte (START hold before it aside)
        Set(kIbcr, kMdis);
    }
}

}  // namespace
