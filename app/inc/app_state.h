// The program's process-wide state, shared by the command line, the dialog and the bus
// operations: the settings, the one I2C handle and the transfer choices.
#pragma once

#include <atomic>
#include <string>

#include "app_settings.h"
#include "ce/types.h"
#include "i2c.h"

struct AppState {
    AppSettings settings;
    std::string settingsPath;         // module path of the settings file
    I2cHandle handle = nullptr;       // replaced whenever the instance changes
    DWORD slaveAddress = 0;           // not kept in the settings file
    DWORD registerAddrLE = 0;         // 0: most significant byte first
    DWORD dataLE = 0;                 // 0: most significant byte first
    std::atomic<DWORD> scanAbort{0};  // set by the dialog, read before each probed address
    HANDLE scanThread = nullptr;      // the dialog's scan thread while one runs
};

extern AppState g_app;

// The instance name of instance number n: "I2C" and the character whose code is that of '0'
// plus n, in 16 bits (so any n gives a name, the digits for 0 to 9).
void FormInstanceName(LONG instance, WCHAR* name);  // name holds at least 5 units

// Releases the current handle, if any, and creates the one of instance number n.
void RecreateI2cHandle(LONG instance);
