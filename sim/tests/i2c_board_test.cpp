// The buses on a real board: found by controller, shared by processes, through power cycles,
// and as tandrel-board shows and changes them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "sim/board.h"
#include "sim/i2c_bus.h"
#include "sim/i2c_trace_text.h"
#include "state_dir_fixture.h"

namespace {

using sim::I2cStatus;

// Each Open gives a separate board object on the fixture's one state folder, so what one object or
// process does on a bus has to reach the others through that folder. Tests that need a second
// process fork it with InOtherProcess and compare the returned pid with the one recorded in the
// trace.
class I2cBoardTest : public ce_testing::FreshModuleTest {
protected:
    std::unique_ptr<sim::Board> Open() {
        std::string error;
        auto board = sim::Board::Open(state_.path(), "imx7", error);
        EXPECT_TRUE(board) << error;
        return board;
    }
    // Runs `body` on I2C1 of this state folder in another process, which then ends; its pid,
    // or 0 when the body failed.
    pid_t InOtherProcess(const std::function<bool(sim::I2cBus&)>& body) {
        const pid_t child = ::fork();
        // The child opens a board of its own instead of using the parent's objects. It leaves by
        // _exit, so the board's destructor and the exit handlers inherited from the test program
        // do not run, and only the exit code carries the result back.
        if (child == 0) {
            std::string error;
            auto own = sim::Board::Open(state_.path(), "imx7", error);
            ::_exit(own && body(*sim::FindI2cBus(*own, "I2C1")) ? 0 : 1);
        }
        int status = 0;
        const bool ok = ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        return ok ? child : 0;
    }
};

// A write of `data` at `word` of the EEPROM at 0x50, retried while its write cycle refuses it.
bool WriteEeprom(sim::I2cBus& bus, std::uint8_t word, std::uint8_t data) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        bool ok = bus.Start().status == I2cStatus::Ack && bus.Address(0x50 << 1).status == I2cStatus::Ack &&
            bus.WriteByte(word).status == I2cStatus::Ack && bus.WriteByte(data).status == I2cStatus::Ack;
        sim::WaitUntilNs(bus.Stop().doneNs);
        if (ok) return true;
    }
    return false;
}

// Sets the word address with a write, then turns to reading by a repeated START, without a STOP
// between. An attempt refused at any step leaves `value` empty and is repeated, so a device still
// busy with a write is polled. After 1000 refusals the result is nullopt, which is distinct from
// an erased byte's 0xFF.
std::optional<std::uint8_t> ReadEeprom(sim::I2cBus& bus, std::uint8_t word) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::optional<std::uint8_t> value;
        if (bus.Start().status == I2cStatus::Ack && bus.Address(0x50 << 1).status == I2cStatus::Ack &&
            bus.WriteByte(word).status == I2cStatus::Ack && bus.RepeatedStart().status == I2cStatus::Ack &&
            bus.Address((0x50 << 1) | 1).status == I2cStatus::Ack) {
            value = bus.ReadByte(false).data;
        }
        sim::WaitUntilNs(bus.Stop().doneNs);
        if (value) return value;
    }
    return std::nullopt;
}

TEST_F(I2cBoardTest, BusesAreFoundByControllerNameOrIndex) {
    auto board = Open();
    ASSERT_TRUE(board);
    sim::I2cBus* i2c1 = sim::FindI2cBus(*board, "I2C1");
    ASSERT_NE(i2c1, nullptr);
    // Controller names match regardless of case, and the lookup yields the same bus object, not a
    // second one.
    EXPECT_EQ(sim::FindI2cBus(*board, "i2c1"), i2c1);
    EXPECT_EQ(sim::FindI2cBus(*board, 0u), i2c1);
    // Indices count from zero, so index 3 is I2C4.
    EXPECT_EQ(sim::FindI2cBus(*board, 3u)->controller(), "I2C4");
    EXPECT_EQ(sim::FindI2cBus(*board, "I2C9"), nullptr);
    EXPECT_EQ(sim::FindI2cBus(*board, 9u), nullptr);
    EXPECT_NE(sim::FindI2cTrace(*board), nullptr);
    EXPECT_EQ(ReadEeprom(*i2c1, 0x00), 0xFF);
}

TEST_F(I2cBoardTest, TwoProcessesShareTheEepromAndTheTrace) {
    auto board = Open();
    ASSERT_TRUE(board);
    const pid_t child = InOtherProcess([](sim::I2cBus& bus) { return WriteEeprom(bus, 0x42, 0x5C); });
    ASSERT_NE(child, 0);
    EXPECT_EQ(ReadEeprom(*sim::FindI2cBus(*board, "I2C1"), 0x42), 0x5C);

    // Starting from 0 copies the trace from its beginning, including what the child did.
    std::uint64_t from = 0;
    const auto events = sim::FindI2cTrace(*board)->CopySince(from);
    // The child's write comes first, then (after any refused polls) this process's read.
    std::vector<std::pair<pid_t, std::uint8_t>> acked;  // process and data of acknowledged writes
    for (const auto& e : events) {
        if (e.kind == sim::I2cTraceKind::Write && e.acked()) acked.emplace_back(static_cast<pid_t>(e.pid), e.data);
    }
    // Two from the child, word address 0x42 and data 0x5C, and one from this process, the word
    // address of its read. Device address bytes are not counted as Write events, and a poll
    // refused at the address never gets as far as one.
    ASSERT_EQ(acked.size(), 3u);
    EXPECT_EQ(acked[0], std::make_pair(child, std::uint8_t{0x42}));
    EXPECT_EQ(acked[1], std::make_pair(child, std::uint8_t{0x5C}));
    EXPECT_EQ(acked[2], std::make_pair(::getpid(), std::uint8_t{0x42}));
    // Holds across both processes, so their timestamps must be comparable. Equal times are
    // allowed.
    for (std::size_t i = 1; i < events.size(); ++i) EXPECT_LE(events[i - 1].timeNs, events[i].timeNs);
}

