// The "host" board, made from the machine's adapters when it is chosen.
#pragma once

#include <optional>
#include <string>

#include "sim/profile.h"

namespace sim {

// Nothing, with a one-line message, when the machine has no I2C adapter.
std::optional<Profile> HostProfile(std::string& error);

// An adapter path of a profile file that starts with "./" or "../" is relative to the file's
// folder, not to wherever the program runs: made absolute here. Anything else is a path
// already, or an adapter's name.
void ResolveAdapterPaths(Profile& profile, const std::string& profilePath);

}  // namespace sim
