// Board profiles: what a module is made of. Read from TOML (built-in presets or a file).
// The fields below are the ones the platform relies on; the sim owns this header and may add.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

enum class ModuleType { Zentaro, Ombrel };
enum class PrivilegeMode { User, Kernel };

struct Profile {
    std::string name;              // preset name, or the file's name without extension
    std::string sourcePath;        // file the profile came from ("<preset:imx7>" for presets)
    ModuleType moduleType = ModuleType::Zentaro;
    std::uint32_t mainId = 0;      // processor main identification register
    std::optional<std::uint32_t> socQuery;  // answer of the SoC query, or none (query fails)
    PrivilegeMode privilege = PrivilegeMode::User;
    std::array<std::uint8_t, 8> macRecord{};      // board data item 0
    std::array<std::uint8_t, 8> productRecord{};  // board data item 8
    std::array<std::uint32_t, 5> boardVersion{};  // board version record (long form)
    std::vector<std::uint8_t> configBlock;        // i.MX6 configuration block at 0x10001000
    std::vector<std::string> libraries;           // outside libraries present ("coredll.dll", ...)
    std::string programPath = "\\Windows\\Tandrel.exe";
};

}  // namespace sim
