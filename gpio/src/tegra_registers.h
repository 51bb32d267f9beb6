// Registers of the Tegra GPIO controller and pin multiplexers, as the back-end uses them.
#pragma once

#include "ce/types.h"
#include "register_field.h"

inline constexpr DWORD_PTR TegraGpioBase = 0x6000D000;
inline constexpr DWORD_PTR Tegra2PinmuxBase = 0x70000000;
inline constexpr DWORD_PTR Tegra3PinmuxBase = 0x70003000;
inline constexpr DWORD TegraWindowBytes = 0x1000;

// GPIO controller: per bank four ports of eight GPIOs, one word per port in each register.
enum TegraGpioRegister : DWORD {
    TegraGpioCnf = 0x00,  // 1 = GPIO, 0 = special function
    TegraGpioOe = 0x10,   // output enable
    TegraGpioOut = 0x20,  // output value
    TegraGpioIn = 0x30,   // input value
};
inline constexpr DWORD TegraPortStride = 4;
// A masked write: bits 8-15 select which of bits 0-7 take the value.
inline constexpr DWORD TegraMaskShift = 8;
constexpr DWORD TegraMaskedWord(DWORD bit, DWORD value) {
    return RegisterField{"MSK", bit + TegraMaskShift, 1}.Mask() | RegisterField{"BIT", bit, 1}.Deposit(0, value);
}
static_assert(TegraMaskedWord(0, 1) == 0x101 && TegraMaskedWord(7, 0) == 0x8000 && TegraMaskedWord(3, 1) == 0x808);

// Tegra 2 pin groups: the banks of group registers (register index i at base + 4 * i).
inline constexpr DWORD Tegra2TristateBank = 0x14;
inline constexpr DWORD Tegra2MuxBank = 0x80;
inline constexpr DWORD Tegra2PullBank = 0xA0;
// A group's field at bit `bit` of its register.
constexpr RegisterField Tegra2MuxField(DWORD bit) { return RegisterField{"MUX", bit, 2}; }
constexpr RegisterField Tegra2PullField(DWORD bit) { return RegisterField{"PULL", bit, 2}; }  // 0 none, 1 down, 2 up
constexpr RegisterField Tegra2TristateField(DWORD bit) { return RegisterField{"TRISTATE", bit, 1}; }
static_assert(Tegra2MuxField(22).Mask() == 0xC00000 && Tegra2PullField(12).Mask() == 0x3000 &&
              Tegra2TristateField(8).Mask() == 0x100);

// Tegra 3 per-pin multiplexer register (pin register i at 4 * i).
inline constexpr DWORD Tegra3PinStride = 4;
inline constexpr RegisterField Tegra3Function{"PM", 0, 2};
inline constexpr RegisterField Tegra3Pull{"PUPD", 2, 2};  // 0 none, 1 down, 2 up
inline constexpr RegisterField Tegra3Tristate{"TRISTATE", 4, 1};
inline constexpr RegisterField Tegra3InputEnable{"E_INPUT", 5, 1};
inline constexpr RegisterField Tegra3OpenDrain{"E_OD", 6, 1};
static_assert(Tegra3Function.Mask() == 0x3 && Tegra3Pull.Mask() == 0xC && Tegra3Tristate.Set() == 0x10 &&
              Tegra3InputEnable.Set() == 0x20 && Tegra3OpenDrain.Set() == 0x40);
