// The I2C adapters of the machine this runs on (/dev/i2c-N, as the kernel lists them under
// /sys/class/i2c-adapter), for boards whose controllers are real buses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct HostAdapter {
    unsigned number = 0;   // N of /dev/i2c-N
    std::string name;      // the kernel's name of the adapter ("SMBus stub driver")
    std::string node;      // "/dev/i2c-N"
};

// The adapters in the order the kernel numbers them.
std::vector<HostAdapter> ListHostAdapters();

// The device node a profile's adapter value names: a path as it is, else the node of the
// adapter with that name; nothing when no adapter has it.
std::optional<std::string> HostAdapterNode(const std::string& adapter);

// What an adapter can carry (the kernel's I2C_FUNC_* bits), read from its node; nothing with
// `error` set (errno's text) when the node cannot be opened.
std::optional<std::uint64_t> HostAdapterFunctions(const std::string& node, std::string& error);
// The capabilities in words: "i2c smbus-quick smbus-byte ...".
std::string HostAdapterFunctionText(std::uint64_t functions);

}  // namespace sim
