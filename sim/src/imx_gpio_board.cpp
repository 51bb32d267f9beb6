// The i.MX GPIO banks and pad multiplexers join the board: register devices at the SoC's
// addresses over one block of the hardware state.
#include <memory>
#include <vector>

#include "board_i2c_lines.h"
#include "sim/board.h"
#include "sim/i2c_bus.h"
#include "sim/imx_gpio_layout.h"

namespace sim {
namespace {

// Maps bus accesses and board queries onto one pad model. The installer looks up the profile's SoC
// layout, reserves the state, and attaches one device for the GPIO banks and one for each
// multiplexer window. Each device turns a word offset into a model call, and the component answers
// level, trigger and line-ownership queries through the same model. Register contents live in the
// reserved hardware state, so a write through one device is seen by the next query.
class ImxGpio;

class ImxBankDevice final : public WordRegisterDevice {
public:
    explicit ImxBankDevice(ImxGpio& gpio) : gpio_(gpio) {}

protected:
    std::uint32_t ReadWord(std::uint64_t wordOffset) override;
    void WriteWord(std::uint64_t wordOffset, std::uint32_t value, std::uint32_t byteMask) override;

private:
    ImxGpio& gpio_;
};

class ImxIomuxDevice final : public WordRegisterDevice {
public:
    ImxIomuxDevice(ImxGpio& gpio, ImxIomuxWindow window) : gpio_(gpio), window_(window) {}

protected:
    std::uint32_t ReadWord(std::uint64_t wordOffset) override;
    void WriteWord(std::uint64_t wordOffset, std::uint32_t value, std::uint32_t byteMask) override;

private:
    ImxGpio& gpio_;
    ImxIomuxWindow window_;
};

class ImxGpio final : public ImxGpioBlock {
public:
    // The devices keep a reference to this object, so it must stay at one address once built. The
    // lambda's capture refers to the layout object itself, not to the parameter, so it stays valid
    // after the constructor returns.
    ImxGpio(Board& board, const HardwareState& state, StateRef<ImxGpioState> ref, const ImxSocLayout& layout,
            std::vector<I2cPadWire> wires, std::vector<I2cBus*> buses)
        : board_(board), state_(state), ref_(ref), layout_(layout), wires_(std::move(wires)), lines_(board, std::move(buses), [&layout](std::uint32_t gpio) { return layout.PadNameOf(gpio); }),
          banks(*this), mainMux(*this, kImxMainWindow), lowPowerMux(*this, kImxLowPowerWindow) {}

    // Builds a new model for each call over the same state, so nothing may be cached in the model
    // between calls.
    ImxPadModel Model() const { return ImxPadModel(layout_, wires_, state_.At(ref_), &lines_); }
    const ImxSocLayout& layout() const { return layout_; }

    void PowerOn() override { Model().PowerOn(); }
    // Returns false for a GPIO or trigger code out of range. Detection runs at once, so a level
    // trigger whose level is already present is latched in this call.
    bool SetInterruptTrigger(std::uint32_t gpio, std::uint32_t triggerCode) override {
        Board::Lock lock(board_);
        return Model().SetInterruptTrigger(gpio, triggerCode);
    }
    bool PadLevel(std::uint32_t gpio) override {
        Board::Lock lock(board_);
        return Model().PadLevel(gpio);
    }
    bool ControllerOwnsLine(unsigned controllerIndex, I2cLine line) const override {
        return Model().ControllerOwnsLine(controllerIndex, line);
    }
    bool GpioPullsLineLow(unsigned controllerIndex, I2cLine line) const override {
        return Model().GpioPullsLineLow(controllerIndex, line);
    }

private:
    Board& board_;
    const HardwareState& state_;
    StateRef<ImxGpioState> ref_;
    const ImxSocLayout& layout_;
    std::vector<I2cPadWire> wires_;
    // Mutable because the const Model() hands out a pointer through which line changes are made.
    mutable BoardI2cLines lines_;

public:
    ImxBankDevice banks;
    ImxIomuxDevice mainMux;
    ImxIomuxDevice lowPowerMux;
};

std::uint32_t ImxBankDevice::ReadWord(std::uint64_t wordOffset) {
    const std::uint64_t spacing = gpio_.layout().bankSpacing;
    // The quotient is the bank, counted from 0, and the remainder its register: with a spacing of
    // 0x4000, offset 0x8004 is register 4 of bank 2. Reading the interrupt status first samples
    // the pads, so a read can change state.
    return gpio_.Model().ReadBank(static_cast<unsigned>(wordOffset / spacing), static_cast<std::uint32_t>(wordOffset % spacing));
}
void ImxBankDevice::WriteWord(std::uint64_t wordOffset, std::uint32_t value, std::uint32_t byteMask) {
    const std::uint64_t spacing = gpio_.layout().bankSpacing;
    gpio_.Model().WriteBank(static_cast<unsigned>(wordOffset / spacing), static_cast<std::uint32_t>(wordOffset % spacing),
                            value, byteMask);
}

std::uint32_t ImxIomuxDevice::ReadWord(std::uint64_t wordOffset) {
    return gpio_.Model().ReadIomux(window_, static_cast<std::uint32_t>(wordOffset));
}
void ImxIomuxDevice::WriteWord(std::uint64_t wordOffset, std::uint32_t value, std::uint32_t byteMask) {
    // Offsets that hold no known register are ignored by the model.
    gpio_.Model().WriteIomux(window_, static_cast<std::uint32_t>(wordOffset), value, byteMask);
}

void InstallImxGpio(BoardAssembly& assembly) {
    const ImxSocLayout* layout = ImxLayoutOf(assembly.profile());
    // A SoC without a layout gets no component and reserves no state.
    if (layout == nullptr) return;
    auto gpio = std::make_unique<ImxGpio>(assembly.board(), assembly.state(),
                                          assembly.Reserve<ImxGpioState>("i.MX GPIO banks and pad multiplexer"), *layout,
                                          PadWiresOfProfile(assembly.profile()), BoardBusesOf(assembly));
    assembly.Attach("GPIO banks", layout->gpioBase, kImxGpioBanks * layout->bankSpacing, gpio->banks);
    assembly.Attach("IOMUXC", layout->iomuxBase, kImxIomuxcSize, gpio->mainMux);
    // A base of 0 means the SoC has no low-power window.
    if (layout->lowPowerIomuxBase != 0)
        assembly.Attach("IOMUXC low-power", layout->lowPowerIomuxBase, kImxIomuxcSize, gpio->lowPowerMux);
    // Comes last because it empties the pointer; the object itself does not move, so the attached
    // devices stay valid.
    assembly.Add(kImxGpioComponent, std::move(gpio));
}

}  // namespace

SIM_COMPONENT_INSTALLER(kInstallOrderGpio, InstallImxGpio);

}  // namespace sim
