// The steps of a host adapter's messages in the bus trace.
#include "i2c_bus_internal.h"

namespace sim {

void I2cBus::RecordMessageStep(I2cTraceKind kind, std::uint64_t timeNs, std::uint8_t data, bool ack) {
    Session session(*this);
    Record(kind, timeNs, data, static_cast<std::uint8_t>((ack ? kI2cTraceAck : 0) | kI2cTraceMessageLevel));
}

}  // namespace sim
