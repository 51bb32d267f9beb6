// IRQ lines: level, raise at a future module time, the sink, and the test device that drives
// a line from its registers.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

#include "sim/board.h"
#include "sim/interrupt_line.h"
#include "sim/interrupt_test_device.h"
#include "state_dir_fixture.h"

namespace {

// The board file written in SetUp spells out this base address and IRQ number as text, so a change
// here has to be made there too.
constexpr std::uint64_t kTester = 0x50010000;
constexpr std::uint32_t kIrq = 77;

// Each test opens a board from a freshly written board file with one interrupt test device. The
// sink appends what it is told to told_, so a test counts notices by its size and checks their
// times by index.
class InterruptLineTest : public ce_testing::FreshModuleTest {
protected:
    void SetUp() override {
        const std::string path = state_.path() + "/irq-board.toml";
        std::ofstream(path) << "main_id = 0x411FC090\n[[interrupt_test_devices]]\nbase = 0x50010000\nirq = 77\n";
        std::string error;
        board_ = sim::Board::Open(state_.path(), path, error);
        ASSERT_TRUE(board_) << error;
        board_->SetInterruptSink([this](std::uint32_t irq, std::uint64_t atNs) { told_.push_back({irq, atNs}); });
    }
    struct Told {
        std::uint32_t irq;
        // Compared with Board::NowNs() times, and later than the present when the raise was set
        // ahead.
        std::uint64_t atNs;
    };
    std::unique_ptr<sim::Board> board_;
    std::vector<Told> told_;
};

TEST_F(InterruptLineTest, ALineStaysRaisedUntilLoweredAndTellsTheSinkOncePerRise) {
    sim::InterruptLine line(*board_, kIrq);
    EXPECT_FALSE(line.RaisedAt());
    const std::uint64_t before = sim::Board::NowNs();
    line.Raise();
    ASSERT_TRUE(line.RaisedAt());
    // Only a lower bound, because the clock may advance between the two calls.
    EXPECT_GE(*line.RaisedAt(), before);
    line.Raise();  // already raised: no new rise
    ASSERT_EQ(told_.size(), 1u);
    EXPECT_EQ(told_[0].irq, kIrq);
    EXPECT_EQ(told_[0].atNs, *line.RaisedAt());
    line.Lower();
    EXPECT_FALSE(line.RaisedAt());
    line.Raise();
    EXPECT_EQ(told_.size(), 2u);

    // IRQ 0 and kIrqLineCount, one past the last line, are not usable lines: raising them tells
    // the sink nothing, so the count stays at 2.
    sim::InterruptLine unwired(*board_, 0);
    unwired.Raise();
    sim::InterruptLine beyond(*board_, sim::kIrqLineCount);
    beyond.Raise();
    EXPECT_EQ(told_.size(), 2u);
    EXPECT_FALSE(beyond.RaisedAt());
}

TEST_F(InterruptLineTest, ARaiseAheadKeepsItsTimeAndAnEarlierRaiseMovesIt) {
    sim::InterruptLine line(*board_, kIrq);
    // Five seconds ahead, so the rise is still pending while the following raises compete with it.
    const std::uint64_t at = sim::Board::NowNs() + 5'000'000'000ull;
    line.Raise(at);
    EXPECT_EQ(line.RaisedAt(), at);
    line.Raise(at + 1000);  // later than the pending rise: nothing changes
    EXPECT_EQ(line.RaisedAt(), at);
    // An earlier time replaces the pending one and is told as a second notice: told_ holds at,
    // then at - 1000.
    line.Raise(at - 1000);
    EXPECT_EQ(line.RaisedAt(), at - 1000);
    ASSERT_EQ(told_.size(), 2u);
    EXPECT_EQ(told_[1].atNs, at - 1000);
    line.Lower();  // cancels it
    EXPECT_FALSE(line.RaisedAt());
}

TEST_F(InterruptLineTest, TheTestDeviceRaisesAfterItsDelayAndLowersOnRequest) {
    // No delay has been written yet, so the line is high by the next status read.
    board_->Write(kTester + sim::kIrqTestControl, sim::kIrqTestRaise, 32);
    EXPECT_EQ(board_->Read(kTester + sim::kIrqTestStatus, 32), sim::kIrqTestLineHigh);
    board_->Write(kTester + sim::kIrqTestControl, sim::kIrqTestLower, 32);
    EXPECT_EQ(board_->Read(kTester + sim::kIrqTestStatus, 32), 0u);

    board_->Write(kTester + sim::kIrqTestDelayUs, 60'000'000, 32);  // a minute ahead
    // Taken before the raise, so 60,000,000 us, or 60,000,000,000 ns, added to it is the earliest
    // time the sink may be given.
    const std::uint64_t before = sim::Board::NowNs();
    board_->Write(kTester + sim::kIrqTestControl, sim::kIrqTestRaise, 32);
    EXPECT_EQ(board_->Read(kTester + sim::kIrqTestStatus, 32), sim::kIrqTestRaiseAhead);
    ASSERT_EQ(told_.size(), 2u);
    EXPECT_GE(told_[1].atNs, before + 60'000'000'000ull);
    // The count includes the rise that is still ahead: one immediate, one delayed.
    EXPECT_EQ(board_->Read(kTester + sim::kIrqTestCount, 32), 2u);
}

TEST_F(InterruptLineTest, EveryProcessOfTheStateFolderSeesTheLevel) {
    // The level outlives this temporary InterruptLine, as the checks below read it through the
    // boards.
    sim::InterruptLine(*board_, kIrq).Raise();
    std::string error;
    // A second Board on the same state folder plays the other process; the level must pass both
    // ways, raised here and lowered there.
    auto other = sim::Board::Open(state_.path(), state_.path() + "/irq-board.toml", error);
    ASSERT_TRUE(other) << error;
    EXPECT_TRUE(other->InterruptRaisedAt(kIrq));
    other->LowerInterrupt(kIrq);
    EXPECT_FALSE(board_->InterruptRaisedAt(kIrq));
}

}  // namespace
