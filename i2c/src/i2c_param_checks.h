// Checks of the common parameters that register-level back-ends make alike. The log lines
// carry the back-end's own source name and line numbers.
#pragma once

#include "i2c_backend.h"
#include "liblog.h"

inline constexpr DWORD I2cMinBitRateHz = 10000;
inline constexpr DWORD I2cMaxBitRateHz = 3400000;

struct I2cSizeCheckLines {
    int slaveAddrSize;
    int registerAddrSize;
};

// BitRateHz, SlaveAddrSize and RegisterAddrSize: 1 accepted, 0 refused; other rows 1.
inline int I2cCheckCommonParam(DWORD row, DWORD value, const char* source, I2cSizeCheckLines lines) {
    switch (row) {
        case I2cRowBitRateHz: return value >= I2cMinBitRateHz && value <= I2cMaxBitRateHz ? 1 : 0;
        case I2cRowSlaveAddrSize:
            if (value == 7 || value == 10) return 1;
            LibLog(LogError, "I2C", source, lines.slaveAddrSize,
                   "Invalid size, only 7 and 10 bits addresses are supported");
            return 0;
        case I2cRowRegisterAddrSize:
            if (value <= 32) return 1;
            LibLog(LogError, "I2C", source, lines.registerAddrSize, "Invalid size, size range is 0-32");
            return 0;
        default: return 1;
    }
}
