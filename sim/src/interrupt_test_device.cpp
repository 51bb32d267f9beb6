// The interrupt test devices of a profile: a page of registers each, over a small block of the
// hardware state.
#include <memory>
#include <string>

#include "sim/board.h"
#include "sim/component.h"
#include "sim/interrupt_line.h"
#include "sim/interrupt_test_device.h"

namespace sim {
namespace {

// Gives each interrupt test device of the profile a 4 KiB register page for raising and lowering
// an interrupt line and reading back its status. The delay and the raise count live in the
// hardware state and are reached through a reference on each access, while the line itself knows
// its raise time. The delay has to be written before the control register, since a raise uses the
// delay stored at that moment.
struct InterruptTestState {
    std::uint32_t delayUs;
    std::uint32_t count;
};

class InterruptTestDevice final : public Component, public WordRegisterDevice {
public:
    InterruptTestDevice(Board& board, const HardwareState& state, StateRef<InterruptTestState> ref, std::uint32_t irq)
        : state_(state), ref_(ref), line_(board, irq) {}

protected:
    std::uint32_t ReadWord(std::uint64_t offset) override {
        const InterruptTestState& s = state_.At(ref_);
        switch (offset) {
            case kIrqTestDelayUs: return s.delayUs;
            case kIrqTestCount: return s.count;
            case kIrqTestStatus: {
                const auto raisedAt = line_.RaisedAt();
                if (!raisedAt) return 0;
                // A delayed raise already has its future time, so until then the status says it
                // lies ahead.
                return *raisedAt <= Board::NowNs() ? kIrqTestLineHigh : kIrqTestRaiseAhead;
            }
            default: return 0;
        }
    }
    void WriteWord(std::uint64_t offset, std::uint32_t value, std::uint32_t byteMask) override {
        InterruptTestState& s = state_.At(ref_);
        // value must be zero outside byteMask, or it would alter the bytes being kept.
        if (offset == kIrqTestDelayUs) s.delayUs = (s.delayUs & ~byteMask) | value;
        if (offset != kIrqTestControl) return;
        // Lower goes before raise, so a write with both bits drops the line and raises it anew.
        if (value & kIrqTestLower) line_.Lower();
        if (value & kIrqTestRaise) {
            ++s.count;
            // Widened before multiplying: 5,000,000 us is 5,000,000,000 ns, beyond 32 bits.
            line_.Raise(Board::NowNs() + std::uint64_t{s.delayUs} * 1000);
        }
    }

private:
    const HardwareState& state_;
    StateRef<InterruptTestState> ref_;
    InterruptLine line_;
};

void InstallInterruptTestDevices(BoardAssembly& assembly) {
    unsigned number = 0;
    for (const InterruptTestDeviceConfig& config : assembly.profile().interruptTestDevices) {
        const std::string name = "interrupt test device " + std::to_string(++number);
        auto device = std::make_unique<InterruptTestDevice>(assembly.board(), assembly.state(),
                                                            assembly.Reserve<InterruptTestState>(name), config.irq);
        // Attach comes before Add, because the move empties device.
        assembly.Attach(name, config.base, 0x1000, *device);
        assembly.Add(name, std::move(device));
    }
}

}  // namespace

SIM_COMPONENT_INSTALLER(kInstallOrderLate, InstallInterruptTestDevices);

}  // namespace sim
