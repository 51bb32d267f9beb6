// The "host" board, made from the machine's adapters when it is chosen.
#pragma once

#include <optional>
#include <string>

#include "sim/profile.h"

namespace sim {

// Nothing, with a one-line message, when the machine has no I2C adapter.
std::optional<Profile> HostProfile(std::string& error);

}  // namespace sim
