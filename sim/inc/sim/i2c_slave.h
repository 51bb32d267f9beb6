// A slave device on a simulated I2C bus, seen the way the bus drives it: a START with the
// direction of the address byte (answering ack or nack), bytes written to it (ack or nack),
// bytes read from it, and a STOP. The state of a slave lives in the shared hardware state;
// the object is this process's view of it. Every call is made with the board's lock held.
#pragma once

#include <cstdint>

#include "sim/i2c_types.h"

namespace sim {

class I2cSlave {
public:
    virtual ~I2cSlave() = default;
    // The slave's address was sent. address7 is the 7-bit address as sent (a slave that fills
    // several addresses sees which one); nowNs is the bus time of the address byte.
    virtual bool Start(std::uint8_t address7, I2cDirection direction, std::uint64_t nowNs) = 0;
    virtual bool Write(std::uint8_t byte) = 0;
    virtual std::uint8_t Read() = 0;
    virtual void Stop(std::uint64_t nowNs) = 0;
    // The master vanished in the middle of the transfer and never sent its STOP: the slave ends
    // it as a START before the STOP would, so nothing that only a STOP commits takes effect.
    virtual void Abandon(std::uint64_t nowNs) { Stop(nowNs); }
};

}  // namespace sim
