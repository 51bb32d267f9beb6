// A test on a simulated board of its own, opened from a preset in a fresh state folder, with
// 32-bit register accesses at physical addresses.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "sim/board.h"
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

    std::unique_ptr<sim::Board> board_;
};
