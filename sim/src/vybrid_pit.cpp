// The Vybrid periodic interrupt timer (PIT): eight 32-bit down-counters clocked by the bus
// clock in module time. A running channel counts LDVAL down to 0, sets TIF on the next clock
// and starts again from LDVAL; a chained channel counts the expiries of the channel before it.
// MCR[MDIS] stops every channel; the lifetime timer reads channels 1 and 0 as one 64-bit count.
//
// The counters are brought up to the module's clock whenever a register is accessed. The
// channels' interrupt line is not wired (TIE is kept, no interrupt is raised).
#include <algorithm>
#include <array>
#include <memory>

#include "sim/board.h"
#include "sim/vybrid_clocks.h"
#include "state_check.h"

namespace sim {
namespace {

namespace pit {
constexpr std::uint64_t kBlockBytes = 0x1000;
constexpr std::uint64_t MCR = 0x000;
constexpr std::uint32_t MCR_FRZ = 1u << 0;
constexpr std::uint32_t MCR_MDIS = 1u << 1;
constexpr std::uint64_t LTMR64H = 0x0E0;
constexpr std::uint64_t LTMR64L = 0x0E4;
constexpr std::uint64_t kChannelBase = 0x100;
constexpr std::uint64_t kChannelStride = 0x10;
constexpr unsigned kChannels = 8;
constexpr std::uint64_t LDVAL = 0x0;
constexpr std::uint64_t CVAL = 0x4;
constexpr std::uint64_t TCTRL = 0x8;
constexpr std::uint64_t TFLG = 0xC;
constexpr std::uint32_t TCTRL_TEN = 1u << 0;
constexpr std::uint32_t TCTRL_TIE = 1u << 1;
constexpr std::uint32_t TCTRL_CHN = 1u << 2;
constexpr std::uint32_t TFLG_TIF = 1u << 0;
static_assert(kChannelBase + kChannels * kChannelStride <= kBlockBytes);
}  // namespace pit

struct PitChannelState {
    std::uint32_t ldval;
    std::uint32_t cval;
    std::uint32_t tctrl;
    std::uint32_t tflg;
};

struct VybridPitState {
    std::uint32_t mcr;
    std::uint32_t lifetimeLowLatch;  // channel 0 as it was when LTMR64H was read
    std::uint64_t clockTick;         // bus clocks of module time the counters have seen
    std::array<PitChannelState, pit::kChannels> channel;
};

// Bus clocks since the module's clock started.
std::uint64_t TicksAt(std::uint64_t nowNs) {
    // Whole seconds and the rest apart, so the product fits 64 bits.
    constexpr std::uint64_t kNsPerSecond = 1'000'000'000u;
    return nowNs / kNsPerSecond * kVybridPitClockHz + nowNs % kNsPerSecond * kVybridPitClockHz / kNsPerSecond;
}

// Counts `clocks` down on a running channel; returns how often it expired.
std::uint64_t CountDown(PitChannelState& channel, std::uint64_t clocks) {
    if (clocks <= channel.cval) {
        channel.cval -= static_cast<std::uint32_t>(clocks);
        return 0;
    }
    clocks -= std::uint64_t{channel.cval} + 1;  // the clock at 0 reloads
    const std::uint64_t period = std::uint64_t{channel.ldval} + 1;
    channel.cval = channel.ldval - static_cast<std::uint32_t>(clocks % period);
    channel.tflg |= pit::TFLG_TIF;
    return 1 + clocks / period;
}

class VybridPit final : public Component, public WordRegisterDevice {
public:
    VybridPit(const HardwareState& state, StateRef<VybridPitState> ref) : state_(state), ref_(ref) {}

