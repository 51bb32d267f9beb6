// Runs the program's main dialog on Qt's offscreen platform while a driver thread acts on it
// as the user would; the driver's end closes the dialog with its close box, so the program's
// close path always runs.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ce/ui.h"
#include "gpio.h"

namespace main_dialog_testing {

inline constexpr char kSettingsPath[] = "\\Windows\\Tandrel.ini";

// Points the program at its settings file and the dialog manager at the offscreen platform.
void PrepareProgram();

// The dialog's result; the driver runs once WM_INITDIALOG has been handled.
INT_PTR RunMainDialog(const std::function<void(HWND dialog)>& driver);

// Stores clock and data pins of instance I2C<n> in the registry, as a module's configuration
// does; handles created afterwards start with them.
void StorePins(int instance, PinId scl, PinId sda);

std::u16string DlgText(HWND dialog, int id);
std::u16string ListEntry(HWND dialog, int id, int index);
std::vector<std::u16string> ListEntries(HWND dialog, int id);
// Waits (at most ten seconds) until the condition holds; false when it never did.
bool WaitUntil(const std::function<bool()>& condition);
// The whole content of a file of this machine, or of the module's settings file.
std::string ReadHostFile(const std::string& path);
std::string ReadSettingsFile();

}  // namespace main_dialog_testing
