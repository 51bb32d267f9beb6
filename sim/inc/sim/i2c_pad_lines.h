// The I2C buses the pads of a GPIO block are wired to, as the block's pad model sees them (the
// board gives each model one, sim/src/board_i2c_lines.h).
#pragma once

#include <cstdint>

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

}  // namespace sim