    void PowerOn() override {
        VybridPitState& pit = Registers();
        pit = {};
        pit.mcr = pit::MCR_MDIS;
        pit.clockTick = TicksAt(Board::NowNs());
    }
    // The counters' time no further ahead than the models schedule; any register value is one
    // the block can hold.
    bool StateSound() override { return Registers().clockTick <= TicksAt(Board::NowNs() + kStateTimeAheadLimitNs); }

protected:
    std::uint32_t ReadWord(std::uint64_t wordOffset) override {
        VybridPitState& pit = CatchUp();
        if (wordOffset == pit::MCR) return pit.mcr;
        if (wordOffset == pit::LTMR64H) {
            pit.lifetimeLowLatch = pit.channel[0].cval;
            return pit.channel[1].cval;
        }
        if (wordOffset == pit::LTMR64L) return pit.lifetimeLowLatch;
        PitChannelState* channel = ChannelAt(pit, wordOffset);
        if (!channel) return 0;
        switch (wordOffset % pit::kChannelStride) {
            case pit::LDVAL: return channel->ldval;
            case pit::CVAL: return channel->cval;
            case pit::TCTRL: return channel->tctrl;
            default: return channel->tflg;
        }
    }

    void WriteWord(std::uint64_t wordOffset, std::uint32_t value, std::uint32_t byteMask) override {
        VybridPitState& pit = CatchUp();
        if (wordOffset == pit::MCR) {
            pit.mcr = Merge(pit.mcr, value, byteMask) & (pit::MCR_MDIS | pit::MCR_FRZ);
            return;
        }
        PitChannelState* channel = ChannelAt(pit, wordOffset);
        if (!channel) return;
        switch (wordOffset % pit::kChannelStride) {
            case pit::LDVAL:
                channel->ldval = Merge(channel->ldval, value, byteMask);
                break;              // taken at the next reload
            case pit::CVAL: break;  // read-only
            case pit::TCTRL: {
                const std::uint32_t next =
                    Merge(channel->tctrl, value, byteMask) & (pit::TCTRL_TEN | pit::TCTRL_TIE | pit::TCTRL_CHN);
                if ((next & pit::TCTRL_TEN) && !(channel->tctrl & pit::TCTRL_TEN)) channel->cval = channel->ldval;
                channel->tctrl = next;
                break;
            }
            default:
                if (value & byteMask & pit::TFLG_TIF) channel->tflg &= ~pit::TFLG_TIF;  // write 1 to clear
                break;
        }
    }

private:
    static std::uint32_t Merge(std::uint32_t old, std::uint32_t value, std::uint32_t byteMask) {
        return (old & ~byteMask) | (value & byteMask);
    }
    static PitChannelState* ChannelAt(VybridPitState& pit, std::uint64_t wordOffset) {
        if (wordOffset < pit::kChannelBase) return nullptr;
        const std::uint64_t index = (wordOffset - pit::kChannelBase) / pit::kChannelStride;
        return index < pit::kChannels ? &pit.channel[index] : nullptr;
    }

    // Brings every running channel up to the module's clock.
    VybridPitState& CatchUp() {
        VybridPitState& pit = Registers();
        const std::uint64_t now = TicksAt(Board::NowNs());
        const std::uint64_t elapsed = now > pit.clockTick ? now - pit.clockTick : 0;
        pit.clockTick = std::max(now, pit.clockTick);
        if (elapsed == 0 || (pit.mcr & pit::MCR_MDIS)) return pit;
        std::uint64_t previousExpiries = 0;
        for (unsigned n = 0; n < pit::kChannels; ++n) {
            PitChannelState& channel = pit.channel[n];
            const bool chained = n > 0 && (channel.tctrl & pit::TCTRL_CHN);
            const std::uint64_t clocks = chained ? previousExpiries : elapsed;
            previousExpiries = (channel.tctrl & pit::TCTRL_TEN) && clocks ? CountDown(channel, clocks) : 0;
        }
        return pit;
    }

    VybridPitState& Registers() const { return state_.At(ref_); }

    const HardwareState& state_;
    StateRef<VybridPitState> ref_;
};

void InstallVybridPit(BoardAssembly& assembly) {
    if (!IsVybridProfile(assembly.profile())) return;
    auto block = std::make_unique<VybridPit>(assembly.state(), assembly.Reserve<VybridPitState>("Vybrid PIT"));
    assembly.Attach(kVybridPitComponent, kVybridPitBase, pit::kBlockBytes, *block);
    assembly.Add(kVybridPitComponent, std::move(block));
}

}  // namespace

SIM_COMPONENT_INSTALLER(kInstallOrderVybridClocks, InstallVybridPit);

}  // namespace sim
