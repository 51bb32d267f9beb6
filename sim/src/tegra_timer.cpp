// The Tegra timer block's microsecond counter. The counter is the module's clock in
// microseconds, so it needs no state; USEC_CFG and the other timers' registers hold what was
// written. Like any Tegra peripheral the block answers only while the controller clocks it.
#include <memory>

#include "sim/board.h"
#include "sim/tegra_car.h"

namespace sim {
namespace {

constexpr std::uint32_t kTimerBytes = 0x1000;

struct TimerState {
    std::uint32_t words[kTimerBytes / 4];
};

// USEC_CFG after reset: divide the oscillator down to 1 MHz (dividend 0, divisor MHz - 1).
std::uint32_t UsecConfigFor(std::uint32_t oscillatorHz) { return oscillatorHz / 1000000 - 1; }

class TegraTimer final : public Component, public WordRegisterDevice {
public:
    TegraTimer(const HardwareState& state, StateRef<TimerState> ref, const TegraCar& car, std::uint32_t oscillatorHz)
        : state_(state), ref_(ref), car_(car), oscillatorHz_(oscillatorHz) {}

    void PowerOn() override {
        TimerState& s = state_.At(ref_);
        s = TimerState{};
        s.words[kTimerUsUsecCfg / 4] = UsecConfigFor(oscillatorHz_);
    }

protected:
    std::uint32_t ReadWord(std::uint64_t offset) override {
        if (!car_.PeripheralAnswers(kCarPeripheralTimer)) return 0;
        if (offset == kTimerUsCntr1Us) return static_cast<std::uint32_t>(Board::NowNs() / 1000);
        return state_.At(ref_).words[offset / 4];
    }
    void WriteWord(std::uint64_t offset, std::uint32_t value, std::uint32_t byteMask) override {
        if (!car_.PeripheralAnswers(kCarPeripheralTimer) || offset == kTimerUsCntr1Us) return;
        std::uint32_t& word = state_.At(ref_).words[offset / 4];
        word = (word & ~byteMask) | value;
    }

private:
    const HardwareState& state_;
    StateRef<TimerState> ref_;
    const TegraCar& car_;
    std::uint32_t oscillatorHz_;
};

void InstallTegraTimer(BoardAssembly& assembly) {
    const auto* car = dynamic_cast<const TegraCar*>(assembly.Find(kTegraCarComponent));
    if (!car) return;
    auto timer = std::make_unique<TegraTimer>(assembly.state(), assembly.Reserve<TimerState>("Tegra timers"), *car,
                                              assembly.profile().tegraClocks->oscillatorHz);
    assembly.Attach("timers", kTegraTimerBase, kTimerBytes, *timer);
    assembly.Add("TMR", std::move(timer));
}

}  // namespace

SIM_COMPONENT_INSTALLER(kInstallOrderClocks + 1, InstallTegraTimer);

}  // namespace sim
