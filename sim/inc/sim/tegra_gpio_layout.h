// What the simulated Tegra GPIO controller and pin multiplexers are made of: the banks of the
// controller, the Tegra 2 pin groups with their fields and pads, the Tegra 3 pin registers,
// the pads of the I2C controllers; and the register model over plain state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>

#include "sim/i2c_pad_lines.h"
#include "sim/profile.h"
#include "sim/tegra_gpio.h"

namespace sim {

inline constexpr unsigned kTegraMaxBanks = 8;
inline constexpr unsigned kTegraPorts = 4;
inline constexpr unsigned kTegraPinmuxWords = kTegraPinmuxSize / 4;
inline constexpr std::uint32_t kTegraBankRegisters = 0x80;  // plain registers of a bank: 0x00-0x7F

// ---- Tegra 2: pin groups ----

// A field of a group: byte offset of its register in the window and its lowest bit; offset 0
// where the group has none (no field lies at offset 0).
struct Tegra2Field {
    std::uint16_t offset = 0;
    std::uint8_t bit = 0;
    constexpr bool Present() const { return offset != 0; }
};

inline constexpr std::size_t kTegra2MaxGroupPads = 18;
inline constexpr std::uint8_t kTegra2NoPad = 0xFF;
using Tegra2GroupPads = std::array<std::uint8_t, kTegra2MaxGroupPads>;

constexpr Tegra2GroupPads Pads(std::initializer_list<int> gpios) {
    Tegra2GroupPads pads{};
    pads.fill(kTegra2NoPad);
    std::size_t i = 0;
    for (const int gpio : gpios) pads[i++] = static_cast<std::uint8_t>(gpio);
    return pads;
}

// Tristate 1 bit, function (mux) 2 bits, pull 2 bits (0 none, 1 down, 2 up). Groups without a
// function field only hold the pulls of pads whose function group has no pull field.
struct Tegra2PinGroup {
    const char* name;
    Tegra2Field tristate;
    Tegra2Field mux;
    Tegra2Field pull;
    Tegra2GroupPads pads;  // GPIO numbers; kTegra2NoPad past the last
};
inline constexpr std::uint32_t kTegra2MuxWidth = 2;
inline constexpr std::uint32_t kTegra2PullWidth = 2;
inline constexpr unsigned kTegra2Gpios = 224;

// ---- Tegra 3: a register per pin ----

// Byte offset of a pin's register in the window (0xFFFF: the GPIO has no pin), and the
// optional bits it has.
struct Tegra3PinRegister {
    std::uint16_t offset = 0xFFFF;
    bool openDrain = false;
    bool ioReset = false;
    constexpr bool Present() const { return offset != 0xFFFF; }
};

enum Tegra3PinBits : std::uint32_t {
    kTegra3FunctionMask = 0x3,
    kTegra3PullShift = 2,
    kTegra3PullMask = 0x3u << kTegra3PullShift,
    kTegra3TristateShift = 4,
    kTegra3Tristate = 1u << kTegra3TristateShift,
    kTegra3InputEnable = 1u << 5,
    kTegra3OpenDrain = 1u << 6,
    kTegra3Lock = 1u << 7,
    kTegra3IoReset = 1u << 8,
};
inline constexpr unsigned kTegra3Gpios = 248;

// Pull field values of both multiplexers.
inline constexpr std::uint32_t kTegraPullUp = 2;

// ---- the SoC ----

enum class TegraPinmuxKind { PinGroups, PerPin };

// What a pad is made of, whichever the multiplexer.
struct TegraPad {
    std::uint16_t muxWord = 0xFFFF;  // word holding the function (0xFFFF: none)
    std::uint8_t muxShift = 0;
    std::uint16_t pullWord = 0xFFFF;
    std::uint8_t pullShift = 0;
    std::uint16_t tristateWord = 0xFFFF;
    std::uint8_t tristateShift = 0;
    bool perPin = false;  // Tegra 3: input enable and open drain in the mux word
    bool openDrain = false;
};

struct TegraSocLayout {
    const char* name;
    unsigned banks;
    std::uint32_t bankSpacing;
    std::uint32_t maskedOffset;  // masked-write registers lie this far beyond the plain ones
    std::uint64_t pinmuxBase;
    TegraPinmuxKind pinmux;
    std::span<const TegraPad> pads;                  // by GPIO number
    std::span<const std::uint32_t> implementedBits;  // per pin-multiplexer word
    std::span<const I2cPadWire> i2cPads;
};

// Each SoC's pads by GPIO number and the implemented bits of each multiplexer word, worked out
// from its tables when they are compiled.
extern const std::span<const TegraPad> kTegra2Pads;
extern const std::span<const std::uint32_t> kTegra2PinmuxBits;
extern const std::span<const TegraPad> kTegra3Pads;
extern const std::span<const std::uint32_t> kTegra3PinmuxBits;

extern const TegraSocLayout kTegra2Layout;
extern const TegraSocLayout kTegra3Layout;

// The layout of a profile's SoC, or null when the profile is no Tegra module.
const TegraSocLayout* TegraLayoutOf(const Profile& profile);
// The reference manual's name of the pad of `gpio` (PC4), null for none.
const char* TegraPadNameOf(std::uint32_t gpio);

// ---- the register model over plain state ----

struct TegraGpioState {
    std::uint32_t cnf[kTegraMaxBanks][kTegraPorts];
    std::uint32_t oe[kTegraMaxBanks][kTegraPorts];
    std::uint32_t out[kTegraMaxBanks][kTegraPorts];
    std::uint32_t pinmux[kTegraPinmuxWords];
    std::uint32_t pinmuxWrites;
    std::uint32_t contention;  // bit 2 * controller + line (SDA 1): a pad fights the line
};

class TegraGpioModel {
public:
    TegraGpioModel(const TegraSocLayout& layout, std::span<const I2cPadWire> wires, TegraGpioState& state,
                   I2cPadLines* lines = nullptr)
        : layout_(layout), wires_(wires), state_(state), lines_(lines) {}

