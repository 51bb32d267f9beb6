// IRQ lines of the simulated SoC: how a device model signals an interrupt.
//
// A line is level-sensitive, as the SoC's interrupt controller sees it: the device raises it
// when its interrupt condition starts to hold and lowers it when the condition clears (status
// written back, interrupt masked). A raise may name a module time in the future (a transfer
// that completes at a later bus time): the line counts as raised only from then on, and a
// lower before that time cancels it. The board keeps every line's level in the hardware
// state, so each process of the module sees the same lines, and tells the interrupt sink that
// the platform installed (Board::SetInterruptSink), which delivers the interrupt to whichever
// process waits for it.
//
//   class MyController final : public sim::Component {
//       sim::InterruptLine irq_;   // InterruptLine(board, profile's irq)
//       ...
//       void UpdateInterrupt(const MyState& s) {   // with the board lock held
//           if (s.status & s.mask) irq_.Raise(s.completesAtNs); else irq_.Lower();
//       }
//   };
#pragma once

#include <cstdint>
#include <optional>

#include "sim/board.h"

namespace sim {

// IRQ numbers 1 .. kIrqLineCount - 1 have lines; 0 means "not wired".
inline constexpr std::uint32_t kIrqLineCount = 1024;

class InterruptLine {
public:
    InterruptLine(Board& board, std::uint32_t irq) : board_(&board), irq_(irq) {}

    std::uint32_t irq() const { return irq_; }
    bool wired() const { return irq_ != 0 && irq_ < kIrqLineCount; }

    // Raised from module time atNs (Board::NowNs(); 0 or a past time: at once) until lowered.
    void Raise(std::uint64_t atNs = 0) {
        if (wired()) board_->RaiseInterrupt(irq_, atNs);
    }
    void Lower() {
        if (wired()) board_->LowerInterrupt(irq_);
    }
    // The module time from which the line is raised (possibly still ahead), or nothing.
    std::optional<std::uint64_t> RaisedAt() const { return wired() ? board_->InterruptRaisedAt(irq_) : std::nullopt; }

private:
    Board* board_;
    std::uint32_t irq_;
};

}  // namespace sim
