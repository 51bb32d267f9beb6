// A keyword table of the tests' own whose setters and getters act on a table of fake pins,
// so that the text engine runs without a back-end.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "cpu_id.h"
#include "gpio_family.h"
#include "keyword_tables.h"
#include "pin_keyword.h"

namespace fake {

struct Pin {
    INT dir = 0;
    INT lvl = 0;
    INT altfn = 0;
    INT pull = 5;
    INT mode = 1;
};

// Pins by number (lower 16 bits of the PinId); a PinId beyond the table reads -1 and sets nothing.
inline std::array<Pin, 8> pins{};

struct SetterCall {
    PinId pin;
    INT value;
    DWORD row;
    bool operator==(const SetterCall&) const = default;
};
inline std::vector<SetterCall> calls;

inline void Reset() {
    pins = {};
    calls.clear();
}

inline Pin* Find(PinId pin) { return PinIdNumber(pin) < pins.size() ? &pins[PinIdNumber(pin)] : nullptr; }

template <INT Pin::*field>
BOOL Set(GpioHandle, PinId pin, INT value, DWORD row) {
    calls.push_back({pin, value, row});
    Pin* p = Find(pin);
    if (p == nullptr) return FALSE;
    p->*field = value;
    return TRUE;
}

template <INT Pin::*field>
INT Get(GpioHandle, PinId pin, DWORD) {
    Pin* p = Find(pin);
    return p ? p->*field : -1;
}

inline INT GetIrq(GpioHandle, PinId pin, DWORD) { return static_cast<INT>(PinIdNumber(pin)) + 40; }

using namespace std::string_view_literals;
inline constexpr std::array<std::u16string_view, 3> Modes{u""sv, u"slow"sv, u"fast"sv};

// pull sits at row 3 like in the families' tables, so their filters apply to it.
inline constexpr std::array<PinKeyword, 6> Keywords{{
    {PinKeywordDir, u"dir", pin_values::InOut, 0, 1, Set<&Pin::dir>, Get<&Pin::dir>, 1},
    {PinKeywordLvl, u"lvl", {}, 0, 1, Set<&Pin::lvl>, Get<&Pin::lvl>, 1},
    {PinKeywordAltFn, u"altfn", {}, -1, 9, Set<&Pin::altfn>, Get<&Pin::altfn>, 1},
    {PinKeywordPull, u"pull", pin_values::Imx7Pull, 0, 7, Set<&Pin::pull>, Get<&Pin::pull>, 1},
    // A value with an empty name ends a full listing after "mode=".
    {PinKeywordSpeed, u"mode", Modes, 0, 2, Set<&Pin::mode>, Get<&Pin::mode>, 1},
    {PinKeywordIrq, u"irq", {}, 0, 256, nullptr, GetIrq, 0},
}};

inline constexpr PinConfigSet Set7{Keywords, Imx7SetFilter, Imx7ReadFilter, FALSE};

// A family with no windows and no kernel table: the common handle life cycle and the
// registry persistence run on it.
inline constexpr GpioPinOps NoPinOps{};
GpioHandle Init(const WCHAR* registrySubKey);
inline const GpioOps Ops = GpioFamilyOps(Init, NoPinOps);
inline const GpioFamilyDesc Family{
    .cpuFamily = CpuFamilyImx7,
    .handleBytes = sizeof(GpioHandleRecord),
    .usesKernelTable = false,
    .windows = {},
    .windowCount = 0,
    .gpioLimit = 0xFFFF,
    .chooseTables = nullptr,
    .config = Set7,
    .ops = &Ops,
    .setLevel = nullptr,
};
inline GpioHandle Init(const WCHAR* registrySubKey) { return GpioCommonInit(Family, registrySubKey); }

}  // namespace fake
