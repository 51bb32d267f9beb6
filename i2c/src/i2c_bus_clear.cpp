// The bus clear through the pins as GPIOs, in a family's style.
#include "i2c_bus_clear.h"

#include "i2c_deadline.h"

namespace i2c_pins {

namespace {

// Turns the style's steps into GPIO calls for the two lines. Pull only switches a pin to output,
// so it drives the line low only because ClearBus has set that pin's latch to 0.
class Lines {
public:
    Lines(const BusClearPins& pins, BusClearDelay delay) : pins_(pins), delay_(delay) {}

    PinId Pin(Line line) const { return line == Line::Scl ? pins_.scl : pins_.sda; }
    void Do(LineStep step) const {
        switch (step.action) {
            case LineAction::MakeGpio: GpioSetAsGpio(pins_.gpio, Pin(step.line)); break;
            case LineAction::Pull: GpioSetDir(pins_.gpio, Pin(step.line), 1); break;
            case LineAction::Release: GpioSetDir(pins_.gpio, Pin(step.line), 0); break;
        }
    }
    void Wait() const { delay_.delayUs(delay_.clock, kBusClearHalfBitUs); }
    bool SdaLow() const { return GpioGetLevel(pins_.gpio, pins_.sda) == 0; }
    void Restore(Line line) const {
        // The pin function is set only through the operation table.
        const DWORD function = line == Line::Scl ? pins_.sclFunction : pins_.sdaFunction;
        GpioActiveOps().setAltFn(pins_.gpio, Pin(line), static_cast<INT>(function));
    }

private:
    // Held by reference, so the pins must outlive this object; ClearBus keeps both within one
    // call.
    const BusClearPins& pins_;
    BusClearDelay delay_;
};

}  // namespace

bool ClearBus(const BusClearPins& pins, const BusClearStyle& style, BusClearDelay delay) {
    const DWORD deadline = I2cDeadlineIn(kBusClearBudgetMs);
    const Lines lines(pins, delay);
    bool timedOut = false;

    for (const LineStep step : style.setUp) lines.Do(step);
    GpioSetLevel(pins.gpio, pins.scl, 0);
    GpioSetLevel(pins.gpio, pins.sda, 0);
    lines.Wait();
    // The body runs at least once, so a STOP goes out even when SDA is already high. If SDA reads
    // low after the STOP, the clocking starts again.
    do {
        // Clock the slave until it lets SDA go.
        while (lines.SdaLow() && !timedOut) {
            lines.Do({LineAction::Pull, Line::Scl});
            lines.Wait();
            lines.Do({LineAction::Release, Line::Scl});
            lines.Wait();
            // Checked after SCL is released, so a time-out does not leave the clock pulled; the
            // STOP steps still follow.
            timedOut = I2cPastDeadline(deadline);
        }
        for (const LineStep step : style.stop) {
            lines.Do(step);
            lines.Wait();
        }
        // A time-out stands once set: the result is then false even if the last STOP let SDA rise.
        timedOut = timedOut || I2cPastDeadline(deadline);
    } while (lines.SdaLow() && !timedOut);
    for (const Line line : style.restore) lines.Restore(line);
    return !timedOut;
}

}  // namespace i2c_pins
