// The i.MX6 and i.MX7 GPIO banks and pad multiplexers (IOMUXC) of the simulated module.
//
// Seven GPIO banks of 32 GPIOs, each with a data register (output latch; reads the pad for
// inputs), a direction register, a pad status register and two interrupt configuration
// registers; and the pad multiplexer, where each pad has a multiplexer register (mode, SION),
// a pad control register (drive, slew, pulls, ...) and where peripheral inputs have their
// input-select registers. A pad follows its GPIO only while its multiplexer selects the GPIO
// function; in another mode it belongs to that function (an I2C controller's line, or nothing
// the module models), and a function whose input is daisy-chained hears the pad only while its
// SELECT_INPUT register picks it: an I2C controller whose SCL or SDA input is selected from
// another pad does not hear its bus. A GPIO output drives both ways, or with the pad's open-drain
// bit only low. The banks detect edges and levels on their pads by ICR1/ICR2 and EDGE_SEL into
// ISR (write 1 to clear); IMR decides which of them assert a bank's interrupt lines.
//
// The board adds one component of this kind, named kImxGpioComponent, on i.MX6 and i.MX7
// profiles.
#pragma once

#include <cstdint>

#include "sim/component.h"
#include "sim/profile.h"

namespace sim {

inline constexpr const char* kImxGpioComponent = "GPIO";

// Physical layout.
inline constexpr std::uint64_t kImx6GpioBase = 0x0209C000;
inline constexpr std::uint64_t kImx6GpioBankSpacing = 0x4000;
inline constexpr std::uint64_t kImx6IomuxcBase = 0x020E0000;
inline constexpr std::uint64_t kImx7GpioBase = 0x30200000;
inline constexpr std::uint64_t kImx7GpioBankSpacing = 0x10000;
inline constexpr std::uint64_t kImx7IomuxcLpsrBase = 0x302C0000;  // pads of GPIO1_IO00 to IO07
inline constexpr std::uint64_t kImx7IomuxcBase = 0x30330000;
inline constexpr std::uint64_t kImxIomuxcSize = 0x1000;
inline constexpr unsigned kImxGpioBanks = 7;
inline constexpr unsigned kImxGpioCount = kImxGpioBanks * 32;

// GPIO bank registers (offsets within a bank).
enum ImxGpioRegister : std::uint32_t {
    kImxGpioDr = 0x00,       // data
    kImxGpioGdir = 0x04,     // direction, 1 = output
    kImxGpioPsr = 0x08,      // pad status, read only
    kImxGpioIcr1 = 0x0C,     // interrupt configuration of bits 0-15, two bits each
    kImxGpioIcr2 = 0x10,     // bits 16-31
    kImxGpioImr = 0x14,      // interrupt mask
    kImxGpioIsr = 0x18,      // interrupt status, write 1 to clear
    kImxGpioEdgeSel = 0x1C,  // 1: interrupt on both edges, overriding ICR
};

// Interrupt configuration field values.
enum ImxGpioIcr : std::uint32_t {
    kImxIcrLowLevel = 0,
    kImxIcrHighLevel = 1,
    kImxIcrRisingEdge = 2,
    kImxIcrFallingEdge = 3
};

// Trigger codes of the board's GPIO interrupt-trigger control on i.MX.
enum ImxGpioTrigger : std::uint32_t {
    kImxTriggerLow = 0,
    kImxTriggerHigh = 1,
    kImxTriggerRising = 2,
    kImxTriggerFalling = 3,
    kImxTriggerAnyEdge = 4,
};

// Multiplexer register fields.
inline constexpr std::uint32_t kImxMuxModeMask = 0x0F;
inline constexpr std::uint32_t kImxMuxSion = 1u << 4;

class ImxGpioBlock : public Component {
public:
    // Programs a GPIO's interrupt configuration as the board support does for the GPIO
    // interrupt-trigger control: low, high, rising and falling go into the GPIO's ICR field (and
    // clear its EDGE_SEL bit), any edge sets the EDGE_SEL bit. False for a GPIO or code the
    // block does not have. Takes the board lock.
    virtual bool SetInterruptTrigger(std::uint32_t gpio, std::uint32_t triggerCode) = 0;

    // The level at a GPIO's pad: what it drives, or the line or pull it sees (false for a GPIO
    // without pad). Takes the board lock.
    virtual bool PadLevel(std::uint32_t gpio) = 0;

    // What the pads do to an I2C controller's lines (the buses hear of every change): whether a
    // pad of the line is multiplexed to the controller, and whether a pad of the line, used as
    // a GPIO output, pulls it low. Call with the board lock held.
    virtual bool ControllerOwnsLine(unsigned controllerIndex, I2cLine line) const = 0;
    virtual bool GpioPullsLineLow(unsigned controllerIndex, I2cLine line) const = 0;
};

}  // namespace sim