    void PowerOn();

    std::uint32_t ReadGpio(std::uint32_t offset) const;
    void WriteGpio(std::uint32_t offset, std::uint32_t value, std::uint32_t byteMask);
    std::uint32_t ReadPinmux(std::uint32_t offset) const;
    void WritePinmux(std::uint32_t offset, std::uint32_t value, std::uint32_t byteMask);

    bool PadLevel(std::uint32_t gpio) const;
    bool ControllerReachesBus(unsigned controllerIndex) const;
    bool GpioPullsLineLow(unsigned controllerIndex, I2cLine line) const;
    // A pad of the line, as an untristated GPIO output without open drain, driving it high.
    std::optional<std::uint32_t> GpioDrivingLineHigh(unsigned controllerIndex, I2cLine line) const;
    std::uint32_t PinmuxWrites() const { return state_.pinmuxWrites; }

private:
    bool Bit(const std::uint32_t (&regs)[kTegraMaxBanks][kTegraPorts], std::uint32_t gpio) const;
    std::uint32_t Field(std::uint16_t word, std::uint8_t shift, std::uint32_t mask) const;
    bool HasPad(std::uint32_t gpio) const;
    bool Tristated(std::uint32_t gpio) const;
    bool DrivesAsGpio(std::uint32_t gpio) const;
    bool OpenDrain(std::uint32_t gpio) const;
    bool InControllerFunction(const I2cPadWire& wire) const;
    bool InputEnabled(std::uint32_t gpio) const;
    std::uint32_t InputPort(unsigned bank, unsigned port) const;
    void UpdateLines() const;

    const TegraSocLayout& layout_;
    std::span<const I2cPadWire> wires_;
    TegraGpioState& state_;
    I2cPadLines* lines_;
};

}  // namespace sim
