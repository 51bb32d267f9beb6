// registry: what the libraries and drivers keep in the module's registry.
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "ce/registry.h"
#include "ce/text.h"
#include "command_registry.h"

namespace board_tool {
namespace {

constexpr const char* kRootName = "HKEY_LOCAL_MACHINE";
constexpr DWORD kNameUnits = 256;

// The sub-key path below HKEY_LOCAL_MACHINE: the root's name (or HKLM) and backslashes at
// the front are optional, slashes count as backslashes.
std::string SubKeyPath(std::string key) {
    for (char& c : key) c = c == '/' ? '\\' : c;
    // Only the key's characters are raised to upper case, so the prefixes passed in must be upper
    // case already; "hklm" then matches "HKLM".
    const auto startsWith = [&](std::string_view prefix) {
        if (key.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            if (std::toupper(static_cast<unsigned char>(key[i])) != prefix[i]) return false;
        }
        // The prefix must be a whole path component: "HKLM\Drivers" matches, while a key named
        // "HKLMTest" is left alone.
        return key.size() == prefix.size() || key[prefix.size()] == '\\';
    };
    for (const char* prefix : {kRootName, "HKLM"}) {
        if (startsWith(prefix)) {
            key.erase(0, std::string_view(prefix).size());
            break;
        }
    }
    const auto first = key.find_first_not_of('\\');
    // A key of nothing but backslashes becomes empty, which RunRegistry takes as the root itself.
    // "hklm/Drivers/BuiltIn/" has by now become "\Drivers\BuiltIn\"; this drops the front
    // backslash and the loop below the last one, leaving "Drivers\BuiltIn".
    key.erase(0, first == std::string::npos ? key.size() : first);
    while (!key.empty() && key.back() == '\\') key.pop_back();
    return key;
}

std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        // Quotes and backslashes get a backslash in front, so a quote inside the text cannot be
        // mistaken for the closing one: C:\a is shown as "C:\\a".
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string DescribeData(DWORD type, const std::vector<BYTE>& data) {
    char text[64];
    switch (type) {
        case REG_DWORD:
            if (data.size() == sizeof(DWORD)) {
                const DWORD value = data[0] | data[1] << 8 | data[2] << 16 | static_cast<DWORD>(data[3]) << 24;
                std::snprintf(text, sizeof text, "REG_DWORD 0x%08X (%u)", value, value);
                return text;
            }
            break;
        case REG_SZ: {
            std::u16string units(data.size() / sizeof(WCHAR), u'\0');
            for (std::size_t i = 0; i < units.size(); ++i)
                units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
            while (!units.empty() && units.back() == 0) units.pop_back();
            return "REG_SZ " + Quoted(Utf16ToUtf8(units));
        }
        default: break;
    }
    // Binary values, and values whose data does not fit their type, as bytes.
    std::string described = type == REG_BINARY ? "REG_BINARY"
        : type == REG_DWORD                    ? "REG_DWORD"
                                               : "type " + std::to_string(type);
    for (BYTE byte : data) {
        std::snprintf(text, sizeof text, " %02X", byte);
        described += text;
    }
    return described;
}

// Prints the values of an open key, then its sub-keys with theirs, one level deeper each.
bool PrintKey(HKEY key, int depth) {
    const std::string indent(2 * depth, ' ');
    for (DWORD index = 0;; ++index) {
        WCHAR name[kNameUnits];
        DWORD nameUnits = kNameUnits, type = 0, bytes = 0;
        LONG result = RegEnumValueW(key, index, name, &nameUnits, nullptr, &type, nullptr, &bytes);
        if (result == ERROR_NO_MORE_ITEMS) break;
        std::vector<BYTE> data(bytes);
        nameUnits = kNameUnits;
        if (result == ERROR_SUCCESS)
            result = RegEnumValueW(key, index, name, &nameUnits, nullptr, &type, data.data(), &bytes);
        if (result != ERROR_SUCCESS) return false;
        data.resize(bytes);
        const std::string valueName = nameUnits ? Utf16ToUtf8(std::u16string_view(name, nameUnits)) : "(default)";
        std::printf("%s%s = %s\n", indent.c_str(), valueName.c_str(), DescribeData(type, data).c_str());
    }
    for (DWORD index = 0;; ++index) {
        WCHAR name[kNameUnits];
        DWORD nameUnits = kNameUnits;
        const LONG result = RegEnumKeyExW(key, index, name, &nameUnits, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS) return true;
        if (result != ERROR_SUCCESS) return false;
        std::printf("%s%s\n", indent.c_str(), Utf16ToUtf8(std::u16string_view(name, nameUnits)).c_str());
        HKEY child = nullptr;
        if (RegOpenKeyExW(key, name, 0, KEY_READ, &child) != ERROR_SUCCESS) return false;
        const bool printed = PrintKey(child, depth + 1);
        RegCloseKey(child);
        if (!printed) return false;
    }
}

void RunRegistry(Context& context, const std::string& keyWord) {
    // StateDir has already set the exit code when it returns an empty path, so there is nothing to
    // add here.
    if (context.StateDir().empty()) return;
    const std::string path = SubKeyPath(keyWord);
    const std::string shown = path.empty() ? kRootName : std::string(kRootName) + "\\" + path;
    // An empty path lists the predefined root, which needs no opening; the comparison before
    // RegCloseKey relies on this value to leave it unclosed.
    HKEY key = HKEY_LOCAL_MACHINE;
    if (!path.empty()) {
        const LONG result = RegOpenKeyExW(HKEY_LOCAL_MACHINE, Utf8ToUtf16(path).c_str(), 0, KEY_READ, &key);
        // A missing key gets a plain message of its own; other failures show the error number.
        if (result == ERROR_FILE_NOT_FOUND) {
            context.Fail("no registry key " + shown);
            return;
        }
        if (result != ERROR_SUCCESS) {
            context.Fail("cannot open registry key " + shown + " (error " + std::to_string(result) + ")");
            return;
        }
    }
    std::printf("%s\n", shown.c_str());
    const bool printed = PrintKey(key, 1);
    if (key != HKEY_LOCAL_MACHINE) RegCloseKey(key);
    // What was printed before the failure stays on standard output; the message and exit code 1
    // mark the listing as incomplete.
    if (!printed) context.Fail("the registry could not be read to the end");
}

void InstallRegistryCommand(CLI::App& app, Context& context) {
    static std::string key;
    CLI::App* registry =
        app.add_subcommand("registry", "List the module's registry below a key (default: all of HKEY_LOCAL_MACHINE)");
    registry->add_option("key", key, "Key path such as SOFTWARE\\Velmora or Drivers\\BuiltIn");
    context.OnRun(registry, [&context] { RunRegistry(context, key); });
}

}  // namespace

TANDREL_BOARD_COMMAND(40, InstallRegistryCommand);

}  // namespace board_tool
