// Pad tables of the i.MX6 and i.MX7 I/O multiplexers and the connector tables of their
// modules, as the back-ends hold them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "gpio.h"
#include "connector_pins.h"
#include "gpio_family.h"

// Alternate functions 0 to 9 may each need an input-select register set.
inline constexpr std::size_t ImxPadFunctions = 10;
// GPIO 0 to 223: seven banks of 32.
inline constexpr std::size_t ImxGpioCount = 224;

struct ImxInputSelect {
    DWORD offset;  // 0: the function needs no input selection
    DWORD value;
    constexpr bool operator==(const ImxInputSelect&) const = default;
};

// One pad: its multiplexer and pad control registers and, per alternate function, the
// input-select register to set (offsets into the multiplexer window).
struct ImxPadRow {
    DWORD muxOffset;
    DWORD padOffset;
    std::array<ImxInputSelect, ImxPadFunctions> inputSelect;
    constexpr bool operator==(const ImxPadRow&) const = default;
};
static_assert(sizeof(ImxPadRow) == 22 * sizeof(DWORD));

// Input selection of one alternate function, as the tables are written.
struct ImxFunctionSelect {
    DWORD function;
    DWORD offset;
    DWORD value;
};

constexpr ImxPadRow PadRow(DWORD muxOffset, DWORD padOffset, std::initializer_list<ImxFunctionSelect> selects) {
    ImxPadRow row{muxOffset, padOffset, {}};
    for (const ImxFunctionSelect& select : selects) row.inputSelect[select.function] = {select.offset, select.value};
    return row;
}

// GPIO number -> pad row, -1 for a GPIO without pad.
using ImxGpioToRow = std::array<std::int16_t, ImxGpioCount>;

struct ImxPadTable {
    std::span<const ImxPadRow> rows;
    const ImxGpioToRow* gpioToRow;
};

// The register window of the pad multiplexer.
inline constexpr DWORD ImxPadWindowBytes = 0x1000;

// Every row is some GPIO's, and only one GPIO's; each pad's multiplexer and pad control
// registers are words of their own inside their window (the low-power window for GPIOs up to
// lowPowerLastGpio); input selects lie in the main window, clear of every pad register there.
template <std::size_t Rows>
constexpr bool ImxPadTableConsistent(const std::array<ImxPadRow, Rows>& rows, const ImxGpioToRow& gpioToRow,
                                     int lowPowerLastGpio = -1) {
    constexpr DWORD Words = ImxPadWindowBytes / 4;
    std::array<std::array<bool, Words>, 2> padWords{};  // [0] main window, [1] low-power window
    const auto claim = [&](std::size_t window, DWORD offset) {
        if (offset % 4 != 0 || offset >= ImxPadWindowBytes || padWords[window][offset / 4]) return false;
        padWords[window][offset / 4] = true;
        return true;
    };
    std::array<bool, Rows> used{};
    std::size_t mapped = 0;
    for (std::size_t gpio = 0; gpio < gpioToRow.size(); ++gpio) {
        const std::int16_t row = gpioToRow[gpio];
        if (row < 0) continue;
        if (static_cast<std::size_t>(row) >= Rows || used[static_cast<std::size_t>(row)]) return false;
        used[static_cast<std::size_t>(row)] = true;
        ++mapped;
        const std::size_t window = static_cast<int>(gpio) <= lowPowerLastGpio ? 1 : 0;
        if (!claim(window, rows[static_cast<std::size_t>(row)].muxOffset) ||
            !claim(window, rows[static_cast<std::size_t>(row)].padOffset))
            return false;
    }
    for (const ImxPadRow& row : rows)
        for (const ImxInputSelect& select : row.inputSelect)
            if (select.offset != 0 &&
                (select.offset % 4 != 0 || select.offset >= ImxPadWindowBytes || padWords[0][select.offset / 4]))
                return false;
    return mapped == Rows;
}

// The row of `gpio` is exactly `expected`.
template <std::size_t Rows>
constexpr bool ImxGpioRowIs(const std::array<ImxPadRow, Rows>& rows, const ImxGpioToRow& gpioToRow, std::size_t gpio,
                            const ImxPadRow& expected) {
    const std::int16_t row = gpioToRow[gpio];
    return row >= 0 && static_cast<std::size_t>(row) < Rows && rows[static_cast<std::size_t>(row)] == expected;
}

// Every GPIO a connector pin is wired to has a pad.
template <std::size_t Rows>
constexpr bool ImxConnectorPadsExist(const std::array<ConnectorRow, Rows>& table, const ImxGpioToRow& gpioToRow) {
    for (const ConnectorRow& row : table)
        for (const PinId gpio : {row.gpio, row.second})
            if (gpio != InvalidPinId && (PinIdNumber(gpio) >= ImxGpioCount || gpioToRow[PinIdNumber(gpio)] < 0))
                return false;
    return true;
}
