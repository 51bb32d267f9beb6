// The program's bus operations: each opens the bus of the current handle, sets the transfer
// parameters (never stored in the registry), makes one transfer and closes the bus again.
#pragma once

#include "ce/types.h"
#include "i2c_failure.h"

// The choices that configure the bus for a transfer.
struct BusSetup {
    DWORD slaveAddrSize;
    DWORD bitRateHz;
    DWORD registerAddrLE;
};
// The program's choices as they stand now.
BusSetup CurrentBusSetup();

// Each operation counts only a transfer that moved every byte as done: a short count from the
// library is a failure here, whatever the back-end made of it.

// 1 with the bus open and configured; 0 with the bus closed again.
BOOL ConfigureTransfer(const BusSetup& setup = CurrentBusSetup());
// Writes the data-width bytes of value to the register.
BOOL WriteRegister(DWORD registerAddress, DWORD value);
// Writes length bytes to the register.
BOOL WriteString(DWORD registerAddress, const BYTE* bytes, DWORD length);
// Reads the data-width bytes of the register into *value, which is written in every case.
BOOL ReadRegister(DWORD registerAddress, DWORD* value);
// Reads up to length bytes from the register into bytes, in the order they arrive (the
// dialog's string reads). The length, or -1 when the bus could not be configured or the read
// failed.
LONG ReadString(DWORD registerAddress, BYTE* bytes, DWORD length);
// Why this thread's last operation failed (cause None after one that succeeded).
I2cFailure LastBusFailure();

// Where a scan reports to: the console, or the dialog's controls.
class ScanListener {
public:
    virtual ~ScanListener() = default;
    // Before anything is probed.
    virtual void ScanStarted() {}
    virtual void SlaveFound(DWORD address) = 0;
    // After every address was probed (or the scan was aborted), with the number found.
    virtual void ScanCompleted(int found) { (void)found; }
    // Instead of ScanCompleted when the scan could not run (the bus did not open, or it cannot
    // be probed at all); `slaveAddr` is the address it stopped at.
    virtual void ScanFailed(const I2cFailure& failure, DWORD slaveAddr) = 0;
    // Last, also after a failed configuration.
    virtual void ScanEnded() {}
};

// Probes addresses 0x08 to 0x77 with the library's probe until the abort flag is set. A scan
// on its own thread gets a setup copied before it starts, so that it reads no choice the
// dialog may change meanwhile.
void ScanBus(ScanListener& listener, const BusSetup& setup = CurrentBusSetup());
// The console form: "0x%02x\r\n" for each answering address; a scan that cannot run says
// why in one line on standard error.
void ScanBusOnConsole();
