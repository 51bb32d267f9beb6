// The "host" board: an i.MX7-shaped module whose controllers are this machine's I2C adapters.
#include <algorithm>

#include "host_profile.h"
#include "sim/host_adapters.h"

namespace sim {

std::optional<Profile> HostProfile(std::string& error) {
    const std::vector<HostAdapter> adapters = ListHostAdapters();
    if (adapters.empty()) {
        error = "board \"host\": this machine has no I2C adapters (/sys/class/i2c-adapter lists none)";
        return std::nullopt;
    }
    std::optional<Profile> profile = LoadProfile("imx7", error);
    if (!profile) return std::nullopt;
    profile->name = "host";
    profile->sourcePath = "<preset:host>";
    // I2C1, I2C2, ... are the adapters in the kernel's order; controllers beyond them go.
    std::erase_if(profile->i2c, [&](const I2cControllerConfig& controller) { return controller.index >= adapters.size(); });
    std::uint64_t hash = profile->hash;
    for (I2cControllerConfig& controller : profile->i2c) {
        const HostAdapter& adapter = adapters[controller.index];
        controller.devices.clear();
        controller.faults.clear();
        controller.adapter = adapter.node;
        for (unsigned char c : adapter.node + "=" + adapter.name + ";") hash = (hash ^ c) * 0x100000001b3ull;
    }
    profile->hash = hash;
    return profile;
}

}  // namespace sim
