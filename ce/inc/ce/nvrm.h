// The resource manager of the Tegra platforms (libnvrm.dll): what its I2C entry points take.
// The library is loaded by name and its entry points are bound with GetProcAddressW.
#pragma once

#include "ce/types.h"

// One record of a transaction: the records run in order on the bus as one transfer, each
// taking its byte count from the transaction's data bytes (a write sends them, a read fills
// them).
struct NvRmI2cTransactionInfo {
    DWORD Flags;
    DWORD NumBytes;
    DWORD Address;         // the 7-bit slave address shifted left by one
    DWORD Is10BitAddress;  // 10-bit addressing is not offered: must be 0
};
static_assert(sizeof(NvRmI2cTransactionInfo) == 16);

// Record flags.
inline constexpr DWORD NVRM_I2C_READ = 0x1;          // the record receives its bytes
inline constexpr DWORD NVRM_I2C_WRITE = 0x2;         // the record sends its bytes
inline constexpr DWORD NVRM_I2C_REPEAT_START = 0x4;  // no STOP: the next record follows with a repeated START
inline constexpr DWORD NVRM_I2C_NACK_LAST = 0x8;     // a read answers its last byte with NOT ACKNOWLEDGE

// Results of the resource manager (0 is success).
inline constexpr DWORD NVRM_ERR_BAD_PARAMETER = 0x2;  // a null handle, an unknown module or instance, a bad record
inline constexpr DWORD NVRM_ERR_TIMEOUT = 0x5;        // the bus stayed busy for the whole wait
inline constexpr DWORD NVRM_ERR_I2C_WRITE_FAILED = 0x45001;     // a data byte was not acknowledged
inline constexpr DWORD NVRM_ERR_I2C_SLAVE_NOT_FOUND = 0x45003;  // the address was not acknowledged
inline constexpr DWORD NVRM_ERR_I2C_INTERNAL = 0x45004;         // the module has no such bus
inline constexpr DWORD NVRM_ERR_I2C_ARBITRATION = 0x45005;

using NvRmDeviceHandle = HANDLE;
using NvRmI2cHandle = HANDLE;

using PFN_NvRmOpen = DWORD (*)(NvRmDeviceHandle* device, DWORD deviceId);
using PFN_NvRmClose = void (*)(NvRmDeviceHandle device);
using PFN_NvRmI2cOpen = DWORD (*)(NvRmDeviceHandle device, DWORD module, DWORD instance, NvRmI2cHandle* i2c);
using PFN_NvRmI2cClose = void (*)(NvRmI2cHandle i2c);
using PFN_NvRmI2cTransaction = DWORD (*)(NvRmI2cHandle i2c, DWORD pinMap, DWORD waitMs, DWORD clockKHz, BYTE* data,
                                         DWORD dataBytes, NvRmI2cTransactionInfo* records, DWORD recordCount);
