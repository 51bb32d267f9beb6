// The values every back-end gives a new handle's common parameters; a family sets its own
// pins and whatever differs after these.
#pragma once

#include "i2c_backend.h"

inline constexpr DWORD kI2cDefaultBitRateHz = 100000;
inline constexpr DWORD kI2cDefaultTimeoutMs = 100;
// How long an open waits for a bus lock that another handle holds.
inline constexpr DWORD kI2cLockWaitMs = 5000;

inline void I2cApplyCommonDefaults(I2cBusParams& bus) {
    bus.bitRateHz = kI2cDefaultBitRateHz;
    bus.slaveAddr = 0;
    bus.slaveAddrSize = 7;
    bus.registerAddr = 0;
    bus.registerAddrSize = 0;
    bus.timeout = kI2cDefaultTimeoutMs;
}
