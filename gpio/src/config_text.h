// The pin configuration texts: applying "keyword=value" pairs to a pin through a family's
// keyword table, and rendering a pin's configuration in the same form.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "pin_keyword.h"

// Tokens longer than this are refused.
inline constexpr std::size_t PinConfigTokenUnits = 511;

// Applies every pair of the text in order. 1 when every pair was applied, 0 at the first bad
// pair (unknown keyword, unknown value name, value out of range, token too long); pairs before
// it stay applied. Pairs of read-only keywords are accepted and skipped, so that a rendered
// listing can be applied again.
BOOL PinConfigApply(GpioHandle handle, PinId pin, const PinConfigSet& set, const WCHAR* text);

// Renders every listed keyword ("dir=out,lvl=1") when keywords is null, else the values of the
// given keywords one after the other ("out1"). Returns the characters written (the output is
// always terminated), 0 after a failed read or an unknown keyword (the output is then empty),
// or -1 for a missing buffer or one below 2 bytes. Never writes past bufferBytes.
int PinConfigRender(GpioHandle handle, PinId pin, const PinConfigSet& set, const WCHAR* keywords, WCHAR* buffer,
                    DWORD bufferBytes);

// Writes one value of a row: its name, or the decimal number for numeric rows and for values
// outside a row's names. Returns the characters written; 0 when the text and its terminator do
// not fit in roomBytes (nothing is written) or the name is empty.
std::size_t PinConfigRenderValue(const PinKeyword& row, INT value, WCHAR* out, std::size_t roomBytes);

// The row of a keyword (exact match), as its index in the table.
std::optional<DWORD> PinKeywordFind(PinKeywordTable table, std::u16string_view keyword);
