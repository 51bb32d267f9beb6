// The Vybrid GPIO ports and IOMUXC join the board: register devices at the SoC's addresses
// over one block of the hardware state, and the pads wired to the I2C buses.
#include <memory>
#include <string>
#include <vector>

#include "board_i2c_lines.h"
#include "sim/board.h"
#include "sim/vybrid_gpio_layout.h"

namespace sim {
namespace {

// Turns bus accesses to the GPIO port and IOMUXC address ranges into calls on one pad model. The
// two register devices hold no state of their own: they pass the access to the shared block, which
// builds a VybridPadModel over the registers in the hardware state and the lines of the I2C buses.
// A write to either range can therefore change what a read of the other returns. The installer
// acts only on Vybrid profiles whose I2C pads exist.
class VybridGpio;

class VybridPortDevice final : public WordRegisterDevice {
public:
    explicit VybridPortDevice(VybridGpio& gpio) : gpio_(gpio) {}

protected:
    std::uint32_t ReadWord(std::uint64_t wordOffset) override;
    void WriteWord(std::uint64_t wordOffset, std::uint32_t value, std::uint32_t byteMask) override;

private:
    VybridGpio& gpio_;
};

class VybridIomuxDevice final : public WordRegisterDevice {
public:
    explicit VybridIomuxDevice(VybridGpio& gpio) : gpio_(gpio) {}

protected:
    std::uint32_t ReadWord(std::uint64_t wordOffset) override;
    void WriteWord(std::uint64_t wordOffset, std::uint32_t value, std::uint32_t byteMask) override;

private:
    VybridGpio& gpio_;
};

class VybridGpio final : public VybridGpioBlock {
public:
    VybridGpio(Board& board, const HardwareState& state, StateRef<VybridGpioState> ref, std::vector<I2cPadWire> wires,
               std::vector<I2cBus*> buses)
        : board_(board), state_(state), ref_(ref), wires_(std::move(wires)), lines_(board, std::move(buses)), ports(*this),
          iomux(*this) {}

    // The registers are looked up through ref_ on every call, so no pointer into the hardware
    // state is kept between accesses. The method is const although the model can change registers
    // and lines, which is why lines_ is mutable.
    VybridPadModel Model() const { return VybridPadModel(wires_, state_.At(ref_), &lines_); }

    void PowerOn() override { Model().PowerOn(); }
    // The lock is held for the whole evaluation, which may combine pad registers with the level of
    // a bus line.
    bool PadLevel(std::uint32_t gpio) override {
        Board::Lock lock(board_);
        return Model().PadLevel(gpio);
    }
    bool ControllerReachesBus(unsigned controllerIndex) const override { return Model().ControllerReachesBus(controllerIndex); }
    bool GpioPullsLineLow(unsigned controllerIndex, I2cLine line) const override {
        return Model().GpioPullsLineLow(controllerIndex, line);
    }

private:
    Board& board_;
    const HardwareState& state_;
    StateRef<VybridGpioState> ref_;
    std::vector<I2cPadWire> wires_;
    mutable BoardI2cLines lines_;

public:
    // These stay public for the installer to attach, and live inside the block so that their
    // reference back to it holds as long as they do.
    VybridPortDevice ports;
    VybridIomuxDevice iomux;
};

std::uint32_t VybridPortDevice::ReadWord(std::uint64_t wordOffset) {
    // The quotient is the port and the remainder the register within it: two spacings plus 4 means
    // port 2, register offset 4.
    return gpio_.Model().ReadPort(static_cast<unsigned>(wordOffset / kVybridPortSpacing),
                                  static_cast<std::uint32_t>(wordOffset % kVybridPortSpacing));
}
void VybridPortDevice::WriteWord(std::uint64_t wordOffset, std::uint32_t value, std::uint32_t byteMask) {
    gpio_.Model().WritePort(static_cast<unsigned>(wordOffset / kVybridPortSpacing),
                            static_cast<std::uint32_t>(wordOffset % kVybridPortSpacing), value, byteMask);
}
std::uint32_t VybridIomuxDevice::ReadWord(std::uint64_t wordOffset) {
    return gpio_.Model().ReadIomux(static_cast<std::uint32_t>(wordOffset));
}
void VybridIomuxDevice::WriteWord(std::uint64_t wordOffset, std::uint32_t value, std::uint32_t byteMask) {
    gpio_.Model().WriteIomux(static_cast<std::uint32_t>(wordOffset), value, byteMask);
}

// A pad the SoC does not have, or a mode beyond its multiplexer's, fails the board.
bool PadsExist(BoardAssembly& assembly) {
    for (const I2cControllerConfig& controller : assembly.profile().i2c) {
        for (const I2cPadConfig& pad : controller.pads) {
            // Shifting the mask down gives the largest mode the field can hold; a 3-bit field
            // would allow 0 to 7.
            if (pad.gpio < kVybridGpioPads && pad.mode <= (kVybridPadMuxMask >> kVybridPadMuxShift)) continue;
            assembly.Fail(assembly.profile().sourcePath + ":" + std::to_string(pad.line) + ": [[i2c.pads]] of " +
                          controller.name + ": the Vybrid has no mode " + std::to_string(pad.mode) + " on pad " +
                          std::to_string(pad.gpio));
            return false;
        }
    }
    return true;
}

void InstallVybridGpio(BoardAssembly& assembly) {
    // The profile test comes first, so the pads of another SoC are not judged by Vybrid limits.
    if (!IsVybridProfile(assembly.profile()) || !PadsExist(assembly)) return;
    auto gpio = std::make_unique<VybridGpio>(assembly.board(), assembly.state(),
                                             assembly.Reserve<VybridGpioState>("Vybrid GPIO ports and IOMUXC"),
                                             PadWiresOfProfile(assembly.profile()), BoardBusesOf(assembly));
    // Both devices are attached before the move below, which leaves gpio null.
    assembly.Attach("GPIO ports", kVybridGpioBase, kVybridGpioSize, gpio->ports);
    assembly.Attach("IOMUXC", kVybridIomuxcBase, kVybridIomuxcSize, gpio->iomux);
    assembly.Add(kVybridGpioComponent, std::move(gpio));
}

}  // namespace

SIM_COMPONENT_INSTALLER(kInstallOrderGpio, InstallVybridGpio);

}  // namespace sim
