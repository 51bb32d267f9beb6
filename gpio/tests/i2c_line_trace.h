// The line changes of one bus in the board's trace, as text: "D0" for SDA falling, "C1" for SCL
// rising, and so on.
#pragma once

#include <cstdint>
#include <string>

#include "sim/i2c_bus.h"

namespace gpio_test {

// The changes since `from` (which moves past them).
inline std::string LineChanges(sim::I2cTrace& trace, unsigned bus, std::uint64_t& from) {
    std::string lines;
    for (const sim::I2cTraceEvent& event : trace.CopySince(from)) {
        if (event.kind != sim::I2cTraceKind::Line || event.bus != bus) continue;
        lines += (event.flags & sim::kI2cTraceSda) != 0 ? "D" : "C";
        lines += (event.flags & sim::kI2cTraceHigh) != 0 ? "1" : "0";
    }
    return lines;
}

}  // namespace gpio_test
