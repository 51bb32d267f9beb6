#include "decimal_text.h"

#include <array>

std::size_t WriteDecimal(std::int64_t value, WCHAR* out, std::size_t roomUnits) {
    std::array<WCHAR, 24> digits{};
    std::size_t count = 0;
    const bool negative = value < 0;
    // Works on the magnitude as unsigned so that the most negative value has one too.
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    do {
        digits[count++] = static_cast<WCHAR>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    const std::size_t length = count + (negative ? 1 : 0);
    if (length + 1 > roomUnits) return 0;
    std::size_t i = 0;
    if (negative) out[i++] = u'-';
    while (count > 0) out[i++] = digits[--count];
    out[i] = u'\0';
    return length;
}
