// What the board support package keeps for the rest of the platform: the system interrupt
// ids it handed out, the GPIO interrupt triggers it was asked to program, and a count of the
// controls this process sent (tests use it to see that a cache asks the board only once).
//
// System interrupt ids and triggers are board-wide: they live in the first
// kPlatformRegionBoardSupportBytes of the board's platform region, so every process of the
// module sees the same ones. The rest of that region is free for other parts of the platform.
#pragma once

#include "ce/types.h"

inline constexpr unsigned kPlatformRegionBoardSupportBytes = 4096;
// Where the kernel's interrupt service keeps its board-wide part (bindings of ids to the
// processes that wait for them) in the platform region; the device manager's table lies below.
inline constexpr unsigned kPlatformRegionInterruptsOffset = 32 * 1024;

// System interrupt ids are kSysIntrFirst .. kSysIntrFirst + kSysIntrCount - 1.
inline constexpr DWORD kSysIntrFirst = 16;
inline constexpr DWORD kSysIntrCount = 64;
// The IRQ a system interrupt id stands for; false when the id is not handed out.
bool CeSysIntrIrq(DWORD sysIntr, DWORD& irq);

// GPIO interrupt numbers, by a fixed rule of this board: 0x10122F4 answers kGpioIrqBase + the
// GPIO number, the Tegra control 0x1012000 answers kTegraGpioIrqBase + the GPIO number (one byte).
inline constexpr DWORD kGpioCount = 256;
inline constexpr DWORD kGpioIrqBase = 0x100;
inline constexpr DWORD kTegraGpioIrqBase = 32;
inline constexpr DWORD kTegraGpioCount = 224;

// The trigger code last set for a GPIO (family-specific codes, recorded as given); false when
// none was set since the module's power-up.
bool CeGpioRecordedTrigger(DWORD gpio, DWORD& trigger);
// Called after a trigger was recorded, so the GPIO support of the SoC can program its
// interrupt configuration registers. One hook; null removes it.
using CeGpioTriggerHook = void (*)(DWORD gpio, DWORD trigger);
void CeSetGpioTriggerHook(CeGpioTriggerHook hook);

// How often this process has sent a control code since it started.
DWORD CeBoardControlCount(DWORD code);
