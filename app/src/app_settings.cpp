#include "app_settings.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <memory>
#include <new>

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

bool SaveSettings(const char* settingsPath, const AppSettings& settings) {
    try {
        IniDictionary dictionary = parseFile(settingsPath).value_or(IniDictionary());
        dictionary.Set(kSection, std::nullopt);
        for (const SettingKey& entry : kSettingKeys) dictionary.SetInteger(entry.key, settings.*entry.field);
        FilePtr file(CeOpenModuleFile(settingsPath, "w"));
        if (!file) return false;
        dictionary.Write(file.get());
        bool written = std::ferror(file.get()) == 0;
        return std::fclose(file.release()) == 0 && written;  // a failed flush is a failed save
    } catch (const std::bad_alloc&) {
        return false;  // the file is only opened for writing once everything is in memory
    }
}
