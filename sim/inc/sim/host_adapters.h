// The I2C adapters of the machine this runs on (/dev/i2c-N, as the kernel lists them under
// /sys/class/i2c-adapter), for boards whose controllers are real buses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct HostAdapter {
    unsigned number = 0;  // N of /dev/i2c-N
    std::string name;     // the kernel's name of the adapter ("SMBus stub driver")
    std::string node;     // "/dev/i2c-N"
};

// A slave the kernel has a device for on an adapter; a driver bound to it owns the address.
struct HostAdapterClient {
    unsigned address = 0;
    bool tenBit = false;
    std::string driver;  // empty when no driver is bound
};

// The adapters in the order the kernel numbers them.
std::vector<HostAdapter> ListHostAdapters();
// The adapter /dev/i2c-`number`, when the kernel has it.
std::optional<HostAdapter> FindHostAdapter(unsigned number);
// The instance of the "host" board that opens /dev/i2c-`number`, when it has one (instance N
// is /dev/i2c-(N-1)).
std::optional<unsigned> HostBoardInstance(unsigned number);
// The kernel's devices on adapter `number`, by address.
std::vector<HostAdapterClient> HostAdapterClients(unsigned number);

// The device node a profile's adapter value names: an absolute path as it is, else the node of
// the adapter with that name (a name may hold '/'); nothing when no adapter has it. (The
// profile reader has made relative paths, "./x" and "../x", absolute.)
std::optional<std::string> HostAdapterNode(const std::string& adapter);
// Why a node could not be had: the whole line after the controller's name, the node's name
// escaped ("cannot open /dev/i2c-3: Permission denied (...)", "/dev/watchdog is no ...").
struct NodeOpenFailure {
    bool refused = false;  // not an i2c-dev node: it was not opened
    int errorNumber = 0;   // errno of the failed step
    std::string text;
};

// Opens an i2c-dev node for reading and writing, after making sure that it is one: a
// character device of i2c-dev's major number. Anything else is refused without being opened
// (opening a watchdog starts it); the check and the open see the same file. The adapter's
// number is the device's minor number. -1 with `failure` set when it cannot be had.
int OpenI2cDevNode(const std::string& node, unsigned& number, NodeOpenFailure& failure);

// What an adapter can carry (the kernel's I2C_FUNC_* bits), read from its node; nothing with
// `error` set (the line after the controller's name) when the node cannot be had.
std::optional<std::uint64_t> HostAdapterFunctions(const std::string& node, std::string& error);
// The same of a node opened already.
std::optional<std::uint64_t> HostAdapterFunctions(int fd, const std::string& node, std::string& error);
// The capabilities in words, one per bit as the kernel gives them: "i2c smbus-quick ...".
std::string HostAdapterFunctionText(std::uint64_t functions);

// The bus rate the device tree gives adapter `number`, when it does.
std::optional<std::uint32_t> HostAdapterBitRateHz(unsigned number);

// A controller's real bus in words, for tools: "the machine's adapter /dev/i2c-0 ("name"),
// 100000 Hz as its driver sets it" (or that the kernel does not tell the rate).
std::string DescribeHostBus(const std::string& adapter);

// Text from outside (kernel names, paths) as it may go into a message: control characters and
// bytes beyond ASCII become \xNN, a backslash \\.
std::string EscapeForMessage(std::string_view text);

}  // namespace sim
