// The Tegra GPIO controller and pin multiplexers as the hardware behaves, over their plain state.
#include <cstring>
#include <optional>

#include "sim/tegra_gpio_layout.h"

namespace sim {
namespace {

// Derives pad levels and I2C routing from the raw register words, with no cached levels to keep in
// step. Decode turns an offset into bank, register and port. A write stores its bits and, if it
// touches a pad wired to an I2C line, calls UpdateLines to bring the lines into agreement.
// PadLevel goes the other way: it asks the line for an I2C pad, and for other pads combines
// direction, output, tristate and pull.
constexpr std::uint32_t kPortBits = 0xFF;
// Marks a field that a pad does not have. As a mux word it means that the GPIO has no pad at all.
constexpr std::uint16_t kNoWord = 0xFFFF;

std::uint32_t Merge(std::uint32_t old, std::uint32_t value, std::uint32_t byteMask) {
    return (old & ~byteMask) | (value & byteMask);
}

// A word of the GPIO controller's window: a port register of a bank, plain or masked.
struct GpioWord {
    unsigned bank;
    std::uint32_t reg;
    unsigned port;
    bool masked;
};

// With a spacing of 0x80, offset 0x94 is bank 1 and 0x14 within it, so register 0x10, port 1.
// Offsets past the last bank or in the gap after a bank's registers give nothing.
std::optional<GpioWord> InBank(const TegraSocLayout& layout, std::uint32_t offset, bool masked) {
    const unsigned bank = offset / layout.bankSpacing;
    const std::uint32_t within = offset % layout.bankSpacing;
    if (bank >= layout.banks || within >= kTegraBankRegisters) return std::nullopt;
    return GpioWord{bank, within & ~0xFu, (within & 0xFu) / 4, masked};
}

std::optional<GpioWord> Decode(const TegraSocLayout& layout, std::uint32_t offset) {
    if (std::optional<GpioWord> plain = InBank(layout, offset, false)) return plain;
    // Keeps the unsigned subtraction below from wrapping. On Tegra 3 the masked registers sit
    // between the plain ones, so 0x194 less 0x80 is 0x114: bank 1, register 0x10, port 1.
    if (offset < layout.maskedOffset) return std::nullopt;
    return InBank(layout, offset - layout.maskedOffset, true);
}

// GPIO 157 is bank 4, port 3, bit 5, since 4 * 32 + 3 * 8 + 5 = 157.
unsigned BankOf(std::uint32_t gpio) { return gpio / 32; }
unsigned PortOf(std::uint32_t gpio) { return gpio / 8 % kTegraPorts; }
std::uint32_t BitOf(std::uint32_t gpio) { return 1u << (gpio % 8); }

}  // namespace

void TegraGpioModel::PowerOn() {
    // Also clears the pinmux write count and the contention record, which live in the same block.
    std::memset(&state_, 0, sizeof state_);
    // Everything comes up 0 (special function, no pull, driven, input disabled) but the pads of
    // the boot routing, which come up in their controller's function.
    for (const I2cPadWire& wire : wires_) {
        if (!wire.bootRouting || !HasPad(wire.gpio)) continue;
        const TegraPad& pad = layout_.pads[wire.gpio];
        std::uint32_t& word = state_.pinmux[pad.muxWord];
        word = (word & ~(kTegra3FunctionMask << pad.muxShift)) | (std::uint32_t{wire.mode} << pad.muxShift);
        // Without this a per-pin pad would read 0 in the input register whatever its line does.
        if (pad.perPin) word |= kTegra3InputEnable;
    }
    // Comes last so that the lines see the finished routing and not a half-configured pair of
    // pads.
    UpdateLines();
}

// Does no range check, so callers make sure of HasPad first.
bool TegraGpioModel::Bit(const std::uint32_t (&regs)[kTegraMaxBanks][kTegraPorts], std::uint32_t gpio) const {
    return (regs[BankOf(gpio)][PortOf(gpio)] & BitOf(gpio)) != 0;
}

std::uint32_t TegraGpioModel::Field(std::uint16_t word, std::uint8_t shift, std::uint32_t mask) const {
    // A missing field reads as 0, so a pad without a tristate bit counts as driven.
    return word == kNoWord ? 0 : state_.pinmux[word] >> shift & mask;
}

bool TegraGpioModel::HasPad(std::uint32_t gpio) const {
    return gpio < layout_.pads.size() && layout_.pads[gpio].muxWord != kNoWord;
}

bool TegraGpioModel::Tristated(std::uint32_t gpio) const {
    const TegraPad& pad = layout_.pads[gpio];
    return Field(pad.tristateWord, pad.tristateShift, 1) != 0;
}

bool TegraGpioModel::DrivesAsGpio(std::uint32_t gpio) const {
    // HasPad has to stay first, since the later tests index the tables by this number.
    return HasPad(gpio) && Bit(state_.cnf, gpio) && Bit(state_.oe, gpio) && !Tristated(gpio);
}

bool TegraGpioModel::OpenDrain(std::uint32_t gpio) const {
    const TegraPad& pad = layout_.pads[gpio];
    return pad.perPin && pad.openDrain && (state_.pinmux[pad.muxWord] & kTegra3OpenDrain) != 0;
}

bool TegraGpioModel::InControllerFunction(const I2cPadWire& wire) const {
    // The GPIO bit overrides the multiplexer: a pad in GPIO mode is off its controller even if the
    // function field still names it.
    if (!HasPad(wire.gpio) || Bit(state_.cnf, wire.gpio) || Tristated(wire.gpio)) return false;
    const TegraPad& pad = layout_.pads[wire.gpio];
    return Field(pad.muxWord, pad.muxShift, kTegra3FunctionMask) == wire.mode;
}

bool TegraGpioModel::InputEnabled(std::uint32_t gpio) const {
    const TegraPad& pad = layout_.pads[gpio];
    return !pad.perPin || (state_.pinmux[pad.muxWord] & kTegra3InputEnable) != 0;
}

bool TegraGpioModel::PadLevel(std::uint32_t gpio) const {
    if (!HasPad(gpio)) return false;
    // A pad on an I2C line is that open-drain line, whatever drives it.
    for (const I2cPadWire& wire : wires_) {
        if (wire.gpio != gpio) continue;
        if (lines_ != nullptr) return lines_->LineHigh(wire.controllerIndex, wire.line);
        // With no lines attached, only the pad's own GPIO is known, so the line counts as high
        // unless that pulls it low.
        return !GpioPullsLineLow(wire.controllerIndex, wire.line);
    }
    const TegraPad& pad = layout_.pads[gpio];
    if (DrivesAsGpio(gpio)) {
        const bool high = Bit(state_.out, gpio);
        // An open-drain output only pulls low; released, the pad is left to its pull.
        if (!high || !OpenDrain(gpio)) return high;
    }
    // Reached when nothing drives the pad; without a pull-up it reads low.
    return Field(pad.pullWord, pad.pullShift, 0x3) == kTegraPullUp;
}

std::uint32_t TegraGpioModel::InputPort(unsigned bank, unsigned port) const {
    std::uint32_t value = 0;
    for (std::uint32_t bit = 0; bit < 8; ++bit) {
        const std::uint32_t gpio = bank * 32 + port * 8 + bit;
        // Bit 4 of port 2 in bank 0 is GPIO 20. A disabled input reads 0 even when its pad is
        // high.
        if (HasPad(gpio) && InputEnabled(gpio) && PadLevel(gpio)) value |= 1u << bit;
    }
    return value;
}

bool TegraGpioModel::GpioPullsLineLow(unsigned controllerIndex, I2cLine line) const {
    const auto test = [this](const I2cPadWire& wire) { return DrivesAsGpio(wire.gpio) && !Bit(state_.out, wire.gpio); };
    return FindPadOfLine(wires_, controllerIndex, line, test).has_value();
}

std::optional<std::uint32_t> TegraGpioModel::GpioDrivingLineHigh(unsigned controllerIndex, I2cLine line) const {
    const auto test = [this](const I2cPadWire& wire) {
        // Only a push-pull high counts; an open-drain pad set high has let go of the line.
        return DrivesAsGpio(wire.gpio) && Bit(state_.out, wire.gpio) && !OpenDrain(wire.gpio);
    };
    return FindPadOfLine(wires_, controllerIndex, line, test);
}

// A controller whose lines the profile wires to no pad is not routed by the multiplexer.
bool TegraGpioModel::ControllerReachesBus(unsigned controllerIndex) const {
    bool wired = false, scl = false, sda = false;
    for (const I2cPadWire& wire : wires_) {
        if (wire.controllerIndex != controllerIndex) continue;
        wired = true;
        // A line may have several pads, and one in the controller's function is enough; SCL and
        // SDA must both have one.
        if (!InControllerFunction(wire)) continue;
        (wire.line == I2cLine::Scl ? scl : sda) = true;
    }
    return !wired || (scl && sda);
}

void TegraGpioModel::UpdateLines() const {
    if (lines_ != nullptr) WireI2cLines(wires_, *lines_, state_.contention, *this);
}

// Masked registers read as 0; so do the interrupt registers, which the module does not model.
std::uint32_t TegraGpioModel::ReadGpio(std::uint32_t offset) const {
    const std::optional<GpioWord> word = Decode(layout_, offset);
    if (!word || word->masked) return 0;
    switch (word->reg) {
        case kTegraGpioCnf: return state_.cnf[word->bank][word->port];
        case kTegraGpioOe: return state_.oe[word->bank][word->port];
        case kTegraGpioOut: return state_.out[word->bank][word->port];
        case kTegraGpioIn: return InputPort(word->bank, word->port);
        default: return 0;
    }
}

void TegraGpioModel::WriteGpio(std::uint32_t offset, std::uint32_t value, std::uint32_t byteMask) {
    const std::optional<GpioWord> word = Decode(layout_, offset);
    if (!word) return;
    std::uint32_t* reg = nullptr;
    switch (word->reg) {
        case kTegraGpioCnf: reg = &state_.cnf[word->bank][word->port]; break;
        case kTegraGpioOe: reg = &state_.oe[word->bank][word->port]; break;
        case kTegraGpioOut: reg = &state_.out[word->bank][word->port]; break;
        default: return;  // the input register is read only
    }
    const std::uint32_t before = *reg;
    if (word->masked) {
        const std::uint32_t written = value & byteMask;
        // The high byte selects and the low byte carries the data. Writing 0x0301 over 0xF2
        // selects bits 0 and 1, sets the first and clears the second, leaving 0xF1. A byte write
        // that misses the select byte changes nothing.
        const std::uint32_t select = written >> 8 & kPortBits;
        *reg = (before & ~select) | (written & select);
    } else {
        *reg = Merge(before, value, byteMask) & kPortBits;
    }
    const std::uint32_t changed = before ^ *reg;
    if (changed == 0) return;
    for (const I2cPadWire& wire : wires_) {
        if (BankOf(wire.gpio) == word->bank && PortOf(wire.gpio) == word->port && (changed & BitOf(wire.gpio)) != 0) {
            // One call covers all wires, so the first changed pad is enough.
            UpdateLines();
            return;
        }
    }
}

std::uint32_t TegraGpioModel::ReadPinmux(std::uint32_t offset) const {
    return offset < kTegraPinmuxSize ? state_.pinmux[offset / 4] : 0;
}

// Only the bits of some field exist; the rest of a word, and words of no field, read 0.
void TegraGpioModel::WritePinmux(std::uint32_t offset, std::uint32_t value, std::uint32_t byteMask) {
    if (offset >= kTegraPinmuxSize) return;
    // Counts every write inside the window, including those that change nothing.
    ++state_.pinmuxWrites;
    const std::uint32_t index = offset / 4;
    std::uint32_t& word = state_.pinmux[index];
    const std::uint32_t before = word;
    word = Merge(before, value, byteMask) & layout_.implementedBits[index];
    if (word == before) return;
    for (const I2cPadWire& wire : wires_) {
        const TegraPad& pad = layout_.pads[wire.gpio];
        // Pull words are left out because no line depends on them. The open-drain bit does matter,
        // and it sits in the mux word.
        if (pad.muxWord == index || pad.tristateWord == index) {
            UpdateLines();
            return;
        }
    }
}

}  // namespace sim
