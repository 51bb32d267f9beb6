// The settings file and what it holds, in one line: the widths and speed that command-line
// runs take from it, which the usage text cannot show.
#pragma once

#include <string>

#include "app_settings.h"

// The settings file beside the program, from the module path as the program derives it.
std::string ModuleSettingsPath();
// "\Windows\Tandrel.ini: instance 1, 100000 Hz, 7-bit slave addresses, 8-bit register
// addresses, 1-byte values" (no line end).
std::string SettingsSummary(const std::string& settingsPath, const AppSettings& settings);
// The program's own settings in that line on standard error ("tandrel: settings ...").
void PrintSettingsSummary();
