// The shared state of one simulated I2C bus: lines, the transfer in progress, bus time,
// faults and the state of every slave, in one block of the hardware state (no pointers).
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "sim/i2c_ds1307.h"
#include "sim/i2c_eeprom.h"
#include "sim/i2c_fault.h"
#include "sim/i2c_lm75.h"
#include "sim/i2c_register_file.h"
#include "sim/i2c_timing.h"

namespace sim {

inline constexpr std::size_t kI2cMaxSlaves = 16;

union I2cSlaveModelState {
    EepromState eeprom;
    Lm75State sensor;
    Ds1307State clock;
    RegisterFileState registers;
};

struct I2cSlaveSlot {
    I2cSlaveFaultState fault;
    I2cSlaveModelState model;
};

enum class I2cPhase : std::uint8_t {
    Idle,            // no transfer of the controller
    AwaitAddress,    // after START or repeated START
    AwaitTenBitLow,  // after the first byte of a 10-bit write address
    Writing,
    Reading,
    Released,  // nobody answers (address not acknowledged, or the controller NACKed a read)
};

struct I2cBusState {
    std::uint32_t bitRateHz;
    I2cTiming timing;                  // of bitRateHz
    std::uint8_t pacing;               // 1: steps take bus time
    std::uint8_t controllerConnected;  // 1: the controller's pads are multiplexed to it
    std::uint8_t sclLowDrivers;        // I2cLineDriver bits
    std::uint8_t sdaLowDrivers;
    std::uint8_t linesBusy;  // a START was recognised on the lines, no STOP yet
    I2cPhase phase;
    std::int8_t selected;        // slave of the transfer, or -1
    std::int8_t tenBitSelected;  // slave addressed by the last 10-bit write, or -1
    std::uint8_t tenBitHigh;     // A9 A8 of the 10-bit address being sent
    std::uint32_t ownerPid;      // process whose controller transfer is in progress
    std::uint32_t arbitrationLossesLeft;
    std::uint32_t holdClocksLeft;  // SCL falls until a slave holding SDA lets go
    std::uint8_t holdingSda;       // 1 while a slave pulls SDA low (fault)
    std::uint8_t holdForever;
    std::uint64_t cursorNs;  // completion time of the last step
    std::uint64_t freeAtNs;  // earliest START after the last STOP (tBUF)
    std::array<I2cSlaveSlot, kI2cMaxSlaves> slaves;
};
static_assert(std::is_trivially_copyable_v<I2cBusState>);

}  // namespace sim
