// Each family's GPIO block joins the board through the one glue: its windows at the SoC's
// addresses, and what only its interface asks of the pad model.
#include <memory>
#include <string>

#include "gpio_block_glue.h"
#include "sim/imx_gpio_layout.h"
#include "sim/tegra_gpio_layout.h"
#include "sim/vybrid_gpio_layout.h"

namespace sim {
namespace {

std::uint32_t Word(std::uint64_t wordOffset) { return static_cast<std::uint32_t>(wordOffset); }

class ImxGpio final : public GpioBlockGlue<ImxGpioBlock, ImxPadModel, ImxGpioState> {
public:
    using GpioBlockGlue::GpioBlockGlue;
    bool SetInterruptTrigger(std::uint32_t gpio, std::uint32_t triggerCode) override {
        return Locked([=](ImxPadModel model) { return model.SetInterruptTrigger(gpio, triggerCode); });
    }
    bool ControllerOwnsLine(unsigned controllerIndex, I2cLine line) const override {
        return Model().ControllerOwnsLine(controllerIndex, line);
    }
};

class VybridGpio final : public GpioBlockGlue<VybridGpioBlock, VybridPadModel, VybridGpioState> {
public:
    using GpioBlockGlue::GpioBlockGlue;
    bool ControllerReachesBus(unsigned controllerIndex) const override {
        return Model().ControllerReachesBus(controllerIndex);
    }
};

class TegraGpio final : public GpioBlockGlue<TegraGpioBlock, TegraGpioModel, TegraGpioState> {
public:
    using GpioBlockGlue::GpioBlockGlue;
    bool ControllerReachesBus(unsigned controllerIndex) const override {
        return Model().ControllerReachesBus(controllerIndex);
    }
    std::uint32_t PinmuxWrites() override {
        return Locked([](TegraGpioModel model) { return model.PinmuxWrites(); });
    }
};

void AttachImxIomux(BoardAssembly& assembly, ImxGpio& gpio, std::string_view name, std::uint64_t base,
                    ImxIomuxWindow window) {
    gpio.AttachWindow(
        assembly, name, base, kImxIomuxcSize,
        [window](ImxPadModel model, std::uint64_t wordOffset) { return model.ReadIomux(window, Word(wordOffset)); },
        [window](ImxPadModel model, std::uint64_t wordOffset, std::uint32_t value, std::uint32_t byteMask) {
            model.WriteIomux(window, Word(wordOffset), value, byteMask);
        });
}

void InstallImxGpio(BoardAssembly& assembly) {
    const ImxSocLayout* layout = ImxLayoutOf(assembly.profile());
    if (layout == nullptr) return;
    auto gpio = std::make_unique<ImxGpio>(
        assembly, assembly.Reserve<ImxGpioState>("i.MX GPIO banks and pad multiplexer"),
        [layout](std::span<const I2cPadWire> wires, ImxGpioState& state, I2cPadLines* lines) {
            return ImxPadModel(*layout, wires, state, lines);
        },
        [layout](std::uint32_t pad) { return layout->PadNameOf(pad); });
    const std::uint64_t spacing = layout->bankSpacing;
    gpio->AttachWindow(
        assembly, "GPIO banks", layout->gpioBase, kImxGpioBanks * spacing,
        [spacing](ImxPadModel model, std::uint64_t wordOffset) {
            return model.ReadBank(static_cast<unsigned>(wordOffset / spacing), Word(wordOffset % spacing));
        },
        [spacing](ImxPadModel model, std::uint64_t wordOffset, std::uint32_t value, std::uint32_t byteMask) {
            model.WriteBank(static_cast<unsigned>(wordOffset / spacing), Word(wordOffset % spacing), value, byteMask);
        });
    AttachImxIomux(assembly, *gpio, "IOMUXC", layout->iomuxBase, kImxMainWindow);
    if (layout->lowPowerIomuxBase != 0)
        AttachImxIomux(assembly, *gpio, "IOMUXC low-power", layout->lowPowerIomuxBase, kImxLowPowerWindow);
    assembly.Add(kImxGpioComponent, std::move(gpio));
}

// A pad the SoC does not have, or a mode beyond its multiplexer's, fails the board.
bool VybridPadsExist(BoardAssembly& assembly) {
    for (const I2cControllerConfig& controller : assembly.profile().i2c) {
        for (const I2cPadConfig& pad : controller.pads) {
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
    if (!IsVybridProfile(assembly.profile()) || !VybridPadsExist(assembly)) return;
    auto gpio = std::make_unique<VybridGpio>(
        assembly, assembly.Reserve<VybridGpioState>("Vybrid GPIO ports and IOMUXC"),
        [](std::span<const I2cPadWire> wires, VybridGpioState& state, I2cPadLines* lines) {
            return VybridPadModel(wires, state, lines);
        },
        VybridPadNameOf);
    gpio->AttachWindow(
        assembly, "GPIO ports", kVybridGpioBase, kVybridGpioSize,
        [](VybridPadModel model, std::uint64_t wordOffset) {
            return model.ReadPort(static_cast<unsigned>(wordOffset / kVybridPortSpacing),
                                  Word(wordOffset % kVybridPortSpacing));
        },
        [](VybridPadModel model, std::uint64_t wordOffset, std::uint32_t value, std::uint32_t byteMask) {
            model.WritePort(static_cast<unsigned>(wordOffset / kVybridPortSpacing),
                            Word(wordOffset % kVybridPortSpacing), value, byteMask);
        });
    gpio->AttachWindow(
        assembly, "IOMUXC", kVybridIomuxcBase, kVybridIomuxcSize,
        [](VybridPadModel model, std::uint64_t wordOffset) { return model.ReadIomux(Word(wordOffset)); },
        [](VybridPadModel model, std::uint64_t wordOffset, std::uint32_t value, std::uint32_t byteMask) {
            model.WriteIomux(Word(wordOffset), value, byteMask);
        });
    assembly.Add(kVybridGpioComponent, std::move(gpio));
}

// A pad the SoC does not have, or a function its multiplexer cannot select, fails the board.
bool TegraPadsExist(BoardAssembly& assembly, const TegraSocLayout& layout) {
    for (const I2cControllerConfig& controller : assembly.profile().i2c) {
        for (const I2cPadConfig& pad : controller.pads) {
            if (pad.gpio < layout.pads.size() && layout.pads[pad.gpio].muxWord != 0xFFFF &&
                pad.mode <= kTegra3FunctionMask)
                continue;
            assembly.Fail(assembly.profile().sourcePath + ":" + std::to_string(pad.line) + ": [[i2c.pads]] of " +
                          controller.name + ": the " + layout.name + " has no function " + std::to_string(pad.mode) +
                          " on the pad of GPIO " + std::to_string(pad.gpio));
            return false;
        }
    }
    return true;
}

void InstallTegraGpio(BoardAssembly& assembly) {
    const TegraSocLayout* layout = TegraLayoutOf(assembly.profile());
    if (layout == nullptr || !TegraPadsExist(assembly, *layout)) return;
    auto gpio = std::make_unique<TegraGpio>(
        assembly, assembly.Reserve<TegraGpioState>("Tegra GPIO controller and pin multiplexer"),
        [layout](std::span<const I2cPadWire> wires, TegraGpioState& state, I2cPadLines* lines) {
            return TegraGpioModel(*layout, wires, state, lines);
        },
        TegraPadNameOf);
    gpio->AttachWindow(
        assembly, "GPIO controller", kTegraGpioBase, kTegraGpioSize,
        [](TegraGpioModel model, std::uint64_t wordOffset) { return model.ReadGpio(Word(wordOffset)); },
        [](TegraGpioModel model, std::uint64_t wordOffset, std::uint32_t value, std::uint32_t byteMask) {
            model.WriteGpio(Word(wordOffset), value, byteMask);
        });
    gpio->AttachWindow(
        assembly, "pin multiplexer", layout->pinmuxBase, kTegraPinmuxSize,
        [](TegraGpioModel model, std::uint64_t wordOffset) { return model.ReadPinmux(Word(wordOffset)); },
        [](TegraGpioModel model, std::uint64_t wordOffset, std::uint32_t value, std::uint32_t byteMask) {
            model.WritePinmux(Word(wordOffset), value, byteMask);
        });
    assembly.Add(kTegraGpioComponent, std::move(gpio));
}

}  // namespace

SIM_COMPONENT_INSTALLER(kInstallOrderGpio, InstallImxGpio);
SIM_COMPONENT_INSTALLER(kInstallOrderGpio, InstallVybridGpio);
SIM_COMPONENT_INSTALLER(kInstallOrderGpio, InstallTegraGpio);

}  // namespace sim
