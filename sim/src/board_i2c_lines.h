// The board's I2C buses as the pad models of the GPIO blocks see them, and the pads a profile
// wires to each controller's lines.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sim/board.h"

#include "sim/component.h"
#include "sim/i2c_bus.h"
#include "sim/i2c_pad_lines.h"

namespace sim {

// The buses of the board's I2C controllers, by controller index. A contention becomes a notice
// of the board that names the pad (`padName` gives the reference manual's name of a GPIO's pad,
// or null).
class BoardI2cLines final : public I2cPadLines {
public:
    using PadName = std::function<const char*(std::uint32_t gpio)>;
    BoardI2cLines(Board& board, std::vector<I2cBus*> buses, PadName padName = {})
        : board_(board), buses_(std::move(buses)), padName_(std::move(padName)) {}
    void DrivePads(unsigned controllerIndex, I2cLine line, bool low) override {
        if (I2cBus* bus = BusOf(controllerIndex)) bus->DrivePad(line, low);
    }
    void ConnectController(unsigned controllerIndex, bool connected) override {
        if (I2cBus* bus = BusOf(controllerIndex)) bus->ConnectController(connected);
    }
    bool LineHigh(unsigned controllerIndex, I2cLine line) override {
        I2cBus* bus = BusOf(controllerIndex);
        return bus == nullptr || bus->LineHigh(line);
    }
    void ReportContention(unsigned controllerIndex, I2cLine line, std::uint32_t gpio) override {
        I2cBus* bus = BusOf(controllerIndex);
        const char* pad = padName_ ? padName_(gpio) : nullptr;
        board_.Notice((bus ? bus->config().name : std::string("I2C")) + (line == I2cLine::Scl ? " SCL" : " SDA") +
                      ": contention: GPIO " + std::to_string(gpio) + " (pad " + (pad ? pad : "?") +
                      ") drives the line high while it is held low");
    }

private:
    I2cBus* BusOf(unsigned controllerIndex) const {
        return controllerIndex < buses_.size() ? buses_[controllerIndex] : nullptr;
    }
    Board& board_;
    std::vector<I2cBus*> buses_;
    PadName padName_;
};

// The pads the profile wires to each I2C controller's lines.
inline std::vector<I2cPadWire> PadWiresOfProfile(const Profile& profile) {
    std::vector<I2cPadWire> wires;
    for (const I2cControllerConfig& controller : profile.i2c)
        for (const I2cPadConfig& pad : controller.pads)
            wires.push_back(I2cPadWire{controller.index, pad.signal, pad.gpio, pad.mode, pad.boot, pad.pin});
    return wires;
}

// The buses the I2C installer added, by controller index.
inline std::vector<I2cBus*> BoardBusesOf(BoardAssembly& assembly) {
    std::vector<I2cBus*> buses;
    for (const I2cControllerConfig& controller : assembly.profile().i2c) {
        if (buses.size() <= controller.index) buses.resize(controller.index + 1, nullptr);
        buses[controller.index] = dynamic_cast<I2cBus*>(assembly.Find(controller.name));
    }
    return buses;
}

}  // namespace sim
