// The I2C SDK of the i.MX platforms (i2csdk.dll, i2csdk_imx7.dll): what its entry points take.
// The library is loaded by name and its entry points are bound with GetProcAddressW.
#pragma once

#include "ce/types.h"

inline constexpr BYTE I2C_RW_WRITE = 1;  // the packet sends its bytes
inline constexpr BYTE I2C_RW_READ = 2;   // the packet receives its bytes

// One packet of a transfer. Pointers are pointer-sized on this platform, so the record is
// larger than on the 32-bit one; the order and meaning of the fields are the same.
struct I2C_PACKET {
    BYTE byAddr;  // slave address, not shifted
    BYTE byRW;    // I2C_RW_WRITE or I2C_RW_READ
    WORD reserved0;
    BYTE* pbyBuf;  // the packet's bytes
    WORD wLen;     // number of bytes
    WORD reserved1;
    LONG* lpiResult;  // set to 0 by the caller; left at 0 when the packet succeeded
};

// A packet to a 10-bit slave address, which only a controller on one of the machine's adapters
// carries (where the adapter's driver can send one): reserved0 holds I2C_PACKET_TEN_BIT and the
// address in its low ten bits, and byAddr is not used.
inline constexpr WORD I2C_PACKET_TEN_BIT = 0x8000;
inline constexpr WORD I2C_PACKET_TEN_BIT_ADDRESS = 0x03FF;

// The packets lie next to each other and are carried out in order as one transfer: a packet
// that follows another on the bus starts with a repeated start.
struct I2C_TRANSFER_BLOCK {
    I2C_PACKET* pI2CPackets;
    INT32 iNumPackets;
};

// Packet results other than 0.
inline constexpr LONG I2C_RESULT_NO_ACK = -1;  // the address or a byte was not acknowledged
                                               // (where the controller cannot tell which)
inline constexpr LONG I2C_RESULT_ARBITRATION_LOST = -2;
inline constexpr LONG I2C_RESULT_TIMEOUT = -3;          // the bus stayed busy or SCL stuck
inline constexpr LONG I2C_RESULT_NOT_CARRIED_OUT = -4;  // an earlier packet failed
inline constexpr LONG I2C_RESULT_BAD_ADDRESS = -5;      // byAddr is no 7-bit address: nothing was sent
// Results of a controller on one of the machine's own adapters.
inline constexpr LONG I2C_RESULT_ADDRESS_OWNED = -6;  // a kernel driver owns the address: nothing was sent
inline constexpr LONG I2C_RESULT_UNSUPPORTED = -7;    // the adapter cannot carry the packet: nothing was sent
// Results of a controller that tells where a transfer stopped.
inline constexpr LONG I2C_RESULT_ADDRESS_NO_ACK = -8;  // the packet's address was not acknowledged
inline constexpr LONG I2C_RESULT_BUS_HELD = -9;        // SCL or SDA stayed low: the transfer could not start
// The packet's data byte n (0 the first after the address) was not acknowledged: the result is
// I2C_RESULT_DATA_NO_ACK - n.
inline constexpr LONG I2C_RESULT_DATA_NO_ACK = -16;
constexpr LONG I2cResultDataNoAck(WORD byteIndex) { return I2C_RESULT_DATA_NO_ACK - LONG{byteIndex}; }

using PFN_I2COpenHandle = HANDLE (*)(const WCHAR* deviceName);  // INVALID_HANDLE_VALUE on failure
using PFN_I2CCloseHandle = void (*)(HANDLE sdk);
using PFN_I2CSetFrequency = BOOL (*)(HANDLE sdk, DWORD bitRateHz);
using PFN_I2CTransfer = BOOL (*)(HANDLE sdk, I2C_TRANSFER_BLOCK* block);
using PFN_I2CSetAlternatePinout = BOOL (*)(HANDLE sdk, DWORD alternatePinout);
using PFN_I2CSetTimeout = BOOL (*)(HANDLE sdk, DWORD timeoutMs);
using PFN_I2CGetTimeout = DWORD (*)(HANDLE sdk);
using PFN_I2CSetMasterMode = BOOL (*)(HANDLE sdk);
using PFN_I2CIsMaster = BOOL (*)(HANDLE sdk);
using PFN_I2CReset = BOOL (*)(HANDLE sdk);
