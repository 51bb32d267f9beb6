/*
 * Asks the I2C library for an instance's pins and controller number, then looks that controller up
 * by name in the board profile. AllRoutes runs RouteOf over the instance range and keeps the
 * results with real pins; DescribeRoute words one result for output. The library handle lives only
 * inside RouteOf, so a route holds nothing that needs releasing.
 */
#include "instance_routes.h"

#include "ce/text.h"
#include "gpio.h"
#include "i2c.h"
#include "i2c_controller.h"

namespace tool_common {
namespace {

std::string PinName(DWORD pin) {
    WCHAR name[GpioPinNameUnits] = {};
    if (GpioFormPinName(pin, name, GpioPinNameUnits) == 0) return "?";
    return Utf16ToUtf8(name);
}

}  // namespace

// Adds the number to '0', so only 0 to 9 give a digit; 10 would give "I2C:".
std::string InstanceName(int instance) { return "I2C" + std::string(1, static_cast<char>('0' + instance)); }

std::optional<InstanceRoute> RouteOf(int instance, const sim::Profile& profile) {
    const std::string name = InstanceName(instance);
    I2cHandle handle = I2cInit(Utf8ToUtf16(name).c_str());
    if (!handle) return std::nullopt;
    InstanceRoute route;
    route.instance = instance;
    route.name = name;
    I2cGetParam(handle, I2cParamIoScl, &route.scl);
    I2cGetParam(handle, I2cParamIoSda, &route.sda);
    const DWORD controller = I2cControllerNumber(handle);
    I2cDeinit(handle);
    route.pins = PinName(route.scl) + "/" + PinName(route.sda);
    // The board names its controllers as the SoC numbers them.
    if (const sim::I2cControllerConfig* config =
            controller ? profile.FindController("I2C" + std::to_string(controller)) : nullptr) {
        // Reached only for a nonzero controller number that the profile lists; otherwise both
        // strings stay empty, which DescribeRoute words as no controller.
        route.controller = config->name;
        route.adapter = config->adapter;
    }
    return route;
}

std::vector<InstanceRoute> AllRoutes(const sim::Profile& profile) {
    std::vector<InstanceRoute> routes;
    for (int instance = kFirstInstance; instance <= kLastInstance; ++instance) {
        auto route = RouteOf(instance, profile);
        if (route && IsPin(route->scl) && IsPin(route->sda)) routes.push_back(std::move(*route));
    }
    return routes;
}

std::string DescribeRoute(const InstanceRoute& route) {
    if (route.controller.empty()) return "pins " + route.pins + ", no controller on this board";
    std::string text = "controller " + route.controller;
    if (!route.adapter.empty()) text += ", adapter " + route.adapter;
    return text + " (pins " + route.pins + ")";
}

}  // namespace tool_common
