// What the simulated i.MX6 and i.MX7 pad multiplexers are made of: the SoC's pads with their
// SW_MUX_CTL and SW_PAD_CTL registers, the daisy chains of the pad functions that take their
// input through a SELECT_INPUT register, the pads an I2C controller's lines can be routed to,
// and how a pad control register's pulls and open-drain bit work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "sim/i2c_pad_lines.h"
#include "sim/imx_gpio.h"
#include "sim/profile.h"

namespace sim {

// Offsets of a pad's registers in its multiplexer window.
struct ImxPadRegisters {
    std::uint16_t mux;
    std::uint16_t pad;
    constexpr bool Present() const { return mux != 0xFFFF; }
};
inline constexpr ImxPadRegisters kNoPad{0xFFFF, 0xFFFF};

// A pad of the IOMUXC as the reference manual names it, with the GPIO it carries (GPIOn_IOm)
// and the offsets of its SW_MUX_CTL_PAD and SW_PAD_CTL_PAD registers.
struct ImxPadDefinition {
    const char* name;
    std::uint8_t bank;  // 1 to 7
    std::uint8_t io;    // 0 to 31
    std::uint16_t muxCtl;
    std::uint16_t padCtl;
    constexpr std::uint32_t Gpio() const { return (bank - 1u) * 32u + io; }
};

// A pad function whose input comes through a daisy chain: in ALT mode `mode`, the pad of GPIOn_IOm
// feeds the peripheral input `input` only while the input's SELECT_INPUT register (an offset in
// the main window) holds `daisy`.
struct ImxDaisyChain {
    std::uint8_t bank;
    std::uint8_t io;
    std::uint8_t mode;
    const char* input;
    std::uint16_t selectInput;
    std::uint8_t daisy;
    constexpr std::uint32_t Gpio() const { return (bank - 1u) * 32u + io; }
};

// Pull fields of the pad control register. A pull is active when pullEnable is set and, where
// the pad has a keeper, pullNotKeeper is set too; pull select 0 pulls down, the others up.
struct ImxPullBits {
    std::uint32_t pullEnable;
    std::uint32_t pullNotKeeper;  // 0: the pad has no keeper
    std::uint32_t pullSelectMask;
};

inline constexpr unsigned kImxIomuxWords = kImxIomuxcSize / 4;
enum ImxIomuxWindow : unsigned { kImxMainWindow = 0, kImxLowPowerWindow = 1 };
enum class ImxIomuxRegister : std::uint8_t { None, Mux, PadControl, InputSelect };

// What each word of the two multiplexer windows is.
struct ImxIomuxMap {
    ImxIomuxRegister word[2][kImxIomuxWords];
    std::uint8_t gpio[2][kImxIomuxWords];  // the GPIO whose pad a register belongs to
};

struct ImxSocLayout {
    const char* name;
    std::uint64_t gpioBase;
    std::uint64_t bankSpacing;
    std::uint64_t iomuxBase;
    std::uint64_t lowPowerIomuxBase;  // 0: one multiplexer window
    int lowPowerLastGpio;             // pads of GPIO 0 to this lie in the low-power window
    // GPIO mode of the multiplexer: lowGpioMode below GPIO lowGpioBelow, else gpioMode.
    std::uint32_t gpioMode;
    std::uint32_t lowGpioMode;
    std::uint32_t lowGpioBelow;
    std::span<const ImxPadDefinition> padDefinitions;
    std::span<const ImxPadRegisters> pads;  // by GPIO number, kImxGpioCount entries
    std::span<const ImxDaisyChain> daisyChains;
    std::span<const std::uint16_t> inputSelects;  // offsets in the main window
    std::span<const I2cPadWire> i2cPads;          // where the SoC can route each controller's lines
    ImxPullBits pulls;
    std::uint32_t openDrainEnable;  // pad control bit; 0: the pads drive both ways, always
    std::uint32_t padControlBits;   // implemented bits of a pad control register
    std::uint32_t padControlReset;
    std::uint32_t inputSelectBits;
    const ImxIomuxMap* registers;

