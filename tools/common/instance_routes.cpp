#include "instance_routes.h"

#include "ce/text.h"
#include "gpio.h"
#include "i2c.h"

namespace tool_common {
namespace {

std::string PinName(DWORD pin) {
    WCHAR name[GpioPinNameUnits] = {};
    if (GpioFormPinName(pin, name, GpioPinNameUnits) == 0) return "?";
    return Utf16ToUtf8(name);
}

// The SoC GPIO (pad) number wired to a pin, or -1.
long PadOf(GpioHandle gpio, DWORD pin) {
    if (!IsPin(pin)) return -1;
    const PinId mapped = gpio ? GpioMapPin(gpio, pin) : (PinIdType(pin) == PinTypeGpio ? pin : InvalidPinId);
    return PinIdIsValid(mapped) && PinIdType(mapped) == PinTypeGpio ? static_cast<long>(PinIdNumber(mapped)) : -1;
}

bool Wires(const sim::I2cControllerConfig& controller, sim::I2cLine line, long pad) {
    for (const sim::I2cPadConfig& wire : controller.pads) {
        if (wire.signal == line && static_cast<long>(wire.gpio) == pad) return true;
    }
    return false;
}

}  // namespace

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
    I2cDeinit(handle);
    route.pins = PinName(route.scl) + "/" + PinName(route.sda);

    GpioHandle gpio = GpioInit(nullptr);
    const long sclPad = PadOf(gpio, route.scl);
    const long sdaPad = PadOf(gpio, route.sda);
    if (gpio) GpioDeinit(gpio);
    for (const sim::I2cControllerConfig& controller : profile.i2c) {
        if (Wires(controller, sim::I2cLine::Scl, sclPad) && Wires(controller, sim::I2cLine::Sda, sdaPad)) {
            route.controller = controller.name;
            route.adapter = controller.adapter;
            break;
        }
    }
    return route;
}

std::vector<InstanceRoute> AllRoutes(const sim::Profile& profile) {
    std::vector<InstanceRoute> routes;
    for (int instance = kFirstInstance; instance <= kLastInstance; ++instance) {
        if (auto route = RouteOf(instance, profile)) routes.push_back(std::move(*route));
    }
    return routes;
}

std::string DescribeRoute(const InstanceRoute& route) {
    if (route.controller.empty()) return "pins " + route.pins + ", wired to no controller";
    std::string text = "controller " + route.controller;
    if (!route.adapter.empty()) text += ", adapter " + route.adapter;
    return text + " (pins " + route.pins + ")";
}

}  // namespace tool_common
