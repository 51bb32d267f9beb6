// The Vybrid GPIO ports and I/O multiplexer (IOMUXC) of the simulated module.
//
// Five GPIO ports of 32 pins, 0x40 apart: the output latch PDOR, the write-only set, clear and
// toggle registers PSOR, PCOR and PTOR, and the input register PDIR. A port has no direction
// register: the pad's output buffer enable (OBE) in the IOMUXC decides whether the pad is
// driven. Port 4 has pins 0 to 6 only (GPIO 128 to 134); the pins a port does not have read 0.
//
// The IOMUXC has one register per pad (pad k at 4 * k, pads 0 to 134 carry GPIO k), holding
// the multiplexer mode, speed, slew rate, open drain, hysteresis, drive strength, pulls and the
// two buffer enables; then the DDR pads, then the input-select (daisy) registers.
//
// A pad follows its GPIO latch only in mode 0 with OBE set (an open-drain pad only drives low);
// an undriven pad takes its pull (a pull-down reads 0; anything else floats high). PDIR reads a
// pad through its input buffer: 0 while IBE is clear, in any mode. A pad wired to an I2C line
// is that open-drain line.
//
// The board adds one component of this kind, named kVybridGpioComponent, on Vybrid profiles.
#pragma once

#include <cstdint>

#include "sim/component.h"
#include "sim/profile.h"

namespace sim {

inline constexpr const char* kVybridGpioComponent = "Vybrid GPIO";

inline constexpr std::uint64_t kVybridGpioBase = 0x400FF000;
inline constexpr std::uint64_t kVybridPortSpacing = 0x40;
inline constexpr unsigned kVybridPorts = 5;
inline constexpr std::uint64_t kVybridGpioSize = kVybridPorts * kVybridPortSpacing;
inline constexpr std::uint64_t kVybridIomuxcBase = 0x40048000;
inline constexpr std::uint64_t kVybridIomuxcSize = 0x1000;

// Port registers (offsets within a port).
enum VybridGpioRegister : std::uint32_t {
    kVybridPdor = 0x00,
    kVybridPsor = 0x04,
    kVybridPcor = 0x08,
    kVybridPtor = 0x0C,
    kVybridPdir = 0x10,
};

// IOMUXC pad register fields.
inline constexpr std::uint32_t kVybridPadIbe = 1u << 0;
inline constexpr std::uint32_t kVybridPadObe = 1u << 1;
inline constexpr std::uint32_t kVybridPadPue = 1u << 2;      // 1 pull, 0 keeper
inline constexpr std::uint32_t kVybridPadPke = 1u << 3;      // pull/keeper enable
inline constexpr std::uint32_t kVybridPadPusMask = 3u << 4;  // 0 100k down, 1 47k up, 2 100k up, 3 22k up
inline constexpr std::uint32_t kVybridPadOde = 1u << 10;
inline constexpr std::uint32_t kVybridPadMuxShift = 20;
inline constexpr std::uint32_t kVybridPadMuxMask = 7u << kVybridPadMuxShift;

class VybridGpioBlock : public Component {
public:
    // The level at a GPIO's pad (before its input buffer): what it drives, the line it is wired
    // to, or its pull. False for a GPIO without pad. Takes the board lock.
    virtual bool PadLevel(std::uint32_t gpio) = 0;

    // Whether an I2C controller (0-based) reaches its bus: a pad of each of its lines is in the
    // controller's mode. The bus hears of every change by itself; the controller's register
    // model asks before it acts. Call with the board lock held.
    virtual bool ControllerReachesBus(unsigned controllerIndex) const = 0;
    // Whether a pad of the line, as a GPIO output, pulls it low. Call with the board lock held.
    virtual bool GpioPullsLineLow(unsigned controllerIndex, I2cLine line) const = 0;
};

}  // namespace sim