TEST_F(I2cBoardTest, AWriteWhoseProcessDiedBeforeTheStopProgramsNothing) {
    auto board = Open();
    ASSERT_TRUE(board);
    // The other process ends before its STOP, as if killed.
    const pid_t child = InOtherProcess([](sim::I2cBus& bus) {
        return bus.Start().status == I2cStatus::Ack && bus.Address(0x50 << 1).status == I2cStatus::Ack &&
            bus.WriteByte(0x10).status == I2cStatus::Ack && bus.WriteByte(0xAB).status == I2cStatus::Ack &&
            bus.WriteByte(0xCD).status == I2cStatus::Ack;
    });
    ASSERT_NE(child, 0);

    sim::I2cBus& bus = *sim::FindI2cBus(*board, "I2C1");
    EXPECT_EQ(ReadEeprom(bus, 0x10), 0xFF);
    EXPECT_EQ(ReadEeprom(bus, 0x11), 0xFF);
    std::uint64_t from = 0;
    std::vector<std::string> lines;
    sim::I2cTraceFormatter text({{0, "I2C1"}}, [&](const std::string& line) { lines.push_back(line); });
    for (const auto& e : sim::FindI2cTrace(*board)->CopySince(from)) text.Add(e);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find("pid " + std::to_string(child)), std::string::npos) << lines.front();
    EXPECT_NE(lines.front().find("I2C1 S 50W A 10 A AB A CD A abandoned"), std::string::npos) << lines.front();
}

// The next user of the bus after a master died in the middle of a page write: whatever it does
// first (its bus clear switches the pads away and drives them, its controller is reset), the
// dead transfer is ended before that reaches the bus, so letting go of the dead controller's
// lines reads as no STOP and no part of the page is programmed.
TEST_F(I2cBoardTest, ADeadMastersTransferIsAbandonedBeforeTheNextUserReachesTheBus) {
    auto board = Open();
    ASSERT_TRUE(board);
    sim::I2cBus& bus = *sim::FindI2cBus(*board, "I2C1");
    const std::pair<const char*, std::function<void()>> firstTouches[] = {
        {"pads switched away", [&] { bus.ConnectController(false); }},
        {"a pad driving SCL", [&] { bus.DrivePad(sim::I2cLine::Scl, true); }},
        {"a line read", [&] { bus.LineHigh(sim::I2cLine::Sda); }},
        {"clock pulses", [&] { bus.ClockPulses(9); }},
        {"a STOP", [&] { bus.Stop(); }},
        {"a START", [&] { bus.Start(); }},
    };
    std::uint64_t from = 0;
    for (const auto& [touch, firstTouch] : firstTouches) {
        for (unsigned written = 0; written <= 4; ++written) {
            const std::string round = std::string(touch) + ", " + std::to_string(written) + " bytes written";
            sim::FindI2cTrace(*board)->CopySince(from);
            ASSERT_NE(InOtherProcess([written](sim::I2cBus& own) {
                          bool ok = own.Start().status == I2cStatus::Ack &&
                              own.Address(0x50 << 1).status == I2cStatus::Ack &&
                              own.WriteByte(0x10).status == I2cStatus::Ack;
                          for (unsigned i = 0; i < written; ++i) {
                              ok = ok &&
                                  own.WriteByte(static_cast<std::uint8_t>(0x11 * (i + 1))).status == I2cStatus::Ack;
                          }
                          return ok;
                      }),
                      0)
                << round;
            firstTouch();
            const auto events = sim::FindI2cTrace(*board)->CopySince(from);
            EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const auto& e) {
                return e.kind == sim::I2cTraceKind::Abandoned;
            })) << round;
            // What the bus clear goes on with: the lines let go, a STOP, the pads given back.
            bus.ConnectController(false);
            bus.DrivePad(sim::I2cLine::Scl, false);
            bus.DrivePad(sim::I2cLine::Sda, true);
            bus.DrivePad(sim::I2cLine::Sda, false);
            bus.ConnectController(true);
            sim::WaitUntilNs(bus.Stop().doneNs);
            for (std::uint8_t word = 0x10; word < 0x14; ++word) EXPECT_EQ(ReadEeprom(bus, word), 0xFF) << round;
        }
    }
}

TEST_F(I2cBoardTest, PowerCycleKeepsEepromContentsAndResetsTheRest) {
    auto board = Open();
    ASSERT_TRUE(board);
    sim::I2cBus& bus = *sim::FindI2cBus(*board, "I2C1");
    // 0x3C differs from the erased 0xFF, so reading it back later proves that the contents were
    // kept.
    ASSERT_TRUE(WriteEeprom(bus, 0x07, 0x3C));
    std::string error;
    sim::I2cFaultConfig stuck;
    stuck.kind = sim::I2cFaultKind::LineStuckLow;
    ASSERT_TRUE(bus.SetFault(stuck, error));
    // Confirms that the fault is in force before the power cycle; otherwise its absence afterwards
    // would prove nothing.
    EXPECT_EQ(bus.Start().status, I2cStatus::BusBusy);
    ASSERT_TRUE(sim::Board::PowerCycle(state_.path(), error)) << error;
    // A read needs an acknowledged START, so this also shows that the stuck line is gone.
    EXPECT_EQ(ReadEeprom(bus, 0x07), 0x3C);  // the same bus object follows the new state
    EXPECT_TRUE(bus.LineHigh(sim::I2cLine::Sda));
}

}  // namespace
