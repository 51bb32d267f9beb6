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
    // Clears the direction bits too, which makes each GPIO an input. The state must stay a plain
    // struct for this to be valid.
    std::memset(&state_, 0, sizeof state_);
    // Pads come up as GPIO inputs, with the SoC's reset pad control.
    for (std::uint32_t gpio = 0; gpio < layout_.pads.size(); ++gpio) {
        const ImxPadRegisters pad = layout_.pads[gpio];
        if (!pad.Present()) continue;
        const unsigned window = layout_.InLowPowerWindow(gpio) ? kImxLowPowerWindow : kImxMainWindow;
        // Layout offsets count bytes and the state is an array of 32-bit words, hence the division
        // by 4. The GPIO mode number is asked for per pad.
        state_.iomux[window][pad.mux / 4] = layout_.GpioModeOf(gpio);
        state_.iomux[window][pad.pad / 4] = layout_.padControlReset;
    }
    // Pads that the boot stage has already routed to a controller get that mode now; before the
    // loop above, it would be overwritten by the GPIO mode.
    for (const ImxI2cPadWire& wire : wires_) {
        if (!wire.bootRouting || !layout_.pads[wire.gpio].Present()) continue;
        const unsigned window = layout_.InLowPowerWindow(wire.gpio) ? kImxLowPowerWindow : kImxMainWindow;
        state_.iomux[window][layout_.pads[wire.gpio].mux / 4] = wire.mode;
    }
    // Announced once, after the last mux is set, so the buses do not see half-routed pads.
    UpdateLines();
}

// Without attached lines only the GPIO block can pull a line low, so the level follows from the
// pads alone.
bool ImxPadModel::LineHigh(const ImxI2cPadWire& wire) const {
    if (lines_ != nullptr) return lines_->LineHigh(wire.controllerIndex, wire.line);
    return !GpioPullsLineLow(wire.controllerIndex, wire.line);
}

