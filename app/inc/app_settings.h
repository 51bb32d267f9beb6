// The five choices the program keeps in its settings file beside the program.
#pragma once

#include "ce/types.h"

struct AppSettings {
    LONG instance = 1;       // digit of the instance name I2C<n>
    LONG speed = 100000;     // bus clock in Hz
    LONG slaveAddrSize = 7;  // 7 or 10 bits
    LONG offsetWidth = 1;    // register-address width code: 0 none, 1-4 bytes
    LONG dataWidth = 1;      // bytes of a data value; 255 is the dialog's String mode
};

// Reads the settings file (a module path); missing keys, a missing file and values without a
// number keep or give their defaults.
AppSettings LoadSettings(const char* settingsPath);
// Rewrites the settings file with the five values under [i2c], keeping the other sections and
// keys it held. Returns false when the file could not be written.
bool SaveSettings(const char* settingsPath, const AppSettings& settings);
