#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "../src/wide_format_utf8.h"
#include "ce/format.h"
#include "ce/text.h"

namespace {

// The buffer takes at most 255 characters and the terminator. The oversized-count test depends on
// this size.
std::string narrow(const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    FormatTextV(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// The size here counts UTF-16 units, not bytes, so sizeof would be wrong.
std::u16string wide(const WCHAR* format, ...) {
    WCHAR buffer[256];
    va_list args;
    va_start(args, format);
    FormatWideV(buffer, 256, format, args);
    va_end(args);
    return buffer;
}

// A UTF-16 format into a buffer of `units` units, made the two ways the debug output could make
// its line: in UTF-16 and converted afterwards, and straight into UTF-8.
struct TwoWays {
    std::string converted, direct;
};
TwoWays twoWays(std::size_t units, const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    std::vector<WCHAR> line(units);
    FormatWideV(line.data(), units, format, args);
    std::vector<char> converted(units * 3 + 1), direct(units * 3 + 1);
    const std::size_t convertedBytes = Utf16ToUtf8(line.data(), converted.data(), converted.size());
    const std::size_t directBytes = FormatWideAsUtf8V(direct.data(), direct.size(), units, format, again);
    va_end(again);
    va_end(args);
    EXPECT_EQ(direct[directBytes], '\0');
    return {std::string(converted.data(), convertedBytes), std::string(direct.data(), directBytes)};
}

}  // namespace

TEST(Format, NumbersFlagsWidthPrecision) {
    struct Case {
        std::string got, expected;
    };
    // Some results are easy to misread: # adds no 0x to zero, precision 0 prints nothing for the
    // value 0, and a negative * width aligns left. Short sizes cut the value, so 70000 as %hd is
    // 70000 - 65536 = 4464. An unknown conversion is copied as it stands, and %p prints upper-case
    // digits padded to the pointer's size without a prefix.
    const Case cases[] = {
        {narrow("%d", -42), "-42"},
        {narrow("%i|%u", INT_MIN, 4294967295u), "-2147483648|4294967295"},
        {narrow("%5d|%-5d|%05d", 42, 42, 42), "   42|42   |00042"},
        {narrow("%+d|% d|%+d", 7, 7, -7), "+7| 7|-7"},
        {narrow("%x|%X|%#x|%#X|%#x", 0xabcu, 0xabcu, 255u, 255u, 0u), "abc|ABC|0xff|0XFF|0"},
        {narrow("0x%08x", 0x1234u), "0x00001234"},
        {narrow("0x%02x", 0x5u), "0x05"},
        {narrow("0x%.2x|0x%.4x|0x%.6x|0x%.8x", 0x12u, 0x12u, 0x12u, 0x12u), "0x12|0x0012|0x000012|0x00000012"},
        {narrow("%o|%#o|%#o", 8u, 8u, 0u), "10|010|0"},
        {narrow("%.0d|%.3d", 0, 5), "|005"},
        {narrow("%*d|%-*d|%.*d", 4, 1, 3, 2, 3, 3), "   1|2  |003"},
        {narrow("%ld|%lld|%zu|%hhx|%hd", -5L, 1LL << 40, std::size_t{9}, 0x1ffu, 70000), "-5|1099511627776|9|ff|4464"},
        {narrow("%c%c", 'O', 'K'), "OK"},
        {narrow("100%%"), "100%"},
        {narrow("%q"), "%q"},
        {narrow("%p", reinterpret_cast<void*>(0x1f)), sizeof(void*) == 8 ? "000000000000001F" : "0000001F"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(Format, StringConversionsSwapBetweenNarrowAndWideFormats) {
    // Narrow format: %s narrow, %S UTF-16.
    EXPECT_EQ(narrow("%s and %S", "narrow", u"wide"), "narrow and wide");
    // UTF-16 format: %s UTF-16, %S narrow.
    EXPECT_EQ(wide(u"%s and %S", u"wide", "narrow"), u"wide and narrow");
    // Explicit sizes mean the same in both.
    EXPECT_EQ(narrow("%hs|%ls|%ws", "a", u"b", u"c"), "a|b|c");
    EXPECT_EQ(wide(u"%hs|%ls|%ws", "a", u"b", u"c"), u"a|b|c");
    // Characters follow the same rule.
    EXPECT_EQ(narrow("%c%C", 'a', u'\u00e9'), "a\xC3\xA9");
    EXPECT_EQ(wide(u"%c%C", u'\u00e9', 'a'), u"\u00e9a");
    // Non-ASCII text crosses the conversion intact.
    EXPECT_EQ(narrow("%S", u"Gr\u00fc\u00dfe"),
              "Gr\xC3\xBC\xC3\x9F"
              "e");
    EXPECT_EQ(wide(u"%S",
                   "Gr\xC3\xBC\xC3\x9F"
                   "e"),
              u"Gr\u00fc\u00dfe");
    EXPECT_EQ(narrow("[%6s|%-6s|%.3s]", "abc", "abc", "abcdef"), "[   abc|abc   |abc]");
    EXPECT_EQ(narrow("%s|%S", static_cast<char*>(nullptr), static_cast<WCHAR*>(nullptr)), "(null)|(null)");
    EXPECT_EQ(wide(u"%S %S: %S, %d: %S\r\n", "I2C", "Error", "LibCmnFn", 186, "Port not Opened"),
              u"I2C Error: LibCmnFn, 186: Port not Opened\r\n");
}

TEST(Format, TruncatesSafelyAtEveryBufferSize) {
    const std::string full = "value 0x00001234 and \xC3\xBC-text";  // contains a 2-byte character
    for (std::size_t size = 0; size <= full.size() + 2; ++size) {
        std::vector<char> buffer(size + 8, '#');
        std::size_t n = FormatText(buffer.data(), size, "value 0x%08x and %S-text", 0x1234u, u"\u00fc");
        for (std::size_t i = size; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '#') << "overrun at size " << size;
        if (size == 0) {
            EXPECT_EQ(n, 0u);
            continue;
        }
        ASSERT_LT(n, size);
        EXPECT_EQ(buffer[n], '\0');
        std::string got(buffer.data(), n);
        EXPECT_EQ(got, full.substr(0, n)) << "size " << size;
        // The two-byte character is either whole or absent.
        EXPECT_NE(n, full.find('\xC3') + 1) << "character split at size " << size;
    }
    for (std::size_t size = 0; size <= 12; ++size) {
        std::vector<WCHAR> buffer(size + 4, u'#');
        std::size_t n = FormatWide(buffer.data(), size, u"%s=%d", u"speed", 400000);
        for (std::size_t i = size; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], u'#');
        if (size) { EXPECT_EQ(std::u16string(buffer.data()), std::u16string(u"speed=400000").substr(0, n)); }
    }
}

// A null format gives an empty, terminated string; a null buffer gives 0 whatever size is claimed.
TEST(Format, NullFormatAndBuffer) {
    char buffer[4] = "xyz";
    EXPECT_EQ(FormatText(buffer, sizeof buffer, nullptr), 0u);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(FormatText(nullptr, 10, "abc"), 0u);
}

TEST(Format, CountsBeyondIntAreClampedAndPaddingStopsAtTheEnd) {
    // Each of these asks for more than the buffer holds: the buffer fills with the padding or
    // the zeros and ends there, whatever the count overflowed to before.
    const std::string spaces(255, ' ');
    const std::string zeros(255, '0');
    struct Case {
        std::string got, expected;
    };
    // A count that wrapped would look harmless: 4294967297 is 2^32 + 1 and would become a
    // precision of 1, printing just "5". INT_MIN as a * width means left alignment, and its
    // positive value doesn't fit an int. A huge precision on a string sets no limit, so "ab" comes
    // out whole.
    const Case cases[] = {
        {narrow("%2147483648d", 5), spaces},
        {narrow("%99999999999999999999d", 5), spaces},
        {narrow("%1000000000d", 5), spaces},
        {narrow("%*d", INT_MIN, 5), "5" + spaces.substr(1)},
        {narrow("%.4294967297d", 5), zeros},
        {narrow("%.*d", INT_MAX, 5), zeros},
        {narrow("%-2147483649s|", "ab"), "ab" + spaces.substr(2)},
        {narrow("%.2147483648s|", "ab"), "ab|"},
        {narrow("%2147483648c", 'x'), spaces},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(Format, AUtf16FormatMadeStraightInUtf8GivesTheBytesOfTheConversion) {
    using Make = std::function<TwoWays(std::size_t)>;
    const Make cases[] = {
        [](std::size_t n) { return twoWays(n, u"%S %S: %S, %d: %S\r\n", "I2C", "Info", "i2c_vyb", 175, "+RW"); },
        [](std::size_t n) { return twoWays(n, u"%-6S|%5d|%#x|%c%%", "ab", -42, 255u, u'\u00e9'); },
        // Characters of every length, from the format and from both kinds of argument.
        [](std::size_t n) {
            return twoWays(n, u"\u00fc\u20ac\U0001F600 %S %s", "\xC3\xBC\xF0\x9F\x98\x80", u"\u20ac");
        },
        // Lone surrogates of the format and of a UTF-16 argument.
        [](std::size_t n) { return twoWays(n, u"a\xD800z\xDC00%s", u"b\xDBFF"); },
        // A high surrogate of the format meets a low one that a narrow argument decodes to.
        [](std::size_t n) { return twoWays(n, u"x\xD83D%S", "\xED\xB8\x80y"); },
        // The UTF-16 text ends at a zero unit.
        [](std::size_t n) { return twoWays(n, u"ab%cde", 0); },
        [](std::size_t n) { return twoWays(n, u"%8s|%08d", u"pad", 7); },
    };
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        for (std::size_t units = 1; units <= 40; ++units) {
            const TwoWays made = cases[c](units);
            EXPECT_EQ(made.direct, made.converted) << "case " << c << ", " << units << " units";
        }
    }
    EXPECT_EQ(cases[0](2048).direct, "I2C Info: i2c_vyb, 175: +RW\r\n");
    EXPECT_EQ(cases[3](2048).direct,
              "a\xEF\xBF\xBDz\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
    EXPECT_EQ(cases[4](2048).direct, "x\xF0\x9F\x98\x80y");
    EXPECT_EQ(cases[5](2048).direct, "ab");
}
