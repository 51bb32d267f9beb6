// settings [KEY[=VALUE]...]: the [i2c] keys of the program's settings file, which command-line
// runs take their widths and speed from, shown and set.
#include <strings.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app_settings.h"
#include "command_registry.h"
#include "settings_summary.h"

namespace board_tool {
namespace {

constexpr const char* kSettingsUsage = "Usage: tandrel-board settings [KEY[=VALUE]...]";

struct SettingKey {
    const char* name;
    LONG AppSettings::*value;
    LONG min;
    LONG max;
    const char* values;  // what it may be, for a refusal
};

// The keys as the file names them, with what the program can use.
constexpr std::array<SettingKey, 5> kKeys{{
    {"instance", &AppSettings::instance, 1, 9, "1 to 9"},
    {"speed", &AppSettings::speed, 1, 10000000, "1 to 10000000 Hz"},
    {"slaveaddrsize", &AppSettings::slaveAddrSize, 7, 10, "7 or 10"},
    {"offsetwidth", &AppSettings::offsetWidth, 0, 4, "0 (none) to 4 (32 bits)"},
    {"datawidth", &AppSettings::dataWidth, 1, 255, "1 to 4, 5 to 31 for strings, 255 for String mode"},
}};

const SettingKey* KeyNamed(const std::string& name) {
    for (const SettingKey& key : kKeys) {
        if (strcasecmp(key.name, name.c_str()) == 0) return &key;
    }
    return nullptr;
}

// The value for a key, or a refusal.
bool ParseValue(const SettingKey& key, const std::string& text, LONG& value) {
    char* end = nullptr;
    errno = 0;
    const long number = text.empty() ? 0 : std::strtol(text.c_str(), &end, 10);
    if (text.empty() || errno != 0 || *end != '\0' || number < key.min || number > key.max) return false;
    if (key.value == &AppSettings::slaveAddrSize && number != 7 && number != 10) return false;
    value = static_cast<LONG>(number);
    return true;
}

void RunSettings(Context& context, const std::vector<std::string>& words) {
    auto refuse = [&](const std::string& why) { context.Fail(why + "\n" + kSettingsUsage, kExitUsage); };
    if (context.StateDir().empty()) return;
    const std::string path = ModuleSettingsPath();
    AppSettings settings = LoadSettings(path.c_str());
    if (words.empty()) {
        std::printf("# %s\n", SettingsSummary(path, settings).c_str());
        for (const SettingKey& key : kKeys) std::printf("%s=%d\n", key.name, static_cast<int>(settings.*key.value));
        return;
    }
    bool changed = false;
    for (const std::string& word : words) {
        const std::size_t equals = word.find('=');
        const SettingKey* key = KeyNamed(word.substr(0, equals));
        if (!key)
            return refuse("no setting \"" + word.substr(0, equals) +
                          "\" (instance, speed, slaveaddrsize, offsetwidth, datawidth)");
        if (equals == std::string::npos) {
            std::printf("%d\n", static_cast<int>(settings.*key->value));
            continue;
        }
        if (!ParseValue(*key, word.substr(equals + 1), settings.*key->value)) {
            return refuse(std::string(key->name) + " must be " + key->values + ": " + word.substr(equals + 1));
        }
        changed = true;
    }
    if (changed && !SaveSettings(path.c_str(), settings)) context.Fail("cannot write " + path);
}

void InstallSettings(CLI::App& app, Context& context) {
    static std::vector<std::string> words;
    CLI::App* command = app.add_subcommand("settings", "Show or set the [i2c] keys of the program's settings file");
    command->add_option(
        "keys", words, "KEY to show one, KEY=VALUE to set it (instance, speed, slaveaddrsize, offsetwidth, datawidth)");
    context.OnRun(command, [&context] { RunSettings(context, words); });
}

}  // namespace

TANDREL_BOARD_COMMAND(70, InstallSettings);

}  // namespace board_tool
