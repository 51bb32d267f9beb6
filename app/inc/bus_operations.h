// The program's bus operations: each opens the bus of the current handle, sets the transfer
// parameters (never stored in the registry), makes one transfer and closes the bus again.
#pragma once

#include "ce/types.h"

// 1 with the bus open and configured; 0 with the bus closed again.
BOOL ConfigureTransfer();
// Writes the data-width bytes of value to the register (16-bit address).
BOOL WriteRegister(WORD registerAddress, DWORD value);
// Writes length bytes to the register (16-bit address).
BOOL WriteString(WORD registerAddress, const BYTE* bytes, DWORD length);
// Reads the data-width bytes of the register into *value, which is written in every case.
BOOL ReadRegister(DWORD registerAddress, DWORD* value);

// Where a scan reports to: the console, or the dialog's controls.
class ScanListener {
public:
    virtual ~ScanListener() = default;
    // Before anything is probed.
    virtual void ScanStarted() {}
    virtual void SlaveFound(DWORD address) = 0;
    // After every address was probed (or the scan was aborted), with the number found.
    virtual void ScanCompleted(int found) { (void)found; }
    // Last, also after a failed configuration.
    virtual void ScanEnded() {}
};

// Probes addresses 0x08 to 0x77 with address-only writes until the abort flag is set.
void ScanBus(ScanListener& listener);
// The console form: "0x%02x\r\n" for each answering address.
void ScanBusOnConsole();
