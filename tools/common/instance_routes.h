// Which controller or adapter each I2C instance of the module reaches: the instance's pins as
// the I2C library gives them, translated to SoC pads by the GPIO library, found among the pads
// the board wires to its controllers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ce/types.h"
#include "sim/profile.h"

namespace tool_common {

inline constexpr int kFirstInstance = 1;
inline constexpr int kLastInstance = 9;  // the instance name holds one digit

struct InstanceRoute {
    int instance = 0;
    std::string name;        // "I2C1"
    DWORD scl = 0xFFFFFFFF;  // the library's IoScl and IoSda
    DWORD sda = 0xFFFFFFFF;
    std::string pins;        // "SODIMM 196/194", "GPIO 4/5"
    std::string controller;  // the board's controller the pins reach ("I2C4"), empty: none
    std::string adapter;     // the host adapter of that controller ("/dev/i2c-3"), empty: simulated
};

// Whether a PinId names a pin: its connector type is neither 0 nor -1.
constexpr bool IsPin(DWORD pin) { return (pin >> 16) != 0 && (pin >> 16) != 0xFFFF; }

// "I2C" and the instance digit.
std::string InstanceName(int instance);
// The route of one instance; nothing when the I2C library makes no handle for it.
std::optional<InstanceRoute> RouteOf(int instance, const sim::Profile& profile);
// Every instance the library makes a handle for, in order.
std::vector<InstanceRoute> AllRoutes(const sim::Profile& profile);
// "controller I2C4 (GPIO 4/5)", "adapter /dev/i2c-0 (controller I2C1, ...)", "pins ..., no controller".
std::string DescribeRoute(const InstanceRoute& route);

}  // namespace tool_common
