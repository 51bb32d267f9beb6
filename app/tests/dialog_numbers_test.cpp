/*
 * Checks the conversions between the text of the dialog's fields and the numbers or bytes it
 * stands for. ParseNumberText reads a number; Unescape turns escapes into bytes within the same
 * buffer, and EscapeBytes writes bytes as wide text. The round-trip tests chain EscapeBytes,
 * NarrowLowBytes and Unescape and expect the original bytes back.
 */
#include "dialog_numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "ce/text.h"

namespace {

// Each digit is added as value * base + digit in 32 bits, and reading stops at the first character
// that is not a hexadecimal digit. So 1A in base 10 is 1 * 10 + 10 = 20. A sign or leading space
// stops it at once and gives 0. For the 127 nines, 10^127 is a multiple of 2^32, which leaves -1,
// or 0xFFFFFFFF.
TEST(ParseNumberText, PrefixesChooseTheBaseAndAnyHexDigitCounts) {
    const struct {
        std::u16string text;
        DWORD value;
    } cases[] = {
        {u"", 0},
        {u"80", 80},
        {u"0x50", 0x50},
        {u"0X5a", 0x5A},
        {u"0x0b1", 1},  // hexadecimal, then binary
        {u"0b101", 5},
        {u"0B102", 6},  // 1*2+0, *2+2: the digit is taken whatever the base
        {u"0o17", 15},
        {u"0x0o17", 15},
        {u"0xb1", 0xB1},  // no 0b after the 0x
        {u"1A", 20},      // A counts 10 in base 10 too
        {u"12z34", 12},
        {u"zz", 0},
        {u" 5", 0},
        {u"-5", 0},
        {u"0x", 0},
        {u"0xFFFFFFFF", 0xFFFFFFFF},
        {u"0x100000005", 5},                      // 32-bit wrap-around
        {std::u16string(127, u'9'), 0xFFFFFFFF},  // 10^127 - 1 modulo 2^32
    };
    for (const auto& c : cases) EXPECT_EQ(ParseNumberText(c.text), c.value) << Utf16ToUtf8(c.text);
}

TEST(Unescape, KnownEscapesBecomeBytesOthersVanish) {
    const struct {
        std::string text;
        std::string result;
    } cases[] = {
        {"AB\\r\\n", "AB\r\n"},
        {"A\\qB", "AB"},
        {"\\a\\b\\f\\n\\r\\t\\v", "\a\b\f\n\r\t\v"},
        {"\\\\\\'\\\"", "\\'\""},
        {"AB\\", "AB"},
        {"\\", ""},
        {"\\\\\\", "\\"},
        {"\\x41\\x7a\\xfF", "Az\xFF"},
        {std::string("A\\x00B", 6), std::string("A\0B", 3)},  // a zero byte counts
        {"\\x4G\\x", "4G"},                                   // \x without two hex digits vanishes
        {"\\x4", "4"},
        {"", ""},
        {"plain", "plain"},
    };
    for (const auto& c : cases) {
        std::string buffer = c.text;
        // The returned count is the true length. A \x00 escape puts a zero byte inside the result,
        // so searching for the terminator would stop too early.
        const int count = Unescape(buffer.data());
        EXPECT_EQ(count, static_cast<int>(c.result.size())) << c.text;
        EXPECT_EQ(std::string(buffer.c_str(), static_cast<std::size_t>(count)), c.result) << c.text;
        EXPECT_EQ(buffer[static_cast<std::size_t>(count)], '\0') << c.text;
    }
}

TEST(Unescape, StaysWithinTheTextItConverts) {
    // 127 characters ending in a backslash, with a guard byte after the terminator.
    std::array<char, 129> buffer{};
    // 63 pairs of backslash and n become 63 line feeds. The lone backslash at 126 stands right
    // before the terminator; stepping over both would carry the conversion on to the guard byte.
    for (std::size_t i = 0; i < 126; ++i) buffer[i] = i % 2 ? 'n' : '\\';
    buffer[126] = '\\';
    buffer[128] = '#';
    EXPECT_EQ(Unescape(buffer.data()), 63);
    EXPECT_EQ(buffer[62], '\n');
    EXPECT_EQ(buffer[63], '\0');
    EXPECT_EQ(buffer[128], '#');
}

TEST(EscapeBytes, UnescapeReadsBackEveryByte) {
    const std::string bytes = "A\\\r\n\t\a\b\f\v'\" ~";
    std::array<WCHAR, 128> text{};
    const std::size_t units = EscapeBytes(std::span(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()), text);
    // Quotes pass through as they are, although Unescape also accepts them escaped.
    EXPECT_EQ(std::u16string(text.data(), units), u"A\\\\\\r\\n\\t\\a\\b\\f\\v'\" ~");
    std::string narrow = NarrowLowBytes(std::u16string_view(text.data(), units));
    EXPECT_EQ(std::string(narrow.c_str(), static_cast<std::size_t>(Unescape(narrow.data()))), bytes);

    // Every byte value, in pieces as wide as the dialog shows.
    for (unsigned first = 0; first < 256; first += kMaxEscapedBytes) {
        std::vector<BYTE> piece;
        for (unsigned byte = first; byte < std::min(256u, first + kMaxEscapedBytes); ++byte)
            piece.push_back(static_cast<BYTE>(byte));
        std::array<WCHAR, kDialogTextUnits> field{};
        std::string shown = NarrowLowBytes(std::u16string_view(field.data(), EscapeBytes(piece, field)));
        const int count = Unescape(shown.data());
        EXPECT_EQ(std::vector<BYTE>(shown.begin(), shown.begin() + count), piece) << "from " << first;
    }
}

TEST(EscapeBytes, OtherBytesShowInHexAndTheOutputIsBounded) {
    const std::array<BYTE, 3> bytes{0x00, 0x7F, 0xFF};
    std::array<WCHAR, 16> text{};
    EXPECT_EQ(EscapeBytes(bytes, text), 12u);
    EXPECT_EQ(std::u16string(text.data()), u"\\x00\\x7F\\xFF");

    // The widest string the dialog reads fits the field's 127 characters.
    const std::array<BYTE, kMaxEscapedBytes> widest{};
    // A zero byte takes four units, the longest form, so an array of zeros is the worst case for
    // the field.
    std::array<WCHAR, kDialogTextUnits> field{};
    EXPECT_EQ(EscapeBytes(widest, field), 4u * kMaxEscapedBytes);
    EXPECT_LE(4u * kMaxEscapedBytes, static_cast<std::size_t>(kDialogTextUnits - 1));

    // A short buffer takes whole escapes only and stays terminated.
    std::array<WCHAR, 7> small{};
    // Seven units hold one four-unit escape and a terminator, but not a second escape. The #
    // filling shows that the terminator is really written.
    small.fill(u'#');
    EXPECT_EQ(EscapeBytes(bytes, small), 4u);
    EXPECT_EQ(std::u16string(small.data()), u"\\x00");
    // An empty buffer has no room even for a terminator, so the result is 0.
    EXPECT_EQ(EscapeBytes(bytes, std::span<WCHAR>()), 0u);
}

}  // namespace
