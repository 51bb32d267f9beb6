// The built-in board profiles.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sim {

// The TOML text of a preset, or nothing for an unknown name.
std::optional<std::string> PresetText(std::string_view name);

}  // namespace sim
