// Board profile helpers that need no TOML.
#include <algorithm>
#include <cctype>

#include "sim/profile.h"

namespace sim {

// Small look-ups on a board profile: how many bus addresses a device answers, which controller has
// a name, and the texts of the enumerations. The profile reader relies on the address count for
// its range and overlap checks, and on the name search to tie a bus driver to its controller.
unsigned I2cDeviceConfig::AddressSpan() const {
    // One word-address byte reaches 256 bytes; the block bits of the device address reach the rest.
    if (kind == I2cDeviceKind::Eeprom && eeprom.addressBytes == 1 && eeprom.sizeBytes > 256) {
        // 512 bytes give 2 addresses, 2048 bytes give 8.
        return eeprom.sizeBytes / 256;
    }
    return 1;
}

EepromConfig EepromOfSize(std::uint32_t sizeBytes) {
    EepromConfig part;
    part.sizeBytes = sizeBytes;
    part.addressBytes = sizeBytes <= 2048 ? 1 : 2;
    part.pageBytes = sizeBytes <= 256 ? 8
        : sizeBytes <= 2048           ? 16
        : sizeBytes <= 8192           ? 32
        : sizeBytes <= 32768          ? 64
                                      : 128;
    return part;
}

const I2cControllerConfig* Profile::FindController(const std::string& controllerName) const {
    const auto same = [&](const I2cControllerConfig& controller) {
        return std::equal(controller.name.begin(), controller.name.end(), controllerName.begin(), controllerName.end(),
                          [](char a, char b) {
                              return std::tolower(static_cast<unsigned char>(a)) ==
                                  std::tolower(static_cast<unsigned char>(b));
                          });
    };
    const auto found = std::find_if(i2c.begin(), i2c.end(), same);
    return found == i2c.end() ? nullptr : &*found;
}

bool SelectsProfileFile(std::string_view selection) { return selection.find_first_of("/.") != std::string_view::npos; }

std::string BoardNameOfProfile(const std::string& path, std::string& error) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos && dot != 0) name.resize(dot);
    if (name.empty() || name == "." || name == "..") {
        error = path + ": the file name gives no board name (\"" + name + "\"); name the profile like my-board.toml";
        return {};
    }
    return name;
}

const char* ToString(ModuleType type) { return type == ModuleType::Ombrel ? "ombrel" : "zentaro"; }
const char* ToString(PrivilegeMode mode) { return mode == PrivilegeMode::Kernel ? "kernel" : "user"; }

const char* ToString(I2cDeviceKind kind) {
    switch (kind) {
        case I2cDeviceKind::Eeprom: return "eeprom";
        case I2cDeviceKind::Lm75: return "lm75";
        case I2cDeviceKind::Ds1307: return "ds1307";
        case I2cDeviceKind::RegisterFile: return "regfile";
    }
    return "?";
}

const char* ToString(I2cFaultKind kind) {
    switch (kind) {
        case I2cFaultKind::HoldSdaUntilClocks: return "hold-sda-until-clocks";
        case I2cFaultKind::NackAfterBytes: return "nack-after-bytes";
        case I2cFaultKind::ArbitrationLoss: return "arbitration-loss";
        case I2cFaultKind::LineStuckLow: return "line-stuck-low";
    }
    return "?";
}

const char* ToString(TegraSoc soc) { return soc == TegraSoc::Tegra3 ? "tegra3" : "tegra2"; }

}  // namespace sim
