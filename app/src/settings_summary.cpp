/*
 * Describes the settings in force as one line of plain text, and derives the settings file's path
 * from the running module's path. The description is built from its arguments alone; only the
 * printing step reads g_app, so its path and settings must be filled in first.
 */
#include "settings_summary.h"

#include <cstdio>

#include "app_state.h"
#include "ce/modules.h"
#include "command_line.h"

namespace {

std::string RegisterAddresses(LONG code) {
    if (code == 0) return "no register address";
    // Code 2, for example, gives "16-bit register addresses".
    if (code >= 1 && code <= 4) return std::to_string(code * 8) + "-bit register addresses";
    return "register-address width code " + std::to_string(code) + " (no register address)";
}

// Command-line reads and writes take at most four bytes of a wider width.
std::string Values(LONG width) {
    if (width >= 1 && width <= 4) return std::to_string(width) + "-byte values";
    if (width == 0) return "no data bytes";
    const std::string dialog =
        width == 255 ? "the dialog's String mode" : std::to_string(width) + "-byte strings in the dialog";
    return dialog + ", 4-byte values on the command line";
}

constexpr DWORD kModulePathUnits = 261;  // 260 units and the terminator

}  // namespace

std::string ModuleSettingsPath() {
    WCHAR modulePath[kModulePathUnits] = {};
    if (GetModuleFileNameW(nullptr, modulePath, kModulePathUnits) == 0) return "";
    // A path that fills the buffer may arrive without a terminator, so the last unit is forced to
    // zero.
    modulePath[kModulePathUnits - 1] = 0;
    return SettingsPathFromModulePath(modulePath);
}

std::string SettingsSummary(const std::string& settingsPath, const AppSettings& settings) {
    return settingsPath + ": instance " + std::to_string(settings.instance) + ", " + std::to_string(settings.speed) +
        " Hz, " + std::to_string(settings.slaveAddrSize) + "-bit slave addresses, " +
        RegisterAddresses(settings.offsetWidth) + ", " + Values(settings.dataWidth);
}

void PrintSettingsSummary() {
    // Buffered standard output goes out first, so the summary follows earlier output when both
    // streams share a destination.
    std::fflush(stdout);
    std::fprintf(stderr, "tandrel: settings %s\n", SettingsSummary(g_app.settingsPath, g_app.settings).c_str());
}
