// Signed decimal numbers in texts, read the way the platform's text-to-number conversion reads
// them: an optional sign, then digits up to the first character that is not a digit; text
// without digits reads as 0.
#pragma once

#include <cstdint>
#include <string_view>

#include "ce/types.h"

struct DecimalText {
    std::int64_t value;  // saturates far outside the 32-bit range, never wraps
    std::size_t units;   // units consumed
};

constexpr DecimalText ReadDecimal(std::u16string_view text) {
    constexpr std::int64_t saturation = std::int64_t{1} << 40;
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        if (magnitude < saturation) magnitude = magnitude * 10 + (text[i] - u'0');
    }
    return {negative ? -magnitude : magnitude, i};
}

// Decimal digits of value with a leading "-" for negatives; returns the units written, 0 when
// they and a terminator would not fit in roomUnits (nothing is written then).
std::size_t WriteDecimal(std::int64_t value, WCHAR* out, std::size_t roomUnits);
