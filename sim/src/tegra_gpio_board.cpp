// The Tegra GPIO controller and pin multiplexer join the board: register devices at the SoC's
// addresses over one block of the hardware state, and the pads wired to the I2C buses.
#include <memory>
#include <string>
#include <vector>

#include "sim/board.h"
#include "sim/i2c_bus.h"
#include "sim/tegra_gpio_layout.h"
#include "board_i2c_lines.h"

namespace sim {
namespace {

// Puts the GPIO controller and the pin multiplexer on the board as two register windows over one
// TegraGpio object. Each window forwards its word accesses to a TegraGpioModel that is built for
// the call over the shared state block, so a pinmux write and a GPIO write act on the same pads
// and I2C lines. InstallTegraGpio picks the layout, checks the profile's pads against it, and only
// then reserves the state and attaches both windows.
class TegraGpio;

class TegraGpioDevice final : public WordRegisterDevice {
public:
    explicit TegraGpioDevice(TegraGpio& gpio) : gpio_(gpio) {}

protected:
    // Defined after TegraGpio, because the body needs the complete class.
    std::uint32_t ReadWord(std::uint64_t wordOffset) override;
    void WriteWord(std::uint64_t wordOffset, std::uint32_t value, std::uint32_t byteMask) override;

private:
    TegraGpio& gpio_;
};

class TegraPinmuxDevice final : public WordRegisterDevice {
public:
    explicit TegraPinmuxDevice(TegraGpio& gpio) : gpio_(gpio) {}

protected:
    std::uint32_t ReadWord(std::uint64_t wordOffset) override;
    void WriteWord(std::uint64_t wordOffset, std::uint32_t value, std::uint32_t byteMask) override;

private:
    TegraGpio& gpio_;
};


class TegraGpio final : public TegraGpioBlock {
public:
    TegraGpio(Board& board, const HardwareState& state, StateRef<TegraGpioState> ref, const TegraSocLayout& layout,
              std::vector<I2cPadWire> wires, std::vector<I2cBus*> buses)
        : board_(board), state_(state), ref_(ref), layout_(layout), wires_(std::move(wires)), lines_(board, std::move(buses)),
          gpio(*this), pinmux(*this) {}

    // Cheap to build per call: what a register write changes lives in the state block and the I2C
    // lines, not in the model.
    TegraGpioModel Model() const { return TegraGpioModel(layout_, wires_, state_.At(ref_), &lines_); }

    void PowerOn() override { Model().PowerOn(); }
    bool PadLevel(std::uint32_t gpio) override {
        // Held across the whole evaluation, so the pad registers and the line level belong to the
        // same moment. The two I2C queries below take no lock themselves.
        Board::Lock lock(board_);
        return Model().PadLevel(gpio);
    }
    bool ControllerReachesBus(unsigned controllerIndex) const override { return Model().ControllerReachesBus(controllerIndex); }
    bool GpioPullsLineLow(unsigned controllerIndex, I2cLine line) const override {
        return Model().GpioPullsLineLow(controllerIndex, line);
    }
    std::uint32_t PinmuxWrites() override {
        Board::Lock lock(board_);
        return Model().PinmuxWrites();
    }

private:
    Board& board_;
    const HardwareState& state_;
    StateRef<TegraGpioState> ref_;
    // Refers to one of the constant layouts that TegraLayoutOf returns, which last for the whole
    // program.
    const TegraSocLayout& layout_;
    std::vector<I2cPadWire> wires_;
    // Mutable because Model is const yet hands out this object's address for updating the lines.
    mutable BoardI2cLines lines_;

public:
    TegraGpioDevice gpio;
    TegraPinmuxDevice pinmux;
};

std::uint32_t TegraGpioDevice::ReadWord(std::uint64_t wordOffset) {
    return gpio_.Model().ReadGpio(static_cast<std::uint32_t>(wordOffset));
}
void TegraGpioDevice::WriteWord(std::uint64_t wordOffset, std::uint32_t value, std::uint32_t byteMask) {
    gpio_.Model().WriteGpio(static_cast<std::uint32_t>(wordOffset), value, byteMask);
}
std::uint32_t TegraPinmuxDevice::ReadWord(std::uint64_t wordOffset) {
    return gpio_.Model().ReadPinmux(static_cast<std::uint32_t>(wordOffset));
}
void TegraPinmuxDevice::WriteWord(std::uint64_t wordOffset, std::uint32_t value, std::uint32_t byteMask) {
    gpio_.Model().WritePinmux(static_cast<std::uint32_t>(wordOffset), value, byteMask);
}

// A pad the SoC does not have, or a function its multiplexer cannot select, fails the board.
bool PadsExist(BoardAssembly& assembly, const TegraSocLayout& layout) {
    for (const I2cControllerConfig& controller : assembly.profile().i2c) {
        for (const I2cPadConfig& pad : controller.pads) {
            // The size test must come first, as it guards the indexing. 0xFFFF marks a GPIO
            // without a pad, and a mode wider than the function mask would spill into neighbouring
            // bits when PowerOn shifts it into place.
            if (pad.gpio < layout.pads.size() && layout.pads[pad.gpio].muxWord != 0xFFFF && pad.mode <= kTegra3FunctionMask)
                continue;
            assembly.Fail(assembly.profile().sourcePath + ":" + std::to_string(pad.line) + ": [[i2c.pads]] of " +
                          controller.name + ": the " + layout.name + " has no function " + std::to_string(pad.mode) +
                          " on the pad of GPIO " + std::to_string(pad.gpio));
            // Stops at the first bad pad, so one run reports one error.
            return false;
        }
    }
    return true;
}

void InstallTegraGpio(BoardAssembly& assembly) {
    const TegraSocLayout* layout = TegraLayoutOf(assembly.profile());
    // A profile that is no Tegra simply gets no GPIO block, whereas a bad pad has already failed
    // the board.
    if (layout == nullptr || !PadsExist(assembly, *layout)) return;
    auto gpio = std::make_unique<TegraGpio>(assembly.board(), assembly.state(),
                                            assembly.Reserve<TegraGpioState>("Tegra GPIO controller and pin multiplexer"),
                                            *layout, PadWiresOfProfile(assembly.profile()), BoardBusesOf(assembly));
    // Both windows are members of the object, so their addresses hold when Add takes over the
    // pointer. They must be attached before that move empties it.
    assembly.Attach("GPIO controller", kTegraGpioBase, kTegraGpioSize, gpio->gpio);
    assembly.Attach("pin multiplexer", layout->pinmuxBase, kTegraPinmuxSize, gpio->pinmux);
    assembly.Add(kTegraGpioComponent, std::move(gpio));
}

}  // namespace

SIM_COMPONENT_INSTALLER(kInstallOrderGpio, InstallTegraGpio);

}  // namespace sim
