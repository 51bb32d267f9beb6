#include "bus_operations.h"

#include <array>
#include <cstdio>

#include "app_state.h"
#include "i2c.h"

namespace {

constexpr BOOL kDoNotStore = TRUE;
constexpr LONG kFailedTransfer = -1;
constexpr DWORD kFirstScanAddress = 0x08;
constexpr DWORD kLastScanAddress = 0x77;
// A data value holds at most four bytes; larger widths (the dialog's String mode) use four.
constexpr DWORD kValueBytes = 4;

BOOL set(const WCHAR* name, DWORD value) { return I2cSetParam(g_app.handle, name, value, kDoNotStore); }

DWORD dataBytes() {
    DWORD width = static_cast<DWORD>(g_app.settings.dataWidth);
    return width <= kValueBytes ? width : kValueBytes;
}

// The register address ahead of the data: width codes 0 (none) to 4 (32 bits); another code
// sets nothing, so the size stays 0 from ConfigureTransfer.
void setRegisterAddress(DWORD registerAddress) {
    DWORD code = static_cast<DWORD>(g_app.settings.offsetWidth);
    if (code > 4) return;
    set(I2cParamRegisterAddrSize, code * 8);
    if (code != 0) set(I2cParamRegisterAddr, registerAddress);
}

// The value's low `count` bytes in bus order: most significant first when big endian.
std::array<BYTE, kValueBytes> toBusBytes(DWORD value, DWORD count, bool bigEndian) {
    std::array<BYTE, kValueBytes> bytes{};
    for (DWORD i = 0; i < count; ++i) {
        DWORD byteIndex = bigEndian ? count - 1 - i : i;
        bytes[i] = static_cast<BYTE>(value >> (8 * byteIndex));
    }
    return bytes;
}

DWORD fromBusBytes(const std::array<BYTE, kValueBytes>& bytes, DWORD count, bool bigEndian) {
    DWORD value = 0;
    for (DWORD i = 0; i < count; ++i) {
        DWORD byteIndex = bigEndian ? count - 1 - i : i;
        value |= static_cast<DWORD>(bytes[i]) << (8 * byteIndex);
    }
    return value;
}

class ConsoleScanListener : public ScanListener {
public:
    void SlaveFound(DWORD address) override { std::printf("0x%02x\r\n", static_cast<unsigned>(address)); }
};

}  // namespace

BusSetup CurrentBusSetup() {
    return {static_cast<DWORD>(g_app.settings.slaveAddrSize), static_cast<DWORD>(g_app.settings.speed),
            g_app.registerAddrLE};
}

BOOL ConfigureTransfer(const BusSetup& setup) {
    if (!g_app.handle) {
        I2cClose(nullptr);
        return FALSE;
    }
    if (I2cOpen(g_app.handle)) {
        set(I2cParamSlaveAddrSize, setup.slaveAddrSize);
        set(I2cParamRegisterAddrSize, 0);
        set(I2cParamRegisterAddrLE, setup.registerAddrLE);
        if (set(I2cParamBitRateHz, setup.bitRateHz)) return TRUE;
    }
    I2cClose(g_app.handle);
    return FALSE;
}

BOOL WriteRegister(DWORD registerAddress, DWORD value) {
    if (!ConfigureTransfer()) return FALSE;
    set(I2cParamSlaveAddr, g_app.slaveAddress);
    DWORD count = dataBytes();
    std::array<BYTE, kValueBytes> bytes = toBusBytes(value, count, g_app.dataLE == 0);
    setRegisterAddress(registerAddress);
    LONG written = I2cWrite(g_app.handle, bytes.data(), count);
    I2cClose(g_app.handle);
    return written != kFailedTransfer;
}

BOOL WriteString(DWORD registerAddress, const BYTE* bytes, DWORD length) {
    if (!ConfigureTransfer()) return FALSE;
    set(I2cParamSlaveAddr, g_app.slaveAddress);
    setRegisterAddress(registerAddress);
    LONG written = I2cWrite(g_app.handle, bytes, length);
    I2cClose(g_app.handle);
    return written != kFailedTransfer;
}

BOOL ReadRegister(DWORD registerAddress, DWORD* value) {
    *value = 0;
    if (!ConfigureTransfer()) return FALSE;
    set(I2cParamSlaveAddr, g_app.slaveAddress);
    setRegisterAddress(registerAddress);
    DWORD count = dataBytes();
    std::array<BYTE, kValueBytes> bytes{};
    LONG received = I2cRead(g_app.handle, bytes.data(), count);
    *value = fromBusBytes(bytes, count, g_app.dataLE == 0);
    I2cClose(g_app.handle);
    return received != kFailedTransfer;
}

LONG ReadString(DWORD registerAddress, BYTE* bytes, DWORD length) {
    if (!ConfigureTransfer()) return kFailedTransfer;
    set(I2cParamSlaveAddr, g_app.slaveAddress);
    setRegisterAddress(registerAddress);
    LONG received = I2cRead(g_app.handle, bytes, length);
    I2cClose(g_app.handle);
    return received;
}

void ScanBus(ScanListener& listener, const BusSetup& setup) {
    g_app.scanAbort.store(0, std::memory_order_relaxed);
    listener.ScanStarted();
    set(I2cParamBusResetOnOpen, 1);
    if (ConfigureTransfer(setup)) {
        set(I2cParamRegisterAddrSize, 0);
        int found = 0;
        for (DWORD address = kFirstScanAddress;
             address <= kLastScanAddress && g_app.scanAbort.load(std::memory_order_relaxed) == 0; ++address) {
            set(I2cParamSlaveAddr, address);
            if (I2cProbe(g_app.handle) == 1) {
                listener.SlaveFound(address);
                ++found;
            }
        }
        I2cClose(g_app.handle);
        listener.ScanCompleted(found);
    }
    listener.ScanEnded();
}

void ScanBusOnConsole() {
    ConsoleScanListener console;
    ScanBus(console);
}
