// The i.MX GPIO banks and pad multiplexer as the hardware behaves, over their plain state.
#include <cstring>

#include "sim/imx_gpio_layout.h"

namespace sim {
namespace {

// Bytes outside the mask keep their old value: 0x11223344 written with 0x0000AA00 under mask
// 0x0000FF00 becomes 0x1122AA44.
std::uint32_t Merge(std::uint32_t old, std::uint32_t value, std::uint32_t byteMask) {
    return (old & ~byteMask) | (value & byteMask);
}

std::uint32_t Bit(std::uint32_t gpio) { return 1u << (gpio % 32); }

}  // namespace

void ImxPadModel::PowerOn() {
    std::memset(&state_, 0, sizeof state_);
    // Pads come up as GPIO inputs, with the SoC's reset pad control.
    for (std::uint32_t gpio = 0; gpio < layout_.pads.size(); ++gpio) {
        const ImxPadRegisters pad = layout_.pads[gpio];
        if (!pad.Present()) continue;
        const unsigned window = layout_.InLowPowerWindow(gpio) ? kImxLowPowerWindow : kImxMainWindow;
        state_.iomux[window][pad.mux / 4] = layout_.GpioModeOf(gpio);
        state_.iomux[window][pad.pad / 4] = layout_.padControlReset;
    }
    // The boot routing comes up with its pads in their I2C mode and their inputs selected.
    for (const I2cPadWire& wire : wires_) {
        if (!wire.bootRouting || !layout_.pads[wire.gpio].Present()) continue;
        const unsigned window = layout_.InLowPowerWindow(wire.gpio) ? kImxLowPowerWindow : kImxMainWindow;
        state_.iomux[window][layout_.pads[wire.gpio].mux / 4] = wire.mode;
        if (const ImxDaisyChain* chain = layout_.DaisyChainOf(wire.gpio, wire.mode))
            state_.iomux[kImxMainWindow][chain->selectInput / 4] = chain->daisy;
    }
    UpdateLines();
    for (unsigned bank = 0; bank < kImxGpioBanks; ++bank) state_.banks[bank].sampled = PadStatus(bank);
}

bool ImxPadModel::LineHigh(const I2cPadWire& wire) const {
    if (lines_ != nullptr) return lines_->LineHigh(wire.controllerIndex, wire.line);
    return !GpioPullsLineLow(wire.controllerIndex, wire.line);
}

void ImxPadModel::UpdateLines() const {
    if (lines_ != nullptr) WireI2cLines(wires_, *lines_, state_.contention, *this);
}

bool ImxPadModel::ControllerReachesBus(unsigned controllerIndex) const {
    return ControllerHearsLine(controllerIndex, I2cLine::Scl) && ControllerHearsLine(controllerIndex, I2cLine::Sda);
}

std::uint32_t ImxPadModel::Mux(std::uint32_t gpio) const {
    const unsigned window = layout_.InLowPowerWindow(gpio) ? kImxLowPowerWindow : kImxMainWindow;
    return state_.iomux[window][layout_.pads[gpio].mux / 4];
}

std::uint32_t ImxPadModel::PadControl(std::uint32_t gpio) const {
    const unsigned window = layout_.InLowPowerWindow(gpio) ? kImxLowPowerWindow : kImxMainWindow;
    return state_.iomux[window][layout_.pads[gpio].pad / 4];
}

bool ImxPadModel::InGpioMode(std::uint32_t gpio) const {
    // Presence is tested first, so the mux offset of an absent pad is not used.
    return layout_.pads[gpio].Present() && (Mux(gpio) & kImxMuxModeMask) == layout_.GpioModeOf(gpio);
}

bool ImxPadModel::GpioLatch(std::uint32_t gpio) const { return (state_.banks[gpio / 32].dr & Bit(gpio)) != 0; }

// The GPIO block drives the pad: GPIO mode and direction output. With open drain (ODE) a high
// output lets the pad go.
bool ImxPadModel::DrivesAsGpio(std::uint32_t gpio) const {
    return InGpioMode(gpio) && (state_.banks[gpio / 32].gdir & Bit(gpio)) != 0 &&
        !(GpioLatch(gpio) && (PadControl(gpio) & layout_.openDrainEnable) != 0);
}

bool ImxPadModel::PullLevel(std::uint32_t gpio) const {
    const std::uint32_t control = PadControl(gpio);
    const ImxPullBits& pulls = layout_.pulls;
    const bool pulling =
        (control & pulls.pullEnable) != 0 && (pulls.pullNotKeeper == 0 || (control & pulls.pullNotKeeper) != 0);
    // Pull select 0 is the pull-down; an undriven pad without pull-down floats high.
    return !(pulling && (control & pulls.pullSelectMask) == 0);
}

bool ImxPadModel::GpioPullsLineLow(unsigned controllerIndex, I2cLine line) const {
    const auto test = [this](const I2cPadWire& wire) { return DrivesAsGpio(wire.gpio) && !GpioLatch(wire.gpio); };
    return FindPadOfLine(wires_, controllerIndex, line, test).has_value();
}

std::optional<std::uint32_t> ImxPadModel::GpioDrivingLineHigh(unsigned controllerIndex, I2cLine line) const {
    const auto test = [this](const I2cPadWire& wire) { return DrivesAsGpio(wire.gpio) && GpioLatch(wire.gpio); };
    return FindPadOfLine(wires_, controllerIndex, line, test);
}

bool ImxPadModel::ControllerOwnsLine(unsigned controllerIndex, I2cLine line) const {
    const auto test = [this](const I2cPadWire& wire) {
        return layout_.pads[wire.gpio].Present() && (Mux(wire.gpio) & kImxMuxModeMask) == wire.mode;
    };
    return FindPadOfLine(wires_, controllerIndex, line, test).has_value();
}

// A pad in a function's mode feeds it unless the function's input is daisy-chained to another pad.
bool ImxPadModel::PadFeedsFunction(std::uint32_t gpio, std::uint32_t mode) const {
    if (!layout_.pads[gpio].Present() || (Mux(gpio) & kImxMuxModeMask) != mode) return false;
    const ImxDaisyChain* chain = layout_.DaisyChainOf(gpio, mode);
    return chain == nullptr ||
        (state_.iomux[kImxMainWindow][chain->selectInput / 4] & layout_.inputSelectBits) == chain->daisy;
}

bool ImxPadModel::ControllerHearsLine(unsigned controllerIndex, I2cLine line) const {
    const auto test = [this](const I2cPadWire& wire) { return PadFeedsFunction(wire.gpio, wire.mode); };
    return FindPadOfLine(wires_, controllerIndex, line, test).has_value();
}

bool ImxPadModel::PadLevel(std::uint32_t gpio) const {
    if (gpio >= layout_.pads.size() || !layout_.pads[gpio].Present()) return false;
    // A pad on an I2C line is that open-drain line, whatever its mode.
    for (const I2cPadWire& wire : wires_)
        if (wire.gpio == gpio) return LineHigh(wire);
    if (DrivesAsGpio(gpio)) return GpioLatch(gpio);
    return PullLevel(gpio);
}

// The GPIO block sees its pads only in GPIO mode, or with the input forced on (SION). Pads on an
// I2C line are that line; the others are what they drive or their pull.
std::uint32_t ImxPadModel::PadStatus(unsigned bank, std::uint32_t* visible) const {
    std::uint32_t seen = 0;
    std::uint32_t levels = 0;
    for (std::uint32_t bit = 0; bit < 32; ++bit) {
        const std::uint32_t gpio = bank * 32 + bit;
        if (!layout_.pads[gpio].Present() || !(InGpioMode(gpio) || (Mux(gpio) & kImxMuxSion) != 0)) continue;
        seen |= 1u << bit;
        if (DrivesAsGpio(gpio) ? GpioLatch(gpio) : PullLevel(gpio)) levels |= 1u << bit;
    }
    for (const I2cPadWire& wire : wires_) {
        const std::uint32_t bit = 1u << (wire.gpio % 32);
        if (wire.gpio / 32 != bank || (seen & bit) == 0) continue;
        levels = LineHigh(wire) ? levels | bit : levels & ~bit;
    }
    if (visible != nullptr) *visible = seen;
    return levels;
}

void ImxPadModel::DetectInterrupts(unsigned bank) {
    ImxGpioBankState& regs = state_.banks[bank];
    // Only pads the block sees count; a pad it does not see keeps the level it had when it was
    // last seen, so leaving and re-entering the GPIO function is no edge of itself.
    std::uint32_t seen = 0;
    const std::uint32_t levels = PadStatus(bank, &seen);
    const std::uint32_t rose = levels & ~regs.sampled & seen;
    const std::uint32_t fell = ~levels & regs.sampled & seen;
    std::uint32_t hits = (rose | fell) & regs.edgeSel;  // EDGE_SEL overrides ICR
    for (std::uint32_t bit = 0; bit < 32; ++bit) {
        const std::uint32_t mask = 1u << bit;
        if ((regs.edgeSel & mask) != 0 || (seen & mask) == 0) continue;
        const std::uint32_t icr = ((bit < 16 ? regs.icr1 : regs.icr2) >> (2 * (bit % 16))) & 3u;
        const bool hit = icr == kImxIcrLowLevel ? (levels & mask) == 0
            : icr == kImxIcrHighLevel           ? (levels & mask) != 0
            : icr == kImxIcrRisingEdge          ? (rose & mask) != 0
                                                : (fell & mask) != 0;
        if (hit) hits |= mask;
    }
    regs.sampled = (levels & seen) | (regs.sampled & ~seen);
    regs.isr |= hits;
    const std::uint32_t pending = regs.isr & regs.imr;
    const std::uint32_t lines = ((pending & 0xFFFFu) != 0 ? 1u : 0u) | ((pending >> 16) != 0 ? 2u : 0u);
    const std::uint32_t changed = lines ^ regs.lines;
    regs.lines = lines;
    if (interrupts_ == nullptr) return;
    for (unsigned half = 0; half < 2; ++half)
        if ((changed >> half & 1u) != 0) interrupts_->SetLine(bank, half, (lines >> half & 1u) != 0);
}

void ImxPadModel::DetectInterrupts() {
    for (unsigned bank = 0; bank < kImxGpioBanks; ++bank) DetectInterrupts(bank);
}

void ImxPadModel::DetectInterruptsAfter(unsigned bank, bool lines) {
    std::uint32_t banks = bank < kImxGpioBanks ? 1u << bank : 0u;
    if (lines)
        for (const I2cPadWire& wire : wires_) banks |= 1u << (wire.gpio / 32);
    for (unsigned b = 0; b < kImxGpioBanks; ++b)
        if ((banks >> b & 1u) != 0) DetectInterrupts(b);
}

std::uint32_t ImxPadModel::ReadBank(unsigned bank, std::uint32_t offset) {
    // An I2C line may have changed since the last write without the block hearing of it.
    if (offset == kImxGpioIsr) DetectInterrupts(bank);
    const ImxGpioBankState& regs = state_.banks[bank];
    switch (offset) {
        case kImxGpioDr: return (regs.dr & regs.gdir) | (PadStatus(bank) & ~regs.gdir);  // inputs read their pads
        case kImxGpioGdir: return regs.gdir;
        case kImxGpioPsr: return PadStatus(bank);
        case kImxGpioIcr1: return regs.icr1;
        case kImxGpioIcr2: return regs.icr2;
        case kImxGpioImr: return regs.imr;
        case kImxGpioIsr: return regs.isr;
        case kImxGpioEdgeSel: return regs.edgeSel;
        default: return 0;
    }
}

void ImxPadModel::WriteBank(unsigned bank, std::uint32_t offset, std::uint32_t value, std::uint32_t byteMask) {
    ImxGpioBankState& regs = state_.banks[bank];
    const ImxGpioBankState before = regs;
    switch (offset) {
        case kImxGpioDr: regs.dr = Merge(regs.dr, value, byteMask); break;
        case kImxGpioGdir: regs.gdir = Merge(regs.gdir, value, byteMask); break;
        case kImxGpioIcr1: regs.icr1 = Merge(regs.icr1, value, byteMask); break;
        case kImxGpioIcr2: regs.icr2 = Merge(regs.icr2, value, byteMask); break;
        case kImxGpioImr: regs.imr = Merge(regs.imr, value, byteMask); break;
        case kImxGpioIsr: regs.isr &= ~(value & byteMask); break;
        case kImxGpioEdgeSel: regs.edgeSel = Merge(regs.edgeSel, value, byteMask); break;
        default: break;  // PSR and reserved words are read-only
    }
    // The buses hear of changes to the pads on their lines.
    const std::uint32_t changed = (before.dr ^ regs.dr) | (before.gdir ^ regs.gdir);
    bool lines = false;
    for (const I2cPadWire& wire : wires_) {
        if (wire.gpio / 32 == bank && (changed & Bit(wire.gpio)) != 0) {
            UpdateLines();
            lines = true;
            break;
        }
    }
    DetectInterruptsAfter(bank, lines);
}

std::uint32_t ImxPadModel::ReadIomux(ImxIomuxWindow window, std::uint32_t offset) const {
    return state_.iomux[window][offset / 4];
}

void ImxPadModel::WriteIomux(ImxIomuxWindow window, std::uint32_t offset, std::uint32_t value, std::uint32_t byteMask) {
    const ImxIomuxRegister kind = layout_.registers->word[window][offset / 4];
    std::uint32_t bits = 0;
    switch (kind) {
        case ImxIomuxRegister::Mux: bits = kImxMuxModeMask | kImxMuxSion; break;
        case ImxIomuxRegister::PadControl: bits = layout_.padControlBits; break;
        case ImxIomuxRegister::InputSelect: bits = layout_.inputSelectBits; break;
        case ImxIomuxRegister::None: return;
    }
    std::uint32_t& word = state_.iomux[window][offset / 4];
    const std::uint32_t before = word;
    word = Merge(word, value, byteMask) & bits;
    if (word == before) return;
    // A wired pad's mode, open-drain bit or input selection may change what a bus sees.
    if (kind == ImxIomuxRegister::InputSelect) {
        // A controller that goes deaf lets go of its lines.
        UpdateLines();
        DetectInterruptsAfter(kImxGpioBanks, true);
        return;
    }
    const std::uint32_t gpio = layout_.registers->gpio[window][offset / 4];
    bool lines = false;
    for (const I2cPadWire& wire : wires_) {
        const bool inWindow = (layout_.InLowPowerWindow(wire.gpio) ? kImxLowPowerWindow : kImxMainWindow) == window;
        if (inWindow && (layout_.pads[wire.gpio].mux == offset || layout_.pads[wire.gpio].pad == offset)) {
            UpdateLines();
            lines = true;
            break;
        }
    }
    DetectInterruptsAfter(gpio / 32, lines);
}

bool ImxPadModel::SetInterruptTrigger(std::uint32_t gpio, std::uint32_t triggerCode) {
    if (gpio >= kImxGpioCount || triggerCode > kImxTriggerAnyEdge) return false;
    ImxGpioBankState& regs = state_.banks[gpio / 32];
    const std::uint32_t bit = gpio % 32;
    if (triggerCode == kImxTriggerAnyEdge) {
        regs.edgeSel |= 1u << bit;
        DetectInterrupts(gpio / 32);
        return true;
    }
    constexpr std::uint32_t kIcrOfTrigger[] = {kImxIcrLowLevel, kImxIcrHighLevel, kImxIcrRisingEdge,
                                               kImxIcrFallingEdge};
    std::uint32_t& icr = bit < 16 ? regs.icr1 : regs.icr2;
    const std::uint32_t shift = 2 * (bit % 16);
    icr = (icr & ~(3u << shift)) | (kIcrOfTrigger[triggerCode] << shift);
    regs.edgeSel &= ~(1u << bit);
    DetectInterrupts(gpio / 32);
    return true;
}

}  // namespace sim
