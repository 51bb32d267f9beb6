// The "host" board: an i.MX7-shaped module whose controllers are this machine's I2C adapters.
#include <algorithm>
#include <array>
#include <filesystem>

#include "host_profile.h"
#include "sim/host_adapters.h"

namespace sim {
namespace {

// Instance N is always /dev/i2c-(N-1), whatever adapters come and go: the i.MX7 module's
// instances 1, 2, 3 and 9 open its controllers I2C1 to I2C4.
struct HostController {
    unsigned index;
    unsigned adapter;
};
// The adapter number plus one is the board's instance, so {3, 8} is /dev/i2c-8 and instance 9.
constexpr std::array<HostController, 4> kHostControllers{{{0, 0}, {1, 1}, {2, 2}, {3, 8}}};

}  // namespace

std::optional<Profile> HostProfile(std::string& error) {
    if (ListHostAdapters().empty()) {
        error = "board \"host\": this machine has no I2C adapters (/sys/class/i2c-adapter lists none)";
        return std::nullopt;
    }
    std::optional<Profile> profile = LoadProfile("imx7", error);
    if (!profile) return std::nullopt;
    profile->name = "host";
    profile->sourcePath = "<preset:host>";
    // Controllers of the loaded profile without a row in the table are dropped, so every one left
    // gets an adapter below.
    std::erase_if(profile->i2c, [](const I2cControllerConfig& controller) {
        return std::none_of(kHostControllers.begin(), kHostControllers.end(),
                            [&](const HostController& host) { return host.index == controller.index; });
    });
    std::uint64_t hash = profile->hash;
    for (I2cControllerConfig& controller : profile->i2c) {
        // What sits on a real bus is really there, so the preset's simulated devices and faults
        // go.
        controller.devices.clear();
        controller.faults.clear();
        for (const HostController& host : kHostControllers) {
            if (host.index == controller.index) controller.adapter = "/dev/i2c-" + std::to_string(host.adapter);
        }
        // Mixes the adapter paths into the loaded profile's hash, so the two profiles differ in
        // hash too. The ";" marks where one path ends; the product wraps at 64 bits.
        for (unsigned char c : controller.adapter + ";") hash = (hash ^ c) * 0x100000001b3ull;
    }
    profile->hash = hash;
    return profile;
}

void ResolveAdapterPaths(Profile& profile, const std::string& profilePath) {
    for (I2cControllerConfig& controller : profile.i2c) {
        const std::string& adapter = controller.adapter;
        if (adapter.rfind("./", 0) != 0 && adapter.rfind("../", 0) != 0) continue;
        std::error_code error;
        // The profile's own path may be relative, so it is made absolute first. "./bus" in
        // /etc/sim/board.conf becomes /etc/sim/bus.
        std::filesystem::path folder = std::filesystem::absolute(profilePath, error).parent_path();
        controller.adapter = (folder / adapter).lexically_normal().string();
    }
}

std::optional<unsigned> HostBoardInstance(unsigned adapterNumber) {
    for (const HostController& host : kHostControllers) {
        // The table read backwards: adapter 8 gives 9, adapter 4 gives nothing.
        if (host.adapter == adapterNumber) return host.adapter + 1;
    }
    return std::nullopt;
}

}  // namespace sim
