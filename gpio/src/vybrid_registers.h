// Registers of the Vybrid GPIO ports and I/O multiplexer, as the back-end uses them.
//
// Unlike the i.MX, a Vybrid pad has a single register in the multiplexer: the multiplexer mode,
// the pad options an i.MX keeps in its pad control register, and the output and input buffer
// enables that stand in for a GPIO direction register. So the pad's layout is the i.MX pad
// control layout with the mode and the two buffers around it.
#pragma once

#include "ce/types.h"
#include "imx_pad_mechanism.h"

inline constexpr DWORD_PTR VybridGpioBase = 0x400FF000;
inline constexpr DWORD VybridGpioWindowBytes = 320;
inline constexpr DWORD_PTR VybridIomuxBase = 0x40048000;
inline constexpr DWORD VybridIomuxWindowBytes = 4096;

inline constexpr DWORD VybridGpioWindow = 0;
inline constexpr DWORD VybridIomuxWindow = 1;

// GPIO ports: one bit per GPIO, port n / 32.
inline constexpr DWORD VybridPortSpacing = 0x40;
enum VybridPortRegister : DWORD {
    VybridPortSetOutput = 0x04,    // PSOR
    VybridPortClearOutput = 0x08,  // PCOR
    VybridPortDataInput = 0x10,    // PDIR
};
inline constexpr DWORD VybridGpioCount = 160;  // five ports
static_assert(VybridGpioCount / 32 * VybridPortSpacing == VybridGpioWindowBytes);

// Pad k's register at 4 * k; input-select registers from 0x2EC.
inline constexpr DWORD VybridPadCount = 135;
inline constexpr DWORD VybridInputSelectBase = 0x2EC;
static_assert(VybridPadCount * 4 <= VybridInputSelectBase && VybridInputSelectBase < VybridIomuxWindowBytes);

struct VybridPadLayout {
    RegisterField muxMode;  // 0 is the GPIO function
    ImxPadLayout options;   // the fields an i.MX pad control register holds too
    RegisterField outputBuffer;
    RegisterField inputBuffer;
};

inline constexpr VybridPadLayout VybridPad{
    .muxMode = {"MUX_MODE", 20, 3},
    .options = {.strength = {"DSE", 6, 3},
                .slew = {"SRE", 11, 1},
                .speed = {"SPEED", 12, 2},
                .outMode = {"ODE", 10, 1},  // open-drain enable
                .inMode = {"HYS", 9, 1},    // hysteresis
                .pullEnable = {"PKE", 3, 1},
                .pullOrKeeper = {"PUE", 2, 1},  // 1 pull, 0 keeper
                .pullSelect = {"PUS", 4, 2}},   // 0 100k down, 1 47k up, 2 100k up, 3 22k up
    .outputBuffer = {"OBE", 1, 1},
    .inputBuffer = {"IBE", 0, 1},
};
// The fields compose to the register's documented bits: an output keeps its input buffer on.
static_assert(VybridPad.muxMode.Mask() == 0x700000 && VybridPad.options.speed.Mask() == 0x3000 &&
              VybridPad.options.slew.Set() == 0x800 && VybridPad.options.outMode.Set() == 0x400 &&
              VybridPad.options.inMode.Set() == 0x200 && VybridPad.options.strength.Mask() == 0x1C0 &&
              VybridPad.options.pullSelect.Mask() == 0x30 && VybridPad.options.pullEnable.Set() == 0x8 &&
              VybridPad.options.pullOrKeeper.Set() == 0x4);
static_assert((VybridPad.outputBuffer.Set() | VybridPad.inputBuffer.Set()) == 0x3);

constexpr bool VybridPadFieldsDisjoint(const VybridPadLayout& pad) {
    const RegisterField fields[] = {pad.muxMode,
                                    pad.options.strength,
                                    pad.options.slew,
                                    pad.options.speed,
                                    pad.options.outMode,
                                    pad.options.inMode,
                                    pad.options.pullEnable,
                                    pad.options.pullOrKeeper,
                                    pad.options.pullSelect,
                                    pad.outputBuffer,
                                    pad.inputBuffer};
    DWORD used = 0;
    for (const RegisterField& field : fields) {
        if (!FieldPresent(field) || (used & field.Mask()) != 0) return false;
        used |= field.Mask();
    }
    return true;
}
static_assert(VybridPadFieldsDisjoint(VybridPad));