    // The reference manual's name of the pad that carries a GPIO, or null.
    constexpr const char* PadNameOf(std::uint32_t gpio) const {
        for (const ImxPadDefinition& pad : padDefinitions)
            if (pad.Gpio() == gpio) return pad.name;
        return nullptr;
    }

    // The daisy chain of a pad's function, or null when the function takes its input directly.
    constexpr const ImxDaisyChain* DaisyChainOf(std::uint32_t gpio, std::uint32_t mode) const {
        for (const ImxDaisyChain& chain : daisyChains)
            if (chain.Gpio() == gpio && chain.mode == mode) return &chain;
        return nullptr;
    }

    constexpr std::uint32_t GpioModeOf(std::uint32_t gpio) const {
        return gpio < lowGpioBelow ? lowGpioMode : gpioMode;
    }
    constexpr bool InLowPowerWindow(std::uint32_t gpio) const {
        return lowPowerIomuxBase != 0 && static_cast<int>(gpio) <= lowPowerLastGpio;
    }
};

// The i.MX6 of Zentaro modules and that of Ombrel modules lay their multiplexers out
// differently.
extern const ImxSocLayout kImx6ZentaroLayout;
extern const ImxSocLayout kImx6OmbrelLayout;
extern const ImxSocLayout kImx7Layout;

// The layout of a profile's SoC, or null when the profile is no i.MX6 or i.MX7 module.
const ImxSocLayout* ImxLayoutOf(const Profile& profile);

// Physical addresses of a GPIO pad's registers (for the platform's bus drivers, which route
// pads to their controllers); nothing for a GPIO without pad.
struct ImxPadAddresses {
    std::uint64_t mux;
    std::uint64_t padControl;
};
std::optional<ImxPadAddresses> ImxPadAddressesOf(const ImxSocLayout& layout, std::uint32_t gpio);

// The SELECT_INPUT register a pad's function needs set, and the value that picks the pad;
// nothing when the function takes its input directly.
struct ImxInputSelectSetting {
    std::uint64_t address;
    std::uint32_t value;
};
std::optional<ImxInputSelectSetting> ImxInputSelectOf(const ImxSocLayout& layout, std::uint32_t gpio,
                                                      std::uint32_t mode);

// The register map of a layout's pads and input selects, worked out when it is compiled.
constexpr ImxIomuxMap ImxMapRegisters(std::span<const ImxPadRegisters> pads,
                                      std::span<const std::uint16_t> inputSelects, int lowPowerLastGpio) {
    ImxIomuxMap map{};
    for (std::size_t gpio = 0; gpio < pads.size(); ++gpio) {
        if (!pads[gpio].Present()) continue;
        const unsigned window = static_cast<int>(gpio) <= lowPowerLastGpio ? kImxLowPowerWindow : kImxMainWindow;
        map.word[window][pads[gpio].mux / 4] = ImxIomuxRegister::Mux;
        map.word[window][pads[gpio].pad / 4] = ImxIomuxRegister::PadControl;
        map.gpio[window][pads[gpio].mux / 4] = static_cast<std::uint8_t>(gpio);
        map.gpio[window][pads[gpio].pad / 4] = static_cast<std::uint8_t>(gpio);
    }
    for (const std::uint16_t offset : inputSelects)
        map.word[kImxMainWindow][offset / 4] = ImxIomuxRegister::InputSelect;
    return map;
}

// ---- the register model over plain state ----

// Where the banks' interrupt lines go. Each bank has two, one for its GPIOs 0-15 and one for
// 16-31, asserted while an ISR bit of its half is set and unmasked in IMR.
class ImxGpioInterruptLines {
public:
    virtual ~ImxGpioInterruptLines() = default;
    virtual void SetLine(unsigned bank, unsigned half, bool asserted) = 0;
};

struct ImxGpioBankState {
    std::uint32_t dr;
    std::uint32_t gdir;
    std::uint32_t icr1;
    std::uint32_t icr2;
    std::uint32_t imr;
    std::uint32_t isr;
    std::uint32_t edgeSel;
    std::uint32_t sampled;  // the pad levels the interrupt detection saw last
    std::uint32_t lines;    // interrupt lines asserted: bit 0 for GPIOs 0-15, bit 1 for 16-31
};

struct ImxGpioState {
    ImxGpioBankState banks[kImxGpioBanks];
    std::uint32_t iomux[2][kImxIomuxWords];
    std::uint32_t contention;  // bit 2 * controller + line (SDA 1): a pad fights the line
};

// The banks and multiplexer registers of one SoC over its state. Pads wired to I2C lines see
// the line: the bus's, or without buses, low while any pad of the line, used as a GPIO output,
// drives it low. Every change of a wired pad's drive or routing goes to the buses.
class ImxPadModel {
public:
    ImxPadModel(const ImxSocLayout& layout, std::span<const I2cPadWire> wires, ImxGpioState& state,
                I2cPadLines* lines = nullptr, ImxGpioInterruptLines* interrupts = nullptr)
        : layout_(layout), wires_(wires), state_(state), lines_(lines), interrupts_(interrupts) {}

