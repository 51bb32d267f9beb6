#include "bus_operations.h"

#include <array>
#include <cstdio>
#include <span>

#include "app_state.h"
#include "command_failure_report.h"
#include "i2c.h"
#include "i2c_bus_bytes.h"

namespace {

constexpr BOOL kDoNotStore = TRUE;
constexpr LONG kFailedTransfer = -1;
constexpr DWORD kFirstScanAddress = 0x08;
constexpr DWORD kLastScanAddress = 0x77;
// A data value holds at most four bytes; larger widths (the dialog's String mode) use four.
constexpr DWORD kValueBytes = 4;

BOOL set(const WCHAR* name, DWORD value) { return I2cSetParam(g_app.handle, name, value, kDoNotStore); }

thread_local I2cFailure t_lastFailure{I2cFailureCause::None, 0};

BOOL failed(I2cFailure failure) {
    t_lastFailure = failure;
    return FALSE;
}

BOOL failed(I2cFailureCause cause) { return failed(I2cFailure{cause, 0}); }

// Whether the transfer moved all `count` bytes; else its cause is kept (read before the bus is
// closed). A back-end's short count is a failure as much as its -1, and so is a count that
// comes with a cause: a write's short count includes its register bytes, so a write stopped at
// its last data byte can give the full data length.
BOOL completed(LONG moved, DWORD count) {
    I2cFailure failure = I2cLastFailure();
    if (moved == static_cast<LONG>(count) && failure.cause == I2cFailureCause::None) {
        t_lastFailure = failure;
        return TRUE;
    }
    if (failure.cause == I2cFailureCause::None) failure.cause = I2cFailureCause::Unknown;
    return failed(failure);
}

// Probe failures after which no address of the bus can be probed: the scan ends there.
bool endsTheScan(I2cFailureCause cause) {
    return cause == I2cFailureCause::NotOpen || cause == I2cFailureCause::BusHeld || cause == I2cFailureCause::Timeout;
}

// The unsigned cast sends a negative width to the four-byte limit too, so the count never exceeds
// the value array: 255 gives 4, and 0 stays 0.
DWORD dataBytes() {
    DWORD width = static_cast<DWORD>(g_app.settings.dataWidth);
    return width <= kValueBytes ? width : kValueBytes;
}

// The register address ahead of the data: width codes 0 (none) to 4 (32 bits); another code
// sets nothing, so the size stays 0 from ConfigureTransfer.
void setRegisterAddress(DWORD registerAddress) {
    // A negative code becomes a large unsigned number and is turned away with those above 4. Code
    // 2 sets a size of 16 bits.
    DWORD code = static_cast<DWORD>(g_app.settings.offsetWidth);
    if (code > 4) return;
    set(I2cParamRegisterAddrSize, code * 8);
    if (code != 0) set(I2cParamRegisterAddr, registerAddress);
}

// The value's low `count` bytes in bus order: most significant first when big endian.
std::array<BYTE, kValueBytes> toBusBytes(DWORD value, DWORD count, bool bigEndian) {
    std::array<BYTE, kValueBytes> bytes{};
    I2cToBusBytes(value, std::span(bytes).first(count), !bigEndian);
    return bytes;
}

DWORD fromBusBytes(const std::array<BYTE, kValueBytes>& bytes, DWORD count, bool bigEndian) {
    return I2cFromBusBytes(std::span(bytes).first(count), !bigEndian);
}

class ConsoleScanListener : public ScanListener {
public:
    void SlaveFound(DWORD address) override { std::printf("0x%02x\r\n", static_cast<unsigned>(address)); }
    void ScanFailed(const I2cFailure& failure, DWORD slaveAddr) override { ReportFailure("scan", failure, slaveAddr); }
};

}  // namespace

BusSetup CurrentBusSetup() {
    return {static_cast<DWORD>(g_app.settings.slaveAddrSize), static_cast<DWORD>(g_app.settings.speed),
            g_app.registerAddrLE};
}

