// The Tegra 2 and Tegra 3 clock-and-reset controller (CLK_RST_CONTROLLER, "CAR") at 0x60006000
// and the microsecond timer (TIMERUS) in the timer block at 0x60005000.
//
// Peripheral p has bit p % 32 of its group p / 32: groups L, H, U on Tegra 2 and also V, W on
// Tegra 3. Per group the controller has a reset register (RST_DEVICES, 1 = held in reset) and a
// clock enable register (CLK_OUT_ENB, 1 = clocked), both read-write, and write-1 set and clear
// registers for each (RST_DEV_x_SET/CLR, CLK_ENB_x_SET/CLR; they read as 0). The clock-source
// registers (CLK_SOURCE_*) hold the source field in bits 31:30 and a divider; the PLL base
// registers (PLLx_BASE) come up programmed for the rates of the profile's [tegra_clocks].
//
// A peripheral whose clock is off, or which is held in reset, does not answer: its registers
// read as 0 and ignore writes. Models of Tegra peripherals ask the controller (the component
// kTegraCarComponent) before they act on an access. Putting a peripheral into reset returns it
// to its reset state: a model that holds state watches for that (WatchReset).
#pragma once

#include <cstdint>

#include "sim/component.h"
#include "sim/profile.h"

namespace sim {

inline constexpr const char* kTegraCarComponent = "CAR";
inline constexpr std::uint64_t kTegraCarBase = 0x60006000;
inline constexpr std::uint64_t kTegraTimerBase = 0x60005000;

// Controller registers (offsets from kTegraCarBase).
enum TegraCarRegister : std::uint32_t {
    kCarRstDevicesL = 0x004,
    kCarRstDevicesH = 0x008,
    kCarRstDevicesU = 0x00C,
    kCarClkOutEnbL = 0x010,
    kCarClkOutEnbH = 0x014,
    kCarClkOutEnbU = 0x018,
    kCarOscCtrl = 0x050,
    kCarPllCBase = 0x080,
    kCarPllMBase = 0x090,
    kCarPllPBase = 0x0A0,
    kCarPllABase = 0x0B0,
    kCarPllDBase = 0x0D0,
    kCarRstDevLSet = 0x300,
    kCarRstDevLClr = 0x304,
    kCarRstDevHSet = 0x308,
    kCarRstDevHClr = 0x30C,
    kCarRstDevUSet = 0x310,
    kCarRstDevUClr = 0x314,
    kCarClkEnbLSet = 0x320,
    kCarClkEnbLClr = 0x324,
    kCarClkEnbHSet = 0x328,
    kCarClkEnbHClr = 0x32C,
    kCarClkEnbUSet = 0x330,
    kCarClkEnbUClr = 0x334,
    // Tegra 3 only.
    kCarRstDevicesV = 0x358,
    kCarRstDevicesW = 0x35C,
    kCarClkOutEnbV = 0x360,
    kCarClkOutEnbW = 0x364,
    kCarRstDevVSet = 0x430,
    kCarRstDevVClr = 0x434,
    kCarRstDevWSet = 0x438,
    kCarRstDevWClr = 0x43C,
    kCarClkEnbVSet = 0x440,
    kCarClkEnbVClr = 0x444,
    kCarClkEnbWSet = 0x448,
    kCarClkEnbWClr = 0x44C,
};

// PLLx_BASE fields.
inline constexpr std::uint32_t kPllBypass = 1u << 31;
inline constexpr std::uint32_t kPllEnable = 1u << 30;
inline constexpr unsigned kPllDivpShift = 20, kPllDivpBits = 3;
inline constexpr unsigned kPllDivnShift = 8, kPllDivnBits = 10;
inline constexpr unsigned kPllDivmShift = 0, kPllDivmBits = 5;
// OSC_CTRL: OSC_FREQ in bits 31:30 on Tegra 2, 31:28 on Tegra 3; PLL_REF_DIV in bits 27:26 on Tegra 3.
inline constexpr unsigned kTegra2OscFreqShift = 30;
inline constexpr unsigned kTegra3OscFreqShift = 28;
inline constexpr unsigned kTegra3PllRefDivShift = 26;
// CLK_SOURCE_*: the source in bits 31:30 (PLLP_OUT0, PLLC_OUT0, PLLM_OUT0, CLK_M).
inline constexpr unsigned kClkSourceShift = 30;
inline constexpr unsigned kCarPeripheralTimer = 5;  // CLK_ENB_TMR, SWR_TMR_RST

// TIMERUS registers (offsets from kTegraTimerBase).
enum TegraTimerRegister : std::uint32_t {
    kTimerUsCntr1Us = 0x10,  // microseconds of module time, wrapping at 32 bits; read only
    kTimerUsUsecCfg = 0x14,  // USEC_DIVIDEND (15:8), USEC_DIVISOR (7:0): oscillator to 1 MHz
};

// How a clock-source register divides: CLK_DIVISOR in bits 7:0 counting half steps
// (n / 2 + 1), or the 16-bit divisor of the I2C controllers in bits 15:0 (n + 1).
enum class TegraDivider { HalfSteps8, Whole16 };

// A peripheral model that the reset line of the controller reaches.
class TegraResetListener {
public:
    virtual ~TegraResetListener() = default;
    // The peripheral's reset has just been asserted (board lock held).
    virtual void ResetAsserted() = 0;
};

class TegraCar : public Component {
public:
    virtual TegraSoc soc() const = 0;
    // Clocked and out of reset. Call with the board lock held.
    virtual bool PeripheralAnswers(unsigned peripheral) const = 0;
    // The rate a clock-source register gives its peripheral now (0 for a PLL that is off).
    // Call with the board lock held.
    virtual std::uint64_t PeripheralClockHz(std::uint32_t sourceRegister, TegraDivider divider) const = 0;
    // Calls `listener` whenever a write of this process asserts the peripheral's reset. The
    // listener outlives the board's assembly; register it while the board is assembled.
    virtual void WatchReset(unsigned peripheral, TegraResetListener& listener) = 0;
};

}  // namespace sim
