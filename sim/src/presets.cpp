// The built-in board profiles, as the TOML text a user would write for them.
#include "presets.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "sim/profile.h"

namespace sim {
namespace {

constexpr std::string_view kImx7 = R"toml(
module_type = "zentaro"
main_id = 0x410FC075
soc_query = 0x700000
libraries = ["coredll.dll", "i2csdk_imx7.dll", "i2c_imx7.dll"]

[[bus_drivers]]
controller = "I2C1"
dll = "i2c_imx7.dll"

[[i2c]]
name = "I2C1"
index = 0
[[i2c.devices]]
kind = "eeprom"
name = "module EEPROM (24C02)"
address = 0x50
size = 256
[[i2c.devices]]
kind = "lm75"
name = "board temperature"
address = 0x48
temperature = 25.0
[[i2c.devices]]
kind = "ds1307"
name = "real-time clock"
address = 0x68

[[i2c]]
name = "I2C2"
index = 1
[[i2c.devices]]
kind = "regfile"
name = "audio codec"
address = 0x1A

[[i2c]]
name = "I2C3"
index = 2

[[i2c]]
name = "I2C4"
index = 3
[[i2c.devices]]
kind = "eeprom"
name = "carrier board EEPROM (24C32)"
address = 0x57
size = 4096
)toml";

constexpr std::string_view kImx6Body = R"toml(
main_id = 0x412FC09A
soc_query = 0x630000
libraries = ["coredll.dll", "i2csdk.dll", "i2c.dll"]

[[bus_drivers]]
controller = "I2C1"
dll = "i2c.dll"

[[i2c]]
name = "I2C1"
index = 0
[[i2c.devices]]
kind = "eeprom"
name = "module EEPROM (24C02)"
address = 0x50
size = 256
[[i2c.devices]]
kind = "lm75"
name = "board temperature"
address = 0x48

[[i2c]]
name = "I2C2"
index = 1
[[i2c.devices]]
kind = "regfile"
name = "audio codec"
address = 0x1A
[[i2c.devices]]
kind = "ds1307"
name = "real-time clock"
address = 0x68

[[i2c]]
name = "I2C3"
index = 2
[[i2c.devices]]
kind = "eeprom"
name = "carrier board EEPROM (24C256)"
address = 0x51
size = 32768
)toml";

constexpr std::string_view kImx6 = R"toml(
[config_block]
product = 27
word_at_4 = 0
word_at_6 = 0
)toml";

constexpr std::string_view kImx6Ombrel = R"toml(
[config_block]
product = 27
word_at_4 = 1
word_at_6 = 0
)toml";

constexpr std::string_view kVybridBody = R"toml(
main_id = 0x410FC051
libraries = ["coredll.dll", "CSPDDK.DLL"]

[[i2c]]
name = "I2C1"
index = 0
register_base = 0x40066000
[[i2c.devices]]
kind = "eeprom"
name = "module EEPROM (24C02)"
address = 0x50
size = 256
[[i2c.devices]]
kind = "ds1307"
name = "real-time clock"
address = 0x68

[[i2c]]
name = "I2C2"
index = 1
register_base = 0x40067000
[[i2c.devices]]
kind = "lm75"
name = "board temperature"
address = 0x49

[[i2c]]
name = "I2C3"
index = 2
register_base = 0x400E6000
[[i2c.devices]]
kind = "regfile"
name = "port expander"
address = 0x20

[[i2c]]
name = "I2C4"
index = 3
register_base = 0x400E7000
)toml";

constexpr std::string_view kVybrid = "module_type = \"zentaro\"\nsoc_query = 0x610000\n";
constexpr std::string_view kVybrid500000 = "module_type = \"zentaro\"\nsoc_query = 0x500000\n";

// Tegra: the four register-level controllers and the power bus the resource manager reaches.
constexpr std::string_view kTegraBuses = R"toml(
libraries = ["coredll.dll", "libnvrm.dll"]

[[i2c]]
name = "I2C1"
index = 0
register_base = 0x7000C000
irq = 70
[[i2c.devices]]
kind = "eeprom"
name = "module EEPROM (24C02)"
address = 0x50
size = 256
[[i2c.devices]]
kind = "lm75"
name = "board temperature"
address = 0x4C

