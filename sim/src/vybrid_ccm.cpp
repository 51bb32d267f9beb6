// The Vybrid clock controller (CCM): the clock gating registers CCGR0-CCGR11. Each holds
// sixteen 2-bit gate fields CG0-CG15 (00 off, 01 on in run mode, 10 reserved, 11 on in every
// mode but stop). The block's other registers (clock selection, dividers, low-power control)
// are not modelled: they read 0 and ignore writes.
#include <array>
#include <memory>

#include "sim/board.h"
#include "sim/vybrid_clocks.h"

namespace sim {
namespace {

namespace ccm {
constexpr std::uint64_t kBlockBytes = 0x1000;
constexpr std::uint64_t CCGR0 = 0x40;
constexpr unsigned kCcgrCount = 12;
constexpr std::uint64_t CCGR11 = CCGR0 + 4 * (kCcgrCount - 1);
static_assert(CCGR11 == 0x6C);
constexpr unsigned kGatesPerCcgr = 16;
constexpr unsigned kCgWidth = 2;
constexpr std::uint32_t kCgMask = 0b11;
constexpr std::uint32_t kCgRunBit = 0b01;  // set in 01 and 11
static_assert(kGatesPerCcgr * kCgWidth == 32);
}  // namespace ccm

static_assert(VybridClockGates::kGates == ccm::kCcgrCount * ccm::kGatesPerCcgr);

struct VybridCcmState {
    std::array<std::uint32_t, ccm::kCcgrCount> ccgr;
};

class VybridCcm final : public Component, public VybridClockGates, public WordRegisterDevice {
public:
    VybridCcm(const HardwareState& state, StateRef<VybridCcmState> ref) : state_(state), ref_(ref) {}

    // Every gate comes up off: software switches on what it uses.
    void PowerOn() override { Registers() = {}; }

    std::uint32_t GateMode(unsigned gate) const override {
        if (gate >= kGates) return 0;
        const std::uint32_t word = Registers().ccgr[gate / ccm::kGatesPerCcgr];
        return word >> (ccm::kCgWidth * (gate % ccm::kGatesPerCcgr)) & ccm::kCgMask;
    }
    bool GateOn(unsigned gate) const override { return (GateMode(gate) & ccm::kCgRunBit) != 0; }

protected:
    std::uint32_t ReadWord(std::uint64_t wordOffset) override {
        const auto index = CcgrIndex(wordOffset);
        return index < ccm::kCcgrCount ? Registers().ccgr[index] : 0;
    }
    void WriteWord(std::uint64_t wordOffset, std::uint32_t value, std::uint32_t byteMask) override {
        const auto index = CcgrIndex(wordOffset);
        if (index >= ccm::kCcgrCount) return;
        std::uint32_t& word = Registers().ccgr[index];
        word = (word & ~byteMask) | (value & byteMask);
    }

private:
    static std::uint64_t CcgrIndex(std::uint64_t wordOffset) {
        return wordOffset < ccm::CCGR0 ? ccm::kCcgrCount : (wordOffset - ccm::CCGR0) / 4;
    }
    VybridCcmState& Registers() const { return state_.At(ref_); }

    const HardwareState& state_;
    StateRef<VybridCcmState> ref_;
};

void InstallVybridCcm(BoardAssembly& assembly) {
    if (!IsVybridProfile(assembly.profile())) return;
    auto block = std::make_unique<VybridCcm>(assembly.state(), assembly.Reserve<VybridCcmState>("Vybrid CCM"));
    assembly.Attach(kVybridCcmComponent, kVybridCcmBase, ccm::kBlockBytes, *block);
    assembly.Add(kVybridCcmComponent, std::move(block));
}

}  // namespace

SIM_COMPONENT_INSTALLER(kInstallOrderVybridClocks, InstallVybridCcm);

bool IsVybridProfile(const Profile& profile) {
    // Implementer ARM, part Cortex-A5, any variant and revision.
    return (profile.mainId & 0xFF00FFF0u) == 0x4100C050u;
}

VybridClockGates* FindVybridClockGates(BoardAssembly& assembly) {
    return dynamic_cast<VybridClockGates*>(assembly.Find(kVybridCcmComponent));
}

VybridClockGates* FindVybridClockGates(const Board& board) { return board.Find<VybridClockGates>(kVybridCcmComponent); }

}  // namespace sim
