// The Tegra 2 and Tegra 3 GPIO controller and pin multiplexers of the simulated module.
//
// The GPIO controller (one block on both SoCs) has banks of four 8-bit ports; each port has
// a configuration register (1: the pad is a GPIO, 0: it belongs to its multiplexer function),
// an output enable, an output value and an input value register, and masked-write forms of
// the first three in which bits 8-15 of the word select which of bits 0-7 take their value.
// Tegra 2 spaces its seven banks 0x80 apart with the masked registers 0x800 beyond; Tegra 3
// spaces its eight banks 0x100 apart with the masked registers 0x80 beyond, inside the bank.
//
// The Tegra 2 pin multiplexer works on pin groups: a group's function, pull and tristate
// fields hold for every pad of the group. The Tegra 3 one has a register per pin: function,
// pull, tristate, input enable, open drain (on the pins that have it), lock and I/O reset.
//
// A pad drives its line only as a GPIO output or in its controller's function; a tristated
// pad drives nothing. An input reads its pad: the line it is wired to, what it drives itself,
// or its pull (an undriven pad without pull-up reads 0); a Tegra 3 pad whose input is
// disabled reads 0.
//
// The board adds one component of this kind, named kTegraGpioComponent, on Tegra profiles.
#pragma once

#include <cstdint>

#include "sim/component.h"
#include "sim/profile.h"

namespace sim {

inline constexpr const char* kTegraGpioComponent = "Tegra GPIO";

inline constexpr std::uint64_t kTegraGpioBase = 0x6000D000;
inline constexpr std::uint64_t kTegraGpioSize = 0x1000;
inline constexpr std::uint64_t kTegra2PinmuxBase = 0x70000000;
inline constexpr std::uint64_t kTegra3PinmuxBase = 0x70003000;
inline constexpr std::uint64_t kTegraPinmuxSize = 0x1000;

// GPIO controller registers, within a bank; port p's word at register + 4 * p.
enum TegraGpioRegister : std::uint32_t {
    kTegraGpioCnf = 0x00,
    kTegraGpioOe = 0x10,
    kTegraGpioOut = 0x20,
    kTegraGpioIn = 0x30,  // read only
};

class TegraGpioBlock : public Component {
public:
    // The level at a GPIO's pad, as its input reads it (Tegra 3: before the input enable).
    // Takes the board lock.
    virtual bool PadLevel(std::uint32_t gpio) = 0;

    // Whether an I2C controller (0-based, the profile's index) reaches its bus: a pad of each
    // of its lines is in the controller's function (not a GPIO) and not tristated. The bus
    // hears of every change by itself; a controller model may ask. Call with the board lock
    // held.
    virtual bool ControllerReachesBus(unsigned controllerIndex) const = 0;
    // Whether a pad of the line, as an untristated GPIO output, pulls it low.
    virtual bool GpioPullsLineLow(unsigned controllerIndex, I2cLine line) const = 0;

    // Words written to the pin multiplexer since power-on. Takes the board lock.
    virtual std::uint32_t PinmuxWrites() = 0;
};

}  // namespace sim
