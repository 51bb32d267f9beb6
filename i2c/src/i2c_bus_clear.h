// Frees a bus that a slave holds low: the two lines driven as GPIOs, open-drain (an output
// whose latch holds 0 pulls a line low, an input lets it go), SCL clocked until the slave lets
// SDA go, then a STOP, at 5 µs a half bit within 500 ms. Families differ in the order they take and
// give back the pins and in the STOP they send; those are their style.
#pragma once

#include <array>
#include <span>

#include "gpio.h"
#include "i2c_pin_rows.h"

namespace i2c_pins {

enum class LineAction {
    MakeGpio,  // the pin leaves the controller for the GPIO block
    Pull,      // output: the line is pulled low
    Release,   // input: the line is let go
};
struct LineStep {
    LineAction action;
    Line line;
};

struct BusClearStyle {
    // Before the output latches are set to 0.
    std::span<const LineStep> setUp;
    // After the clocking; each step is followed by a half-bit wait.
    std::span<const LineStep> stop;
    // The order the pins go back to the controller's function.
    std::array<Line, 2> restore;
};

// The pins as the family's GPIO calls take them, and their functions for the controller.
struct BusClearPins {
    GpioHandle gpio;
    PinId scl;
    PinId sda;
    DWORD sclFunction;
    DWORD sdaFunction;
};

inline constexpr DWORD kBusClearBudgetMs = 500;
inline constexpr DWORD kBusClearHalfBitUs = 5;

// The family's microsecond delay, on its own clock.
struct BusClearDelay {
    void (*delayUs)(void* clock, DWORD microseconds);
    void* clock;
};

// True when SDA was let go within the budget; the pins are the controller's again either way.
bool ClearBus(const BusClearPins& pins, const BusClearStyle& style, BusClearDelay delay);

}  // namespace i2c_pins
