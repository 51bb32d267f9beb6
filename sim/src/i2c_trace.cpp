/*
 * Copies out the ring's events that a reader has not yet seen and moves its cursor on.
 */
#include "sim/i2c_trace.h"

#include <algorithm>

namespace sim {

std::vector<I2cTraceEvent> I2cTraceRing::CopySince(std::uint64_t& from) const {
    const std::uint64_t oldest = written > kI2cTraceCapacity ? written - kI2cTraceCapacity : 0;
    // A cursor that fell too far behind skips the overwritten events.
    from = std::clamp(from, oldest, written);
    std::vector<I2cTraceEvent> copy;
    copy.reserve(static_cast<std::size_t>(written - from));
    for (std::uint64_t seq = from; seq < written; ++seq) copy.push_back(events[seq % kI2cTraceCapacity]);
    from = written;
    return copy;
}

}  // namespace sim
