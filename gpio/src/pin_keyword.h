// Keyword tables of the pin configuration texts: one row per keyword a family understands.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "gpio.h"

enum PinKeywordId : DWORD {
    PinKeywordDir = 0,
    PinKeywordLvl = 1,
    PinKeywordAltFn = 2,
    PinKeywordPull = 3,
    PinKeywordStrength = 4,
    PinKeywordOutMode = 5,
    PinKeywordInMode = 6,
    PinKeywordSlew = 7,
    PinKeywordSpeed = 8,
    PinKeywordIrqTrig = 9,
    PinKeywordIrq = 10,
    PinKeywordSion = 11,
    PinKeywordGroupName = 12,
    PinKeywordImx7InMode = 13,
    PinKeywordEnd = 14,
};
inline constexpr std::size_t PinKeywordIdCount = PinKeywordEnd;
// A table holds at most this many keyword rows.
inline constexpr std::size_t PinKeywordMaxRows = 14;

// Setters report 1 done or 0 not; the text engine does not look at it.
using PinSetter = BOOL (*)(GpioHandle handle, PinId pin, INT value, DWORD row);
using PinGetter = INT (*)(GpioHandle handle, PinId pin, DWORD row);
// Value filters of a family: may change the value of a row; the result joins the engine's
// success flag.
using PinValueFilter = BOOL (*)(DWORD row, INT* value);

using PinValueNames = std::span<const std::u16string_view>;

// What a family's table says about a keyword, before the back-end binds its handlers.
struct PinKeywordRow {
    PinKeywordId id;
    std::u16string_view keyword;  // lower case
    PinValueNames valueNames;     // empty: a decimal number; else the value is the index of its name
    INT min;
    INT max;
    bool listed;    // part of a full listing
    bool readOnly;  // never gets a setter
};

// One row of a bound keyword table.
struct PinKeyword {
    PinKeywordId id;
    std::u16string_view keyword;
    PinValueNames valueNames;
    INT min;
    INT max;
    PinSetter setter;  // null: read-only
    PinGetter getter;
    DWORD listed;
};

using PinKeywordTable = std::span<const PinKeyword>;

// A back-end's handlers, by keyword id.
struct PinKeywordHandler {
    PinSetter setter;
    PinGetter getter;
};
using PinKeywordHandlers = std::array<PinKeywordHandler, PinKeywordIdCount>;

// Binds a family's rows to the back-end's handlers; read-only rows get no setter whatever the
// handlers hold.
template <std::size_t N>
constexpr std::array<PinKeyword, N> BindPinKeywords(const std::array<PinKeywordRow, N>& rows,
                                                    const PinKeywordHandlers& handlers) {
    static_assert(N <= PinKeywordMaxRows);
    std::array<PinKeyword, N> table{};
    for (std::size_t i = 0; i < N; ++i) {
        const PinKeywordRow& row = rows[i];
        const PinKeywordHandler& handler = handlers[row.id];
        table[i] = PinKeyword{row.id,         row.keyword,
                              row.valueNames, row.min,
                              row.max,        row.readOnly ? nullptr : handler.setter,
                              handler.getter, row.listed ? 1u : 0u};
    }
    return table;
}

// Everything the text engine needs of a family.
struct PinConfigSet {
    PinKeywordTable keywords;
    PinValueFilter setFilter;
    PinValueFilter readFilter;
    // GpioSetConfig's result for an invalid PinId (Tegra answers 1, the others 0).
    BOOL invalidPinResult;
};

// A table's value names are checked once, where it is defined: max + 1 names for a named row.
template <std::size_t N>
constexpr bool PinKeywordRowsConsistent(const std::array<PinKeywordRow, N>& rows) {
    for (const PinKeywordRow& row : rows) {
        if (row.id >= PinKeywordEnd || row.min > row.max) return false;
        if (!row.valueNames.empty() && (row.min < 0 || static_cast<std::size_t>(row.max) + 1 < row.valueNames.size()))
            return false;
    }
    return true;
}
