// What a processor family's back-end gives the I2C front-end: one table of operations. The
// front-end keeps the discipline every back-end shares (validation, locking, the open flag,
// the messages); a back-end only does its own bus work.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>

#include "ce/types.h"
#include "param.h"

// The parameters every back-end keeps, in the order of the first ten table rows.
struct I2cBusParams {
    DWORD ioScl;
    DWORD ioSda;
    DWORD busResetOnOpen;
    DWORD bitRateHz;
    DWORD slaveAddr;
    DWORD slaveAddrSize;
    DWORD registerAddr;
    DWORD registerAddrSize;
    DWORD registerAddrLE;
    DWORD timeout;
};

// Every back-end's handle begins with this header; its own fields follow, and the handle ends
// with the DWORD that holds the engine's tail guard.
struct I2cHandleHeader {
    ParamHandle param;
    I2cBusParams bus;
};
static_assert(std::is_standard_layout_v<I2cHandleHeader>);

// Row indices of the common table, as the back-end hooks receive them.
enum I2cParamRow : DWORD {
    I2cRowIoScl = 0,
    I2cRowIoSda,
    I2cRowBusResetOnOpen,
    I2cRowBitRateHz,
    I2cRowSlaveAddr,
    I2cRowSlaveAddrSize,
    I2cRowRegisterAddr,
    I2cRowRegisterAddrSize,
    I2cRowRegisterAddrLE,
    I2cRowTimeout,
    I2cRowAltPinout,
    I2cCommonRowCount = I2cRowAltPinout,
};

namespace i2c_detail {
constexpr ParamDesc busRow(const WCHAR* name, DWORD flags, std::size_t offsetInBus) {
    return ParamDesc{name, flags, static_cast<LONG>(offsetof(I2cHandleHeader, bus) + offsetInBus), sizeof(DWORD),
                     nullptr};
}
}  // namespace i2c_detail

// The ten rows every back-end's table starts with.
inline constexpr std::array<ParamDesc, I2cCommonRowCount> I2cCommonParamRows = {{
    i2c_detail::busRow(u"IoScl", ParamTypeInt | ParamBeforeOpen, offsetof(I2cBusParams, ioScl)),
    i2c_detail::busRow(u"IoSda", ParamTypeInt | ParamBeforeOpen, offsetof(I2cBusParams, ioSda)),
    i2c_detail::busRow(u"BusResetOnOpen", ParamTypeInt | ParamBeforeOpen, offsetof(I2cBusParams, busResetOnOpen)),
    i2c_detail::busRow(u"BitRateHz", ParamTypeInt, offsetof(I2cBusParams, bitRateHz)),
    i2c_detail::busRow(u"SlaveAddr", ParamTypeInt, offsetof(I2cBusParams, slaveAddr)),
    i2c_detail::busRow(u"SlaveAddrSize", ParamTypeInt, offsetof(I2cBusParams, slaveAddrSize)),
    i2c_detail::busRow(u"RegisterAddr", ParamTypeInt, offsetof(I2cBusParams, registerAddr)),
    i2c_detail::busRow(u"RegisterAddrSize", ParamTypeInt, offsetof(I2cBusParams, registerAddrSize)),
    i2c_detail::busRow(u"RegisterAddrLE", ParamTypeInt, offsetof(I2cBusParams, registerAddrLE)),
    i2c_detail::busRow(u"Timeout", ParamTypeInt, offsetof(I2cBusParams, timeout)),
}};

// A back-end's table: the common rows, its own rows, and the terminating row.
template <std::size_t ExtraRows = 0>
constexpr std::array<ParamDesc, I2cCommonRowCount + ExtraRows + 1>
I2cParamTable(const std::array<ParamDesc, ExtraRows>& extraRows = {}) {
    std::array<ParamDesc, I2cCommonRowCount + ExtraRows + 1> table{};
    std::size_t row = 0;
    for (const ParamDesc& desc : I2cCommonParamRows) table[row++] = desc;
    for (const ParamDesc& desc : extraRows) table[row++] = desc;
    table[row] = ParamDesc{nullptr, 0, 0, 0, nullptr};
    return table;
}

// The value a before-set hook is asked about (every row of an I2C table is a DWORD).
inline DWORD I2cNewValue(const void* newValue) {
    DWORD value;
    std::memcpy(&value, newValue, sizeof value);
    return value;
}

struct I2cBackendOps {
    DWORD handleBytes;  // sizeof the back-end's handle struct
    // Own initialisation of a new handle (defaults, default pins of the instance, outside
    // libraries), with the handle locked; false frees the handle.
    bool (*create)(ParamHandle* handle);
    bool (*open)(ParamHandle* handle);
    bool (*close)(ParamHandle* handle);
    // Releases what create acquired; the result is I2cDeinit's.
    BOOL (*release)(ParamHandle* handle);
    LONG (*read)(ParamHandle* handle, BYTE* buffer, DWORD length);
    LONG (*write)(ParamHandle* handle, const BYTE* buffer, DWORD length);
    const ParamDesc* table;
    ParamBeforeSetHook beforeSet;
    // The open flag stays set when close fails (register-level back-ends).
    bool keepOpenWhenCloseFails;
    // Writes of length 0 are refused before anything else ("Size is 0").
    bool refuseEmptyWrite;
    // Whether a slave answers at SlaveAddr (1 yes, 0 no, -1 the probe could not be made), for
    // the scan. Null: the probe is an address-only write. A back-end whose controllers cannot
    // send an address-only transfer probes another way (a one-byte read).
    LONG (*probe)(ParamHandle* handle) = nullptr;
};

// The back-end of a processor family, or null when the library has none for it.
const I2cBackendOps* I2cBackendForFamily(int family);
// Puts a back-end in place for a family (null removes it); returns the previous one. For
// tests, which bring a back-end of their own.
const I2cBackendOps* I2cReplaceBackend(int family, const I2cBackendOps* ops);
