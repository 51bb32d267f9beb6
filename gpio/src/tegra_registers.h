// Registers of the Tegra GPIO controller and pin multiplexers, as the back-end uses them.
#pragma once

#include "ce/types.h"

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

// Tegra 2 pin groups: the banks of group registers (register index i at base + 4 * i).
inline constexpr DWORD Tegra2TristateBank = 0x14;
inline constexpr DWORD Tegra2MuxBank = 0x80;
inline constexpr DWORD Tegra2PullBank = 0xA0;
inline constexpr DWORD Tegra2MuxWidth = 2;
inline constexpr DWORD Tegra2PullWidth = 2;

// Tegra 3 per-pin multiplexer register (pin register i at 4 * i).
inline constexpr DWORD Tegra3PinStride = 4;
enum Tegra3PinField : DWORD {
    Tegra3Function = 0,     // bits 0-1
    Tegra3Pull = 2,         // bits 2-3: 0 none, 1 down, 2 up
    Tegra3Tristate = 4,
    Tegra3InputEnable = 5,
    Tegra3OpenDrain = 6,
};
