// Words shared by the simulated I2C buses, their slaves and the controller models above them.
#pragma once

#include <cstdint>

#include "sim/profile.h"  // I2cLine

namespace sim {

// Direction bit of an address byte (bit 0).
enum class I2cDirection : std::uint8_t { Write = 0, Read = 1 };

// Outcome of one controller-level bus operation.
enum class I2cStatus : std::uint8_t {
    Ack,              // the receiver pulled SDA low in the ninth clock (or the step needs no acknowledge)
    Nack,             // nobody acknowledged
    ArbitrationLost,  // another master won the bus; this controller has released the lines
    BusBusy,          // a START was refused: the lines are held low or another transfer owns the bus
    NotStarted,       // an address or data step without a START before it
};

// Who pulls a line low (open drain: a line is high when nobody does).
enum I2cLineDriver : std::uint8_t {
    kI2cDriverController = 1 << 0,  // the controller, while its pads are multiplexed to it
    kI2cDriverPad = 1 << 1,         // a pad configured as a GPIO output driving low
    kI2cDriverStuck = 1 << 2,       // a line stuck low (fault)
    kI2cDriverSlave = 1 << 3,       // a slave holding SDA (fault)
};

}  // namespace sim