    void PowerOn();

    // A read of ISR samples the pads first, so it shows what happened up to the read.
    std::uint32_t ReadBank(unsigned bank, std::uint32_t offset);
    void WriteBank(unsigned bank, std::uint32_t offset, std::uint32_t value, std::uint32_t byteMask);
    std::uint32_t ReadIomux(ImxIomuxWindow window, std::uint32_t offset) const;
    void WriteIomux(ImxIomuxWindow window, std::uint32_t offset, std::uint32_t value, std::uint32_t byteMask);

    bool PadLevel(std::uint32_t gpio) const;
    bool SetInterruptTrigger(std::uint32_t gpio, std::uint32_t triggerCode);
    bool ControllerOwnsLine(unsigned controllerIndex, I2cLine line) const;
    // The controller's input of the line comes from a pad in its mode whose daisy chain the
    // line's SELECT_INPUT register picks.
    bool ControllerHearsLine(unsigned controllerIndex, I2cLine line) const;
    // The controller hears both its lines.
    bool ControllerReachesBus(unsigned controllerIndex) const;
    bool GpioPullsLineLow(unsigned controllerIndex, I2cLine line) const;
    // The GPIO of a pad of the line that drives it high (an output without open drain), if any.
    std::optional<std::uint32_t> GpioDrivingLineHigh(unsigned controllerIndex, I2cLine line) const;
    std::uint32_t InterruptLines(unsigned bank) const { return state_.banks[bank].lines; }
    // Takes in what the pads did since the last look: edges and levels into ISR by ICR1/ICR2 and
    // EDGE_SEL, and the interrupt lines by IMR.
    void DetectInterrupts();

private:
    void DetectInterrupts(unsigned bank);
    // After a change of the pads of one bank (none: kImxGpioBanks), and of the I2C lines when
    // `lines` is set.
    void DetectInterruptsAfter(unsigned bank, bool lines);
    bool PadFeedsFunction(std::uint32_t gpio, std::uint32_t mode) const;
    std::uint32_t Mux(std::uint32_t gpio) const;
    std::uint32_t PadControl(std::uint32_t gpio) const;
    bool InGpioMode(std::uint32_t gpio) const;
    bool DrivesAsGpio(std::uint32_t gpio) const;
    bool GpioLatch(std::uint32_t gpio) const;
    bool PullLevel(std::uint32_t gpio) const;
    // The levels of a bank's pads as the GPIO block sees them; `visible`: the pads it sees.
    std::uint32_t PadStatus(unsigned bank, std::uint32_t* visible = nullptr) const;
    bool LineHigh(const I2cPadWire& wire) const;
    void UpdateLines() const;

    const ImxSocLayout& layout_;
    std::span<const I2cPadWire> wires_;
    ImxGpioState& state_;
    I2cPadLines* lines_;
    ImxGpioInterruptLines* interrupts_;
};

}  // namespace sim
