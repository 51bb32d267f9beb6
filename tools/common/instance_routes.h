// Which controller or adapter each I2C instance of the module reaches: the controller the I2C
// library's back-end chose for the instance's pins, found by its name among the board's
// controllers (with the host adapter it may be).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ce/types.h"
#include "sim/profile.h"

namespace tool_common {

inline constexpr int kFirstInstance = 1;
inline constexpr int kLastInstance = 9;  // the instance name holds one digit

// Whether a PinId names a pin: its connector type is neither 0 nor -1.
constexpr bool IsPin(DWORD pin) { return (pin >> 16) != 0 && (pin >> 16) != 0xFFFF; }

struct InstanceRoute {
    int instance = 0;
    std::string name;  // "I2C1"
    DWORD scl = 0;     // the library's IoScl and IoSda
    DWORD sda = 0;
    std::string pins;        // "zentaropin_196/zentaropin_194"
    std::string controller;  // the board's controller reached ("I2C4"), empty: none
    std::string adapter;     // the host adapter of that controller ("/dev/i2c-3"), empty: simulated
};

// "I2C" and the instance digit.
std::string InstanceName(int instance);
// The route of one instance; nothing when the I2C library makes no handle for it.
std::optional<InstanceRoute> RouteOf(int instance, const sim::Profile& profile);
// Every instance with pins, in order.
std::vector<InstanceRoute> AllRoutes(const sim::Profile& profile);
// "controller I2C4 (pins gpio_4/gpio_5)", "controller I2C1, adapter /dev/i2c-0 (pins ...)",
// "pins ..., no controller on this board".
std::string DescribeRoute(const InstanceRoute& route);

}  // namespace tool_common
