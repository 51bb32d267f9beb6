// What the simulated Vybrid GPIO ports and IOMUXC are made of, and their register model over
// plain state. The pads wired to I2C lines are I2cPadWires as on the other families: pad k
// carries GPIO k, so a wire's GPIO number is its pad.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "sim/imx_gpio_layout.h"
#include "sim/vybrid_clocks.h"  // IsVybridProfile
#include "sim/vybrid_gpio.h"

namespace sim {

inline constexpr unsigned kVybridGpioPads = 135;               // PTxx pads, pad k = GPIO k
inline constexpr std::uint32_t kVybridPadRegisterEnd = 0x2EC;  // then the DDR pads, up to here
inline constexpr std::uint32_t kVybridInputSelectFirst = 0x2EC;
inline constexpr std::uint32_t kVybridInputSelectLast = 0x3AC;
inline constexpr unsigned kVybridIomuxWords = kVybridIomuxcSize / 4;

// Implemented bits: pad registers MUX_MODE 20-22, SPEED 12-13, SRE 11, ODE 10, HYS 9, DSE 6-8,
// PUS 4-5, PKE 3, PUE 2, OBE 1, IBE 0; input selects their DAISY field.
inline constexpr std::uint32_t kVybridPadBits = 0x00703FFF;
inline constexpr std::uint32_t kVybridInputSelectBits = 0x3;
// Port 4 has pins 0 to 6.
inline constexpr std::uint32_t kVybridPortPins[kVybridPorts] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                                                                0x0000007F};

// Where the module's SoC routes each controller's lines; the boot routing is the one the
// module comes up with.
std::span<const I2cPadWire> VybridI2cPads();
// The reference manual's name of pad `gpio` (PTB14), null for none.
const char* VybridPadNameOf(std::uint32_t gpio);

struct VybridGpioState {
    std::uint32_t pdor[kVybridPorts];
    std::uint32_t iomux[kVybridIomuxWords];
    std::uint32_t contention;  // bit 2 * controller + line (SDA 1): a pad fights the line
};

class VybridPadModel {
public:
    VybridPadModel(std::span<const I2cPadWire> wires, VybridGpioState& state, I2cPadLines* lines = nullptr)
        : wires_(wires), state_(state), lines_(lines) {}

    void PowerOn();

    std::uint32_t ReadPort(unsigned port, std::uint32_t offset) const;
    void WritePort(unsigned port, std::uint32_t offset, std::uint32_t value, std::uint32_t byteMask);
    std::uint32_t ReadIomux(std::uint32_t offset) const;
    void WriteIomux(std::uint32_t offset, std::uint32_t value, std::uint32_t byteMask);

    bool PadLevel(std::uint32_t gpio) const;
    bool ControllerReachesBus(unsigned controllerIndex) const;
    bool GpioPullsLineLow(unsigned controllerIndex, I2cLine line) const;
    // A pad of the line, as a GPIO output without open drain, driving it high.
    std::optional<std::uint32_t> GpioDrivingLineHigh(unsigned controllerIndex, I2cLine line) const;

private:
    std::uint32_t Pad(std::uint32_t gpio) const { return state_.iomux[gpio]; }
    bool Latch(std::uint32_t gpio) const;
    // Whether the GPIO drives its pad, and to which level.
    bool Drives(std::uint32_t gpio) const;
    bool PullLevel(std::uint32_t gpio) const;
    bool ControllerOwnsLine(unsigned controllerIndex, I2cLine line) const;
    bool LineHigh(const I2cPadWire& wire) const;
    std::uint32_t InputPort(unsigned port) const;
    void UpdateLines() const;

    std::span<const I2cPadWire> wires_;
    VybridGpioState& state_;
    I2cPadLines* lines_;
};

}  // namespace sim
