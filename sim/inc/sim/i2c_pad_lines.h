// The I2C buses the pads of a GPIO block are wired to, as the block's pad model sees them (the
// board gives each model one, sim/src/board_i2c_lines.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "sim/profile.h"

namespace sim {

// The pad of `gpio` is on a line of the I2C controller (0-based, the profile's index); in
// multiplexer mode (Tegra: function) `mode` the controller drives it. Pads of the boot routing
// come up so.
struct I2cPadWire {
    unsigned controllerIndex;
    I2cLine line;
    std::uint16_t gpio;
    std::uint8_t mode;
    bool bootRouting;
    std::uint16_t connectorPin = 0;  // the module's edge-connector pin wired to the pad, 0: none
};

class I2cPadLines {
public:
    virtual ~I2cPadLines() = default;
    // What the GPIO pads of a line drive: low while any of them is a GPIO output driving low.
    virtual void DrivePads(unsigned controllerIndex, I2cLine line, bool low) = 0;
    // The controller reaches its lines while its pads are multiplexed to it.
    virtual void ConnectController(unsigned controllerIndex, bool connected) = 0;
    virtual bool LineHigh(unsigned controllerIndex, I2cLine line) = 0;
    // A GPIO output without open drain drives the line high while something else holds it low.
    virtual void ReportContention(unsigned controllerIndex, I2cLine line, std::uint32_t gpio) = 0;
};

// The GPIO of the first pad wired to the controller's line for which `test(wire)` holds.
template <class Test>
std::optional<std::uint32_t> FindPadOfLine(std::span<const I2cPadWire> wires, unsigned controllerIndex, I2cLine line,
                                           Test test) {
    for (const I2cPadWire& wire : wires)
        if (wire.controllerIndex == controllerIndex && wire.line == line && test(wire)) return wire.gpio;
    return std::nullopt;
}

// Tells the buses what a block's pads do now, per wired controller (each once): whether its pads
// as GPIOs pull each line low, and whether the controller reaches its lines. A pad driving high
// against a low line is reported once, when the fight begins; `contention` (in the block's state,
// bit 2 * controller + line, SDA 1) remembers the fights. `pads` is the block's pad model:
// GpioPullsLineLow, GpioDrivingLineHigh (the GPIO) and ControllerReachesBus.
template <class PadModel>
void WireI2cLines(std::span<const I2cPadWire> wires, I2cPadLines& lines, std::uint32_t& contention,
                  const PadModel& pads) {
    const auto drive = [&](unsigned controller, I2cLine line) {
        lines.DrivePads(controller, line, pads.GpioPullsLineLow(controller, line));
        const std::optional<std::uint32_t> high = pads.GpioDrivingLineHigh(controller, line);
        const bool fighting = high && !lines.LineHigh(controller, line);
        const std::uint32_t bit = 1u << (2 * controller + (line == I2cLine::Sda ? 1 : 0));
        if (fighting && (contention & bit) == 0) lines.ReportContention(controller, line, *high);
        contention = fighting ? contention | bit : contention & ~bit;
    };
    for (std::size_t i = 0; i < wires.size(); ++i) {
        const unsigned controller = wires[i].controllerIndex;
        bool seen = false;
        for (std::size_t j = 0; j < i && !seen; ++j) seen = wires[j].controllerIndex == controller;
        if (seen) continue;
        drive(controller, I2cLine::Scl);
        drive(controller, I2cLine::Sda);
        lines.ConnectController(controller, pads.ControllerReachesBus(controller));
    }
}

}  // namespace sim
