// The I2C bus that Tegra modules reach through the platform's resource manager (libnvrm.dll)
// rather than through the controller registers: the pin pair with controller index 9. The
// Tegra back-end owns the handle and hands this bus's work here.
#pragma once

#include "ce/nvrm.h"
#include "ce/types.h"

namespace nv_i2c {

// The resource-manager fields at the end of the Tegra handle.
struct Fields {
    NvRmDeviceHandle device;  // from NvRmOpen; null: none
    HMODULE library;          // libnvrm.dll; null: not loaded
    NvRmI2cHandle i2c;        // from NvRmI2cOpen; null: none
};

// Results other than the resource manager's own.
inline constexpr DWORD kUnknownSoc = 0xA000E;
inline constexpr DWORD kTooLong = 4;             // more than nine data bytes
inline constexpr DWORD kNotAvailable = 0x45004;  // the library or an entry point is missing

// Loads the library (once per handle), opens the device and the I2C handle of the SoC's
// resource-manager bus. The result is the failing step's report, or 0.
DWORD NvI2cSetup(Fields& fields);
DWORD NvI2cOpen(Fields& fields);
DWORD NvI2cClose(Fields& fields);
// At most nine bytes; one register byte (the low byte of registerAddr) is always sent first.
// The bus runs at bitRateHz (whole kHz).
DWORD NvI2cRead(Fields& fields, DWORD bitRateHz, DWORD slaveAddr, DWORD registerAddr, DWORD length, BYTE* buffer);
DWORD NvI2cWrite(Fields& fields, DWORD bitRateHz, DWORD slaveAddr, DWORD registerAddr, DWORD length,
                 const BYTE* buffer);
// The scan's probe: a one-byte read with no register byte, so nothing is written to the slave.
// 1 it answered, 0 nothing answered, -1 the probe failed (its cause recorded).
LONG NvI2cProbe(Fields& fields, DWORD bitRateHz, DWORD slaveAddr);
void NvI2cRelease(Fields& fields);

// The kinds of transfer on this bus, for the cause of a failure.
enum class NvI2cTransfer { Read, Write, Probe };
// Records why a transfer failed, from the resource manager's result (nonzero).
void NvI2cNoteFailure(DWORD result, NvI2cTransfer transfer);
// Prints the text of a resource-manager result on the debug output.
void NvI2cErrorText(DWORD code);

}  // namespace nv_i2c