[[i2c]]
name = "I2C2"
index = 1
register_base = 0x7000C400
irq = 116
[[i2c.devices]]
kind = "ds1307"
name = "real-time clock"
address = 0x68

[[i2c]]
name = "I2C3"
index = 2
register_base = 0x7000C500
irq = 124
[[i2c.devices]]
kind = "regfile"
name = "camera sensor"
address = 0x2A

[[i2c]]
name = "I2C4"
index = 3
register_base = 0x7000C700
irq = 152
[[i2c.devices]]
kind = "eeprom"
name = "display EEPROM (24C04)"
address = 0x52
size = 512

[[i2c]]
name = "I2C9"
index = 4
[[i2c.devices]]
kind = "regfile"
name = "power management"
address = 0x34
)toml";

constexpr std::string_view kTegra2 = R"toml(
module_type = "zentaro"
main_id = 0x411FC090
)toml";

constexpr std::string_view kTegra3 = R"toml(
module_type = "zentaro"
main_id = 0x412FC099
)toml";

constexpr std::string_view kTegra3Ombrel = R"toml(
module_type = "ombrel"
main_id = 0x412FC099
)toml";

constexpr std::string_view kPxa = R"toml(
module_type = "zentaro"
main_id = 0x69056110
libraries = ["coredll.dll"]

[[i2c]]
name = "I2C1"
index = 0
[[i2c.devices]]
kind = "eeprom"
name = "module EEPROM (24C02)"
address = 0x50
size = 256

[[i2c]]
name = "I2C2"
index = 1
[[i2c.devices]]
kind = "regfile"
name = "power management"
address = 0x34
)toml";

struct PresetParts {
    std::string_view name;
    std::string_view head;       // plain keys only: they must come before the first table
    std::string_view body;
    std::string_view extra;      // more tables
    unsigned productNumber;      // board data: product record
    unsigned macLastByte;        // board data: the last byte of the MAC address
    bool ombrel;                 // board version record of an Ombrel module
};

constexpr std::array<PresetParts, 9> kPresets{{
    {"imx7", kImx7, "", "", 39, 0x01, false},
    {"imx6", "module_type = \"zentaro\"\n", kImx6Body, kImx6, 27, 0x02, false},
    {"imx6-ombrel", "module_type = \"ombrel\"\n", kImx6Body, kImx6Ombrel, 27, 0x03, true},
    {"vybrid", kVybrid, kVybridBody, "", 21, 0x04, false},
    {"vybrid-500000", kVybrid500000, kVybridBody, "", 32, 0x05, false},
    {"tegra2", kTegra2, kTegraBuses, "", 24, 0x06, false},
    {"tegra3", kTegra3, kTegraBuses, "", 23, 0x07, false},
    {"tegra3-ombrel", kTegra3Ombrel, kTegraBuses, "", 25, 0x08, true},
    {"pxa", kPxa, "", "", 10, 0x09, false},
}};

// Board data and board version record. The second half-word of the version record is the
// module family: 1 on Ombrel modules.
std::string RecordTables(const PresetParts& preset) {
    constexpr std::string_view kHex = "0123456789ABCDEF";
    std::string text = "\n[board_data]\nmac = \"02:54:44:00:00:";
    text += kHex[preset.macLastByte >> 4];
    text += kHex[preset.macLastByte & 0xF];
    text += "\"\nproduct_number = " + std::to_string(preset.productNumber);
    text += "\nmajor = 1\nminor = 1\nassembly = 0\n";
    text += "\n[board_version]\n";
    text += preset.ombrel ? "version_low = 2\nversion_family = 1\n" : "version_low = 1\nversion_family = 2\n";
    text += "bsp = [1, 2, 3]\nbootloader = [1, 4, 0]\n";
    return text;
}

}  // namespace

const std::vector<std::string>& PresetNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const auto& preset : kPresets) list.emplace_back(preset.name);
        return list;
    }();
    return names;
}

std::optional<std::string> PresetText(std::string_view name) {
    const auto* preset = std::find_if(kPresets.begin(), kPresets.end(),
                                      [&](const PresetParts& p) { return p.name == name; });
    if (preset == kPresets.end()) return std::nullopt;
    std::string text;
    text.append(preset->head).append(preset->body).append(preset->extra);
    return text + RecordTables(*preset);
}

}  // namespace sim
