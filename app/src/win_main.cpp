// The program's start: module path, command line, settings file, then one of the two modes.
#include <cstdlib>

#include "app_state.h"
#include "ce/entry.h"
#include "ce/modules.h"
#include "command_line.h"
#include "dialog_mode.h"

namespace {

constexpr DWORD kModulePathUnits = 256;
constexpr DWORD kSettingsSourceUnits = 261;  // 260 units and the terminator
constexpr int kExitDone = 1;
constexpr int kExitNoModulePath = -3;
constexpr int kExitNoCommandLine = -4;

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
    WCHAR modulePath[kModulePathUnits] = {};
    if (GetModuleFileNameW(nullptr, modulePath, kModulePathUnits) == 0) std::exit(kExitNoModulePath);
    modulePath[kModulePathUnits - 1] = 0;

    // Lives until the process exits, as the words do.
    static ArgumentVector arguments;
    if (!arguments.Split(modulePath, commandLine)) std::exit(kExitNoCommandLine);

    // The settings file is beside the program, from the path taken again with room for 260 units.
    WCHAR settingsSource[kSettingsSourceUnits] = {};
    if (GetModuleFileNameW(nullptr, settingsSource, kSettingsSourceUnits) == 0) std::exit(kExitNoModulePath);
    settingsSource[kSettingsSourceUnits - 1] = 0;
    g_app.settingsPath = SettingsPathFromModulePath(settingsSource);
    g_app.settings = LoadSettings(g_app.settingsPath.c_str());

    if (arguments.Count() < 2) {
        RunDialogMode(instance);
    } else {
        RunCommandLine(arguments.Count(), arguments.Words());
    }
    std::exit(kExitDone);
}
