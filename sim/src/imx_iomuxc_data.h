// Building a SoC's pad multiplexer layout from its pad and daisy-chain lists, and the checks
// every list must pass when it is compiled.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "sim/imx_gpio_layout.h"

namespace sim::imx_iomuxc {

// SELECT_INPUT: the DAISY field, up to three bits.
inline constexpr std::uint32_t kInputSelectBits = 0x7;

// The pads' registers by the GPIO each pad carries.
template <std::size_t N>
constexpr std::array<ImxPadRegisters, kImxGpioCount> PadsByGpio(const ImxPadDefinition (&pads)[N]) {
    std::array<ImxPadRegisters, kImxGpioCount> byGpio{};
    byGpio.fill(kNoPad);
    for (const ImxPadDefinition& pad : pads) byGpio[pad.Gpio()] = {pad.muxCtl, pad.padCtl};
    return byGpio;
}

template <std::size_t N>
constexpr std::size_t SelectInputCount(const ImxDaisyChain (&chains)[N]) {
    std::array<bool, kImxIomuxWords> seen{};
    std::size_t count = 0;
    for (const ImxDaisyChain& chain : chains)
        if (chain.selectInput < kImxIomuxcSize && !seen[chain.selectInput / 4]) {
            seen[chain.selectInput / 4] = true;
            ++count;
        }
    return count;
}

// The SELECT_INPUT registers the chains name, in address order.
template <std::size_t Count, std::size_t N>
constexpr std::array<std::uint16_t, Count> SelectInputs(const ImxDaisyChain (&chains)[N]) {
    std::array<bool, kImxIomuxWords> seen{};
    for (const ImxDaisyChain& chain : chains)
        if (chain.selectInput < kImxIomuxcSize) seen[chain.selectInput / 4] = true;
    std::array<std::uint16_t, Count> offsets{};
    std::size_t next = 0;
    for (std::size_t word = 0; word < kImxIomuxWords && next < Count; ++word)
        if (seen[word]) offsets[next++] = static_cast<std::uint16_t>(word * 4);
    return offsets;
}

// Each GPIO is on one pad; every register is a word of its own inside its window (pads of GPIOs
// up to lowPowerLastGpio in the low-power window, SELECT_INPUT registers in the main one); each
// daisy chain starts at a pad of the list, one per pad and mode, with a value the register holds.
template <std::size_t P, std::size_t D>
constexpr bool WellFormed(const ImxPadDefinition (&pads)[P], const ImxDaisyChain (&chains)[D], int lowPowerLastGpio,
                          std::uint32_t inputSelectBits) {
    std::array<std::array<bool, kImxIomuxWords>, 2> used{};
    const auto claim = [&](unsigned window, std::uint32_t offset) {
        if (offset % 4 != 0 || offset >= kImxIomuxcSize || used[window][offset / 4]) return false;
        used[window][offset / 4] = true;
        return true;
    };
    std::array<bool, kImxGpioCount> gpios{};
    for (const ImxPadDefinition& pad : pads) {
        if (pad.bank < 1 || pad.bank > kImxGpioBanks || pad.io > 31 || gpios[pad.Gpio()]) return false;
        gpios[pad.Gpio()] = true;
        const unsigned window = static_cast<int>(pad.Gpio()) <= lowPowerLastGpio ? kImxLowPowerWindow : kImxMainWindow;
        if (!claim(window, pad.muxCtl) || !claim(window, pad.padCtl)) return false;
    }
    std::array<bool, kImxIomuxWords> selects{};
    for (const ImxDaisyChain& chain : chains) {
        if (chain.selectInput % 4 != 0 || chain.selectInput >= kImxIomuxcSize) return false;
        if (!selects[chain.selectInput / 4] && !claim(kImxMainWindow, chain.selectInput)) return false;
        selects[chain.selectInput / 4] = true;
        if (chain.bank < 1 || chain.bank > kImxGpioBanks || chain.io > 31 || !gpios[chain.Gpio()]) return false;
        if (chain.mode > kImxMuxModeMask || (chain.daisy & ~inputSelectBits) != 0) return false;
    }
    for (std::size_t i = 0; i < D; ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (chains[i].Gpio() == chains[j].Gpio() && chains[i].mode == chains[j].mode) return false;
    return true;
}

// What the model works from, derived from a SoC's lists when they are compiled.
template <const auto& Pads, const auto& Chains, int LowPowerLastGpio>
struct Derived {
    static_assert(WellFormed(Pads, Chains, LowPowerLastGpio, kInputSelectBits));
    static constexpr int lowPowerLastGpio = LowPowerLastGpio;
    static constexpr std::array<ImxPadRegisters, kImxGpioCount> padsByGpio = PadsByGpio(Pads);
    static constexpr std::array selectInputs = SelectInputs<SelectInputCount(Chains)>(Chains);
    static constexpr ImxIomuxMap registers = ImxMapRegisters(padsByGpio, selectInputs, LowPowerLastGpio);
};

// Each wire's pad, in the wire's mode, is the SCL or SDA input of the line it is wired to, and
// all wires of a controller reach one I2C block of the SoC ("I2C3_SCL" and "I2C3_SDA").
template <std::size_t W>
constexpr bool WiresFollowTheDaisyChains(const I2cPadWire (&wires)[W], const ImxSocLayout& layout) {
    for (const I2cPadWire& wire : wires) {
        const ImxDaisyChain* chain = layout.DaisyChainOf(wire.gpio, wire.mode);
        if (chain == nullptr) return false;
        const std::string_view input = chain->input;
        if (input.size() != 8 || input.substr(0, 3) != "I2C" ||
            input.substr(4) != (wire.line == I2cLine::Scl ? "_SCL" : "_SDA"))
            return false;
        for (const I2cPadWire& other : wires) {
            if (other.controllerIndex != wire.controllerIndex) continue;
            const ImxDaisyChain* otherChain = layout.DaisyChainOf(other.gpio, other.mode);
            if (otherChain == nullptr || otherChain->input[3] != chain->input[3]) return false;
        }
    }
    return true;
}

// Pad control of the i.MX6: SRE 0, DSE 3-5, SPEED 6-7, ODE 11, PKE 12, PUE 13, PUS 14-15, HYS 16.
// Out of reset: hysteresis, 100 kOhm pull-up, pull enabled, speed 100 MHz (2), drive 6.
inline constexpr ImxPullBits kImx6Pulls{0x1000, 0x2000, 0xC000};
inline constexpr std::uint32_t kImx6OpenDrainEnable = 1u << 11;
inline constexpr std::uint32_t kImx6PadControlBits = 0x1F8F9;
inline constexpr std::uint32_t kImx6PadControlReset = 0x1B0B0;
// Pad control of the i.MX7: DSE 0-1, SRE 2, HYS 3, PE 4, PS 5-6 (no keeper, no open-drain bit).
inline constexpr ImxPullBits kImx7Pulls{0x10, 0, 0x60};
inline constexpr std::uint32_t kImx7PadControlBits = 0x7F;
inline constexpr std::uint32_t kImx7PadControlReset = 0x71;

}  // namespace sim::imx_iomuxc
