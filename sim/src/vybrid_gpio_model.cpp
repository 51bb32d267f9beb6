// The Vybrid GPIO ports and IOMUXC as the hardware behaves, over their plain state.
#include <cstring>

#include "sim/vybrid_gpio_layout.h"

namespace sim {
namespace {

// Works out register values, pad levels and I2C line states from the output latches and the pad
// registers. Port and IOMUXC writes merge the enabled bytes, drop bits the hardware lacks, and
// rewire the I2C lines only if a wired pad's word or latch bit changed. Reads go the other way: an
// input bit comes from the bus line, the driven latch or the pull, in that order.
std::uint32_t Merge(std::uint32_t old, std::uint32_t value, std::uint32_t byteMask) {
    return (old & ~byteMask) | (value & byteMask);
}

// Pads are numbered straight through the ports, 32 to each: pad 37 is bit 5 of port 1.
std::uint32_t Bit(std::uint32_t gpio) { return 1u << (gpio % 32); }

std::uint32_t ModeOf(std::uint32_t pad) { return (pad & kVybridPadMuxMask) >> kVybridPadMuxShift; }

enum class IomuxWord { None, Pad, InputSelect };

// The pad range excludes its end offset, while the input select range includes its last one.
IomuxWord KindOf(std::uint32_t offset) {
    if (offset < kVybridPadRegisterEnd) return IomuxWord::Pad;  // the GPIO pads, then the DDR pads
    if (offset >= kVybridInputSelectFirst && offset <= kVybridInputSelectLast) return IomuxWord::InputSelect;
    return IomuxWord::None;
}

}  // namespace

// The clearing also covers the contention record, and the lines are updated last so that they see
// the boot routing.
void VybridPadModel::PowerOn() {
    std::memset(&state_, 0, sizeof state_);
    // Every pad comes up as 0: GPIO mode, both buffers off. The pads of the boot routing come up
    // in their controller's mode.
    for (const I2cPadWire& wire : wires_)
        if (wire.bootRouting && wire.gpio < kVybridGpioPads)
            state_.iomux[wire.gpio] = std::uint32_t{wire.mode} << kVybridPadMuxShift;
    UpdateLines();
}

bool VybridPadModel::Latch(std::uint32_t gpio) const { return (state_.pdor[gpio / 32] & Bit(gpio)) != 0; }

// Only a pad in mode 0 with its output buffer on can drive. With open drain it can pull low but
// not drive high.
bool VybridPadModel::Drives(std::uint32_t gpio) const {
    const std::uint32_t pad = Pad(gpio);
    if (ModeOf(pad) != 0 || (pad & kVybridPadObe) == 0) return false;
    // Open drain: a high latch lets the pad go.
    return !((pad & kVybridPadOde) != 0 && Latch(gpio));
}

// An undriven pad reads high unless all three pull-down conditions hold, so a pad register of 0
// gives high.
bool VybridPadModel::PullLevel(std::uint32_t gpio) const {
    const std::uint32_t pad = Pad(gpio);
    const bool pullDown = (pad & kVybridPadPke) != 0 && (pad & kVybridPadPue) != 0 && (pad & kVybridPadPusMask) == 0;
    return !pullDown;
}

bool VybridPadModel::GpioPullsLineLow(unsigned controllerIndex, I2cLine line) const {
    const auto test = [this](const I2cPadWire& wire) { return Drives(wire.gpio) && !Latch(wire.gpio); };
    return FindPadOfLine(wires_, controllerIndex, line, test).has_value();
}

std::optional<std::uint32_t> VybridPadModel::GpioDrivingLineHigh(unsigned controllerIndex, I2cLine line) const {
    const auto test = [this](const I2cPadWire& wire) { return Drives(wire.gpio) && Latch(wire.gpio); };
    return FindPadOfLine(wires_, controllerIndex, line, test);
}

// The mode must match the wire's own, as it differs by pad: the clock of controller 0 needs mode 2
// on pad 36 but 7 on pad 5.
bool VybridPadModel::ControllerOwnsLine(unsigned controllerIndex, I2cLine line) const {
    const auto test = [this](const I2cPadWire& wire) { return ModeOf(Pad(wire.gpio)) == wire.mode; };
    return FindPadOfLine(wires_, controllerIndex, line, test).has_value();
}

// Each line is looked up separately, so clock on pad 5 with data on pad 37 also counts.
bool VybridPadModel::ControllerReachesBus(unsigned controllerIndex) const {
    return ControllerOwnsLine(controllerIndex, I2cLine::Scl) && ControllerOwnsLine(controllerIndex, I2cLine::Sda);
}

// Without bus lines, only a GPIO pulling low can make the line low.
bool VybridPadModel::LineHigh(const I2cPadWire& wire) const {
    if (lines_ != nullptr) return lines_->LineHigh(wire.controllerIndex, wire.line);
    return !GpioPullsLineLow(wire.controllerIndex, wire.line);
}

void VybridPadModel::UpdateLines() const {
    if (lines_ != nullptr) WireI2cLines(wires_, *lines_, state_.contention, *this);
}

bool VybridPadModel::PadLevel(std::uint32_t gpio) const {
    if (gpio >= kVybridGpioPads) return false;
    // Wired pads come first because others can hold the line low: a pad driving high may still
    // read low.
    for (const I2cPadWire& wire : wires_)
        if (wire.gpio == gpio) return LineHigh(wire);
    if (Drives(gpio)) return Latch(gpio);
    return PullLevel(gpio);
}

// PDIR sees a pad only through its input buffer, whatever the pad's mode.
std::uint32_t VybridPadModel::InputPort(unsigned port) const {
    std::uint32_t input = 0;
    for (std::uint32_t bit = 0; bit < 32; ++bit) {
        const std::uint32_t gpio = port * 32 + bit;
        // The range test must come before Pad(gpio), since a port can have fewer than 32 pads.
        if (gpio < kVybridGpioPads && (Pad(gpio) & kVybridPadIbe) != 0 && PadLevel(gpio)) input |= 1u << bit;
    }
    return input;
}

std::uint32_t VybridPadModel::ReadPort(unsigned port, std::uint32_t offset) const {
    switch (offset) {
        // This returns the latch, which can differ from the level on the pad.
        case kVybridPdor: return state_.pdor[port];
        case kVybridPdir: return InputPort(port);
        default: return 0;  // PSOR, PCOR and PTOR are write-only
    }
}

void VybridPadModel::WritePort(unsigned port, std::uint32_t offset, std::uint32_t value, std::uint32_t byteMask) {
    std::uint32_t& latch = state_.pdor[port];
    const std::uint32_t before = latch;
    const std::uint32_t bits = value & byteMask;
    switch (offset) {
        case kVybridPdor: latch = Merge(latch, value, byteMask); break;
        case kVybridPsor: latch |= bits; break;
        case kVybridPcor: latch &= ~bits; break;
        case kVybridPtor: latch ^= bits; break;
        default: break;  // PDIR is read-only
    }
    // Masking before the comparison keeps writes to pins the port lacks from counting as changes.
    latch &= kVybridPortPins[port];
    const std::uint32_t changed = before ^ latch;
    if (changed == 0) return;
    for (const I2cPadWire& wire : wires_) {
        // One update covers all wires, so the first match ends the search. Toggling bit 4 of port
        // 1 changes pad 36 and gets here if that pad is wired.
        if (wire.gpio / 32 == port && (changed & Bit(wire.gpio)) != 0) {
            UpdateLines();
            return;
        }
    }
}

std::uint32_t VybridPadModel::ReadIomux(std::uint32_t offset) const {
    return KindOf(offset) == IomuxWord::None ? 0 : state_.iomux[offset / 4];
}

void VybridPadModel::WriteIomux(std::uint32_t offset, std::uint32_t value, std::uint32_t byteMask) {
    const IomuxWord kind = KindOf(offset);
    if (kind == IomuxWord::None) return;
    std::uint32_t& word = state_.iomux[offset / 4];
    const std::uint32_t before = word;
    word = Merge(word, value, byteMask) & (kind == IomuxWord::Pad ? kVybridPadBits : kVybridInputSelectBits);
    // Input select words are stored but do not affect the lines.
    if (kind != IomuxWord::Pad || word == before) return;
    for (const I2cPadWire& wire : wires_) {
        // Pad registers take one word each, so offset 0x90 belongs to pad 36.
        if (wire.gpio == offset / 4) {
            UpdateLines();
            return;
        }
    }
}

}  // namespace sim
