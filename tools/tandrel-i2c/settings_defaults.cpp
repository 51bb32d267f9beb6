/*
 * Fills the options left open from the settings file once --settings was given. Each value is
 * looked at just where its own option is absent, so the command line wins and an unusable file
 * value behind a given option does no harm. Values are checked before they are stored, and refuse
 * throws, so no return follows it.
 */
#include "settings_defaults.h"

#include <string>

#include "app_settings.h"
#include "settings_summary.h"
#include "tool_error.h"

namespace i2c_tool {
namespace {

constexpr LONG kMaxRegisterWidthCode = 4;
constexpr LONG kMaxValueBytes = 4;

// A null option, one the command does not have, counts as not given.
bool Given(const CLI::Option* option) { return option != nullptr && option->count() != 0; }

}  // namespace

void TakeFromSettings(BusOptions& bus, RegisterOptions* registerOptions, unsigned* width, CLI::Option* widthOption) {
    if (!bus.fromSettings) return;
    const std::string path = ModuleSettingsPath();
    const AppSettings settings = LoadSettings(path.c_str());
    auto refuse = [&](const char* key, LONG value, const char* why) {
        UsageError(path + " holds " + key + "=" + std::to_string(value) + ", " + why);
    };
    if (!Given(bus.bitRateOption)) {
        if (settings.speed <= 0) refuse("speed", settings.speed, "no bus clock");
        bus.bitRateHz = static_cast<std::uint32_t>(settings.speed);
    }
    if (!Given(bus.tenBitOption)) {
        if (settings.slaveAddrSize != 7 && settings.slaveAddrSize != 10)
            refuse("slaveaddrsize", settings.slaveAddrSize, "neither 7 nor 10");
        bus.tenBit = settings.slaveAddrSize == 10;
    }
    if (registerOptions && !Given(registerOptions->bitsOption)) {
        if (settings.offsetWidth < 0 || settings.offsetWidth > kMaxRegisterWidthCode) {
            refuse("offsetwidth", settings.offsetWidth, "no register-address width");
        }
        // The file counts bytes and the option bits: 2 becomes 16, and 0 stays 0.
        registerOptions->bits = static_cast<unsigned>(settings.offsetWidth) * 8;
    }
    if (width && !Given(widthOption)) {
        // Values outside 1 to 4 bytes, such as 255, end here and need an explicit width.
        if (settings.dataWidth < 1 || settings.dataWidth > kMaxValueBytes) {
            refuse("datawidth", settings.dataWidth, "no value width (give -w)");
        }
        *width = static_cast<unsigned>(settings.dataWidth);
    }
}

}  // namespace i2c_tool
