#include "app_settings.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "ce/file_replace.h"
#include "ce/files.h"
#include "ini_dictionary.h"

namespace {

struct SettingKey {
    const char* key;
    LONG AppSettings::*field;
};

constexpr std::array<SettingKey, 5> kSettingKeys = {{
    {"i2c:instance", &AppSettings::instance},
    {"i2c:speed", &AppSettings::speed},
    {"i2c:slaveaddrsize", &AppSettings::slaveAddrSize},
    {"i2c:offsetwidth", &AppSettings::offsetWidth},
    {"i2c:datawidth", &AppSettings::dataWidth},
}};
constexpr const char* kSection = "i2c";

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// atoi of the platform (32-bit int): decimal, stops at the first non-digit, 0 for no number;
// out-of-range values saturate instead of being undefined.
LONG decimalValue(const std::string& text) {
    long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<LONG>(value);
}

std::optional<IniDictionary> parseFile(const char* settingsPath) {
    FilePtr file(CeOpenModuleFile(settingsPath, "r"));
    if (!file) return std::nullopt;
    return IniDictionary::Parse(file.get());
}

// The user is told, as a dialog that closes has no other way to say it: otherwise the choices
// would silently be those of the last save at the next start.
bool reportFailedSave(const char* settingsPath, const std::string& hostPath, int error) {
    const bool outside = hostPath.empty() && error != ENOMEM;
    std::fprintf(stderr, "tandrel: the settings cannot be saved to %s: %s\n",
                 hostPath.empty() ? settingsPath : hostPath.c_str(),
                 outside ? "not a file of the module's file system" : std::strerror(error));
    return false;
}

}  // namespace

AppSettings LoadSettings(const char* settingsPath) {
    AppSettings settings;
    try {
        std::optional<IniDictionary> dictionary = parseFile(settingsPath);
        if (!dictionary) return settings;
        for (const SettingKey& entry : kSettingKeys) {
            std::optional<std::string> value = dictionary->Get(entry.key);
            if (value) settings.*entry.field = decimalValue(*value);
        }
    } catch (const std::bad_alloc&) {
        return AppSettings{};  // no memory for the file's text: the defaults
    }
    return settings;
}

// The file is written anew beside the old one and put in its place: a kill or a full disk
// during the save leaves the old file whole, never an empty or cut one.
bool SaveSettings(const char* settingsPath, const AppSettings& settings) {
    std::string hostPath;
    try {
        IniDictionary dictionary = parseFile(settingsPath).value_or(IniDictionary());
        dictionary.Set(kSection, std::nullopt);
        for (const SettingKey& entry : kSettingKeys) dictionary.SetInteger(entry.key, settings.*entry.field);
        CeModuleFileReplacement file(settingsPath);
        hostPath = file.HostPath();
        if (!file.File()) return reportFailedSave(settingsPath, hostPath, file.Error());
        dictionary.Write(file.File());
        return file.Commit() || reportFailedSave(settingsPath, hostPath, file.Error());
    } catch (const std::bad_alloc&) { return reportFailedSave(settingsPath, hostPath, ENOMEM); }
}
