// A test on a simulated board of its own, opened from a preset in a fresh state folder, with
// 32-bit register accesses at physical addresses.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/board.h"
#include "sim/i2c_bus.h"
#include "state_dir_fixture.h"

class BoardRegisterTest : public ce_testing::FreshModuleTest {
protected:
    sim::Board& Open(const std::string& preset) {
        std::string error;
        board_ = sim::Board::Open(state_.path(), preset, error);
        EXPECT_TRUE(board_) << error;
        return *board_;
    }
    std::uint32_t Read(std::uint64_t address) { return board_->Read(address, 32); }
    void Write(std::uint64_t address, std::uint32_t value) { board_->Write(address, value, 32); }

    // The board's notices from now on go to `notices`.
    void CollectNotices(std::vector<std::string>& notices) {
        board_->SetNoticeSink([&notices](const std::string& text) { notices.push_back(text); });
    }
    // A slave of the bus holds `line` low.
    static void HoldLow(sim::I2cBus& bus, sim::I2cLine line) {
        sim::I2cFaultConfig hold;
        hold.kind = sim::I2cFaultKind::LineStuckLow;
        hold.stuckLine = line;
        std::string error;
        ASSERT_TRUE(bus.SetFault(hold, error)) << error;
    }

    std::unique_ptr<sim::Board> board_;
};