// Const because it changes no register: it only tells the attached lines what the pads now do.
void ImxPadModel::UpdateLines() const {
    if (lines_ == nullptr) return;
    AnnounceI2cLines(
        wires_, *lines_, [this](unsigned controller, I2cLine line) { return GpioPullsLineLow(controller, line); },
        [this](unsigned controller) {
            // A controller counts as connected only when both SCL and SDA are routed to it.
            return ControllerOwnsLine(controller, I2cLine::Scl) && ControllerOwnsLine(controller, I2cLine::Sda);
        });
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

// The GPIO block drives the pad: GPIO mode and direction output.
bool ImxPadModel::DrivesAsGpio(std::uint32_t gpio) const {
    return InGpioMode(gpio) && (state_.banks[gpio / 32].gdir & Bit(gpio)) != 0;
}

// The level of a pad that nothing drives, taken from its pad control word.
bool ImxPadModel::PullLevel(std::uint32_t gpio) const {
    const std::uint32_t control = PadControl(gpio);
    const ImxPullBits& pulls = layout_.pulls;
    // A pullNotKeeper of 0 means the layout has no such bit, and pull enable alone decides. Where
    // the bit exists and is clear, the pad is in keeper mode and does not count as pulled.
    const bool pulling = (control & pulls.pullEnable) != 0 && (pulls.pullNotKeeper == 0 || (control & pulls.pullNotKeeper) != 0);
    // Pull select 0 is the pull-down; an undriven pad without pull-down floats high.
    return !(pulling && (control & pulls.pullSelectMask) == 0);
}

// Only an output with latch 0 pulls; an output of 1 just releases the open-drain line. Several
// pads can be wired to one line, and a single one pulling is enough.
bool ImxPadModel::GpioPullsLineLow(unsigned controllerIndex, I2cLine line) const {
    for (const ImxI2cPadWire& wire : wires_)
        if (wire.controllerIndex == controllerIndex && wire.line == line && DrivesAsGpio(wire.gpio) && !GpioLatch(wire.gpio))
            return true;
    return false;
}

// The mode is compared without the SION bit, so forcing the input on does not take the line from
// its controller.
bool ImxPadModel::ControllerOwnsLine(unsigned controllerIndex, I2cLine line) const {
    for (const ImxI2cPadWire& wire : wires_)
        if (wire.controllerIndex == controllerIndex && wire.line == line && layout_.pads[wire.gpio].Present() &&
            (Mux(wire.gpio) & kImxMuxModeMask) == wire.mode)
            return true;
    return false;
}

bool ImxPadModel::PadLevel(std::uint32_t gpio) const {
    if (gpio >= layout_.pads.size() || !layout_.pads[gpio].Present()) return false;
    // A pad on an I2C line is that open-drain line, whatever its mode.
    for (const ImxI2cPadWire& wire : wires_)
        if (wire.gpio == gpio) return LineHigh(wire);
    // A driven pad shows its latch; the pull matters only for a pad that is not driven.
    if (DrivesAsGpio(gpio)) return GpioLatch(gpio);
    return PullLevel(gpio);
}

// The GPIO block sees its pads only in GPIO mode, or with the input forced on (SION).
std::uint32_t ImxPadModel::PadStatus(unsigned bank) const {
    std::uint32_t status = 0;
    for (std::uint32_t bit = 0; bit < 32; ++bit) {
        const std::uint32_t gpio = bank * 32 + bit;
        if (!layout_.pads[gpio].Present()) continue;
        // With SION set, a pad in I2C mode still reports its line level here; without it the bit
        // reads 0 even when the line is high.
        if ((InGpioMode(gpio) || (Mux(gpio) & kImxMuxSion) != 0) && PadLevel(gpio)) status |= 1u << bit;
    }
    return status;
}

std::uint32_t ImxPadModel::ReadBank(unsigned bank, std::uint32_t offset) const {
    const ImxGpioBankState& regs = state_.banks[bank];
    switch (offset) {
    // Outputs read back the latch, not the pad: an output of 1 on an I2C line held low reads 1
    // here and 0 in PSR.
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
    // Kept so that the change can be worked out after the switch, whichever register was written.
    const ImxGpioBankState before = regs;
    switch (offset) {
    case kImxGpioDr: regs.dr = Merge(regs.dr, value, byteMask); break;
    case kImxGpioGdir: regs.gdir = Merge(regs.gdir, value, byteMask); break;
    case kImxGpioIcr1: regs.icr1 = Merge(regs.icr1, value, byteMask); break;
    case kImxGpioIcr2: regs.icr2 = Merge(regs.icr2, value, byteMask); break;
    case kImxGpioImr: regs.imr = Merge(regs.imr, value, byteMask); break;
    // Writing 1 clears a status bit: 0b0110 written with 0b0010 leaves 0b0100. Bytes outside the
    // mask are left alone.
    case kImxGpioIsr: regs.isr &= ~(value & byteMask); break;
    case kImxGpioEdgeSel: regs.edgeSel = Merge(regs.edgeSel, value, byteMask); break;
    default: break;  // PSR and reserved words are read-only
    }
    // The buses hear of changes to the pads on their lines.
    const std::uint32_t changed = (before.dr ^ regs.dr) | (before.gdir ^ regs.gdir);
    if (changed == 0) return;
    for (const ImxI2cPadWire& wire : wires_) {
        if (wire.gpio / 32 == bank && (changed & Bit(wire.gpio)) != 0) {
            // One update covers all wires, so the first match is enough.
            UpdateLines();
            return;
        }
    }
}

std::uint32_t ImxPadModel::ReadIomux(ImxIomuxWindow window, std::uint32_t offset) const {
    return state_.iomux[window][offset / 4];
}

void ImxPadModel::WriteIomux(ImxIomuxWindow window, std::uint32_t offset, std::uint32_t value, std::uint32_t byteMask) {
    // The layout's table tells what each word is, and that decides which bits can be written; a
    // word of kind None ignores the write.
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
    // Masking after the merge keeps bits that the register does not implement at 0, whatever was
    // written.
    word = Merge(word, value, byteMask) & bits;
    // Among these registers only a changed mux can alter who drives a line, so other writes need
    // no announcement.
    if (kind != ImxIomuxRegister::Mux || word == before) return;
    for (const ImxI2cPadWire& wire : wires_) {
        // The same offset can occur in both windows, so the window has to match as well.
        const bool inWindow = (layout_.InLowPowerWindow(wire.gpio) ? kImxLowPowerWindow : kImxMainWindow) == window;
        if (inWindow && layout_.pads[wire.gpio].mux == offset) {
            UpdateLines();
            return;
        }
    }
}

bool ImxPadModel::SetInterruptTrigger(std::uint32_t gpio, std::uint32_t triggerCode) {
    if (gpio >= kImxGpioCount || triggerCode > kImxTriggerAnyEdge) return false;
    ImxGpioBankState& regs = state_.banks[gpio / 32];
    const std::uint32_t bit = gpio % 32;
    // Any-edge has its own register, which overrides ICR, so the ICR field can stay as it is.
    if (triggerCode == kImxTriggerAnyEdge) {
        regs.edgeSel |= 1u << bit;
        return true;
    }
    // Indexed by trigger code, so the order must match the codes below kImxTriggerAnyEdge.
    constexpr std::uint32_t kIcrOfTrigger[] = {kImxIcrLowLevel, kImxIcrHighLevel, kImxIcrRisingEdge, kImxIcrFallingEdge};
    std::uint32_t& icr = bit < 16 ? regs.icr1 : regs.icr2;
    // Each ICR word holds 16 pins of two bits: GPIO 52 is bit 20 of bank 1, so its field is in
    // icr2 at shift 8.
    const std::uint32_t shift = 2 * (bit % 16);
    icr = (icr & ~(3u << shift)) | (kIcrOfTrigger[triggerCode] << shift);
    // Left set, this bit would override the ICR setting just written.
    regs.edgeSel &= ~(1u << bit);
    return true;
}

}  // namespace sim
