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
    ImxBitField muxMode;   // 0 is the GPIO function
    ImxPadLayout options;  // the fields an i.MX pad control register holds too
    ImxBitField outputBuffer;
    ImxBitField inputBuffer;
};

inline constexpr VybridPadLayout VybridPad{
    .muxMode = {20, 3},
    .options = {.strength = {6, 3},
                .slew = {11, 1},
                .speed = {12, 2},
                .outMode = {10, 1},  // open-drain enable
                .inMode = {9, 1},    // hysteresis
                .pullEnable = {3, 1},
                .pullOrKeeper = {2, 1},  // 1 pull, 0 keeper
                .pullSelect = {4, 2}},   // 0 100k down, 1 47k up, 2 100k up, 3 22k up
    .outputBuffer = {1, 1},
    .inputBuffer = {0, 1},
};

constexpr bool VybridPadFieldsDisjoint(const VybridPadLayout& pad) {
    const ImxBitField fields[] = {pad.muxMode,           pad.options.strength,     pad.options.slew,
                                  pad.options.speed,     pad.options.outMode,      pad.options.inMode,
                                  pad.options.pullEnable, pad.options.pullOrKeeper, pad.options.pullSelect,
                                  pad.outputBuffer,      pad.inputBuffer};
    DWORD used = 0;
    for (const ImxBitField& field : fields) {
        if (!field.Present() || (used & field.Mask()) != 0) return false;
        used |= field.Mask();
    }
    return true;
}
static_assert(VybridPadFieldsDisjoint(VybridPad));