BOOL ConfigureTransfer(const BusSetup& setup) {
    if (!g_app.handle) {
        I2cClose(nullptr);
        return failed(I2cFailureCause::NoSuchInstance);
    }
    I2cFailure failure{I2cFailureCause::BadRequest, 0};  // a setting the back-end refused
    if (I2cOpen(g_app.handle)) {
        set(I2cParamSlaveAddrSize, setup.slaveAddrSize);
        set(I2cParamRegisterAddrSize, 0);
        set(I2cParamRegisterAddrLE, setup.registerAddrLE);
        if (set(I2cParamBitRateHz, setup.bitRateHz)) return TRUE;
    } else {
        failure = I2cLastFailure();
    }
    I2cClose(g_app.handle);
    return failed(failure);
}

BOOL WriteRegister(DWORD registerAddress, DWORD value) {
    if (!ConfigureTransfer()) return FALSE;
    set(I2cParamSlaveAddr, g_app.slaveAddress);
    DWORD count = dataBytes();
    std::array<BYTE, kValueBytes> bytes = toBusBytes(value, count, g_app.dataLE == 0);
    setRegisterAddress(registerAddress);
    BOOL done = completed(I2cWrite(g_app.handle, bytes.data(), count), count);
    I2cClose(g_app.handle);
    return done;
}

BOOL WriteString(DWORD registerAddress, const BYTE* bytes, DWORD length) {
    if (!ConfigureTransfer()) return FALSE;
    set(I2cParamSlaveAddr, g_app.slaveAddress);
    setRegisterAddress(registerAddress);
    BOOL done = completed(I2cWrite(g_app.handle, bytes, length), length);
    I2cClose(g_app.handle);
    return done;
}

BOOL ReadRegister(DWORD registerAddress, DWORD* value) {
    *value = 0;
    if (!ConfigureTransfer()) return FALSE;
    set(I2cParamSlaveAddr, g_app.slaveAddress);
    setRegisterAddress(registerAddress);
    DWORD count = dataBytes();
    std::array<BYTE, kValueBytes> bytes{};
    BOOL done = completed(I2cRead(g_app.handle, bytes.data(), count), count);
    *value = fromBusBytes(bytes, count, g_app.dataLE == 0);
    I2cClose(g_app.handle);
    return done;
}

LONG ReadString(DWORD registerAddress, BYTE* bytes, DWORD length) {
    if (!ConfigureTransfer()) return kFailedTransfer;
    set(I2cParamSlaveAddr, g_app.slaveAddress);
    setRegisterAddress(registerAddress);
    BOOL done = completed(I2cRead(g_app.handle, bytes, length), length);
    I2cClose(g_app.handle);
    return done ? static_cast<LONG>(length) : kFailedTransfer;
}

I2cFailure LastBusFailure() { return t_lastFailure; }

void ScanBus(ScanListener& listener, const BusSetup& setup) {
    g_app.scanAbort.store(0, std::memory_order_relaxed);
    listener.ScanStarted();
    set(I2cParamBusResetOnOpen, 1);
    if (!ConfigureTransfer(setup)) {
        listener.ScanFailed(t_lastFailure, g_app.slaveAddress);
        listener.ScanEnded();
        return;
    }
    set(I2cParamRegisterAddrSize, 0);
    int found = 0;
    DWORD address = kFirstScanAddress;
    I2cFailure failure{I2cFailureCause::None, 0};
    for (; address <= kLastScanAddress && g_app.scanAbort.load(std::memory_order_relaxed) == 0; ++address) {
        set(I2cParamSlaveAddr, address);
        const LONG answer = I2cProbe(g_app.handle);
        if (answer == 1) {
            listener.SlaveFound(address);
            ++found;
        } else if (answer == -1 && endsTheScan(I2cLastFailure().cause)) {
            failure = I2cLastFailure();
            break;
        }
    }
    I2cClose(g_app.handle);
    t_lastFailure = failure;
    if (failure.cause == I2cFailureCause::None) {
        listener.ScanCompleted(found);
    } else {
        listener.ScanFailed(failure, address);
    }
    listener.ScanEnded();
}

void ScanBusOnConsole() {
    ConsoleScanListener console;
    ScanBus(console);
}
