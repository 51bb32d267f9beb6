// The I2C library: one set of bus operations whatever the processor family of the module.
#pragma once

#include "ce/types.h"

// A handle of the library: a parameter-engine handle with library name "I2C" followed by the
// back-end's own fields. Opaque to callers; every operation validates it.
using I2cHandle = void*;

// The library's version record.
struct I2cVersion {
    DWORD major;
    DWORD minor;
    DWORD build;
};

// New handle for an instance name such as I2C1 ("I2C" and the instance digit), or null.
I2cHandle I2cInit(const WCHAR* instanceName);
// 1 released (closing the bus first if it is open); 0 for an invalid handle.
BOOL I2cDeinit(I2cHandle handle);
// 1 opened; 0 invalid, already open or failed.
BOOL I2cOpen(I2cHandle handle);
// 1 closed; 0 invalid, not open or failed.
BOOL I2cClose(I2cHandle handle);
// The length on success; -1 for a failed transfer, a null buffer or length 0, and for a
// SlaveAddr that does not fit SlaveAddrSize (above 0x7F for 7 bits, 0x3FF for 10: nothing is
// sent); 0 for an invalid or closed handle. Back-ends may return a short count.
LONG I2cRead(I2cHandle handle, BYTE* buffer, DWORD length);
// As I2cRead; length 0 is an address-only transfer.
LONG I2cWrite(I2cHandle handle, const BYTE* buffer, DWORD length);
// Whether a slave answers at SlaveAddr, probed the way the back-end can without writing data
// (an address-only write, or a one-byte read where the controller cannot send the former):
// 1 it answered, 0 nothing answered, -1 the probe could not be made (a closed handle, an
// address the bus may not touch; I2cLastFailure tells why).
LONG I2cProbe(I2cHandle handle);
// Sets a 32-bit parameter by name; a nonzero doNotStore keeps it out of the registry.
BOOL I2cSetParam(I2cHandle handle, const WCHAR* name, DWORD value, BOOL doNotStore);
// 4 with the value copied to *value; 0 on failure.
DWORD I2cGetParam(I2cHandle handle, const WCHAR* name, DWORD* value);
// Fills major 2, minor 6, build 0.
void I2cGetVersion(I2cVersion* version);

// The parameter names every back-end knows (AltPinout only on i.MX).
inline constexpr const WCHAR* I2cParamIoScl = u"IoScl";
inline constexpr const WCHAR* I2cParamIoSda = u"IoSda";
inline constexpr const WCHAR* I2cParamBusResetOnOpen = u"BusResetOnOpen";
inline constexpr const WCHAR* I2cParamBitRateHz = u"BitRateHz";
inline constexpr const WCHAR* I2cParamSlaveAddr = u"SlaveAddr";
inline constexpr const WCHAR* I2cParamSlaveAddrSize = u"SlaveAddrSize";
inline constexpr const WCHAR* I2cParamRegisterAddr = u"RegisterAddr";
inline constexpr const WCHAR* I2cParamRegisterAddrSize = u"RegisterAddrSize";
inline constexpr const WCHAR* I2cParamRegisterAddrLE = u"RegisterAddrLE";
inline constexpr const WCHAR* I2cParamTimeout = u"Timeout";
inline constexpr const WCHAR* I2cParamAltPinout = u"AltPinout";
