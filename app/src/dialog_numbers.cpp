#include "dialog_numbers.h"

#include <array>
#include <optional>

#include "ce/ui.h"

namespace {

// Skips `prefix` (either case of its letter) at the start of text.
bool skipPrefix(std::u16string_view& text, char16_t letter) {
    if (text.size() < 2 || text[0] != u'0') return false;
    if (text[1] != letter && text[1] != letter - (u'a' - u'A')) return false;
    text.remove_prefix(2);
    return true;
}

std::optional<DWORD> digitValue(char16_t unit) {
    if (unit >= u'0' && unit <= u'9') return unit - u'0';
    if (unit >= u'a' && unit <= u'f') return unit - u'a' + 10;
    if (unit >= u'A' && unit <= u'F') return unit - u'A' + 10;
    return std::nullopt;
}

struct Escape {
    char letter;
    char byte;
};
constexpr std::array<Escape, 10> kEscapes{{
    {'a', '\a'},
    {'b', '\b'},
    {'f', '\f'},
    {'n', '\n'},
    {'r', '\r'},
    {'t', '\t'},
    {'v', '\v'},
    {'\\', '\\'},
    {'\'', '\''},
    {'"', '"'},
}};

}  // namespace

DWORD ParseNumberText(std::u16string_view text) {
    DWORD base = 10;
    if (skipPrefix(text, u'x')) base = 16;
    if (skipPrefix(text, u'b')) base = 2;
    if (skipPrefix(text, u'o')) base = 8;
    DWORD value = 0;
    // Reading ends at the first unit that is no digit, and no digits at all give 0. For "0x1F" the
    // loop sees "1F" in base 16: 1, then 1 * 16 + 15 = 31.
    for (char16_t unit : text) {
        std::optional<DWORD> digit = digitValue(unit);
        if (!digit) break;
        value = value * base + *digit;
    }
    return value;
}

DWORD ParseNumber(HWND dialog, int id) {
    WCHAR text[kDialogTextUnits] = {};
    UINT units = GetDlgItemTextW(dialog, id, text, kDialogTextUnits);
    return ParseNumberText(std::u16string_view(text, units));
}

// Rewrites text in place and returns the byte count without the terminator. An escape is longer
// than the byte it yields, so out never passes in. Callers need the count, since \x00 puts a zero
// byte inside the result.
int Unescape(char* text) {
    char* out = text;
    for (const char* in = text; *in != 0; ++in) {
        if (*in != '\\') {
            *out++ = *in;
            continue;
        }
        if (*++in == 0) break;
        // \xHH, as a read shows the bytes it has no other escape for.
        if (*in == 'x') {
            // The second digit is looked at only when the first is valid, so text that ends right
            // after \x is not read past its terminator.
            const std::optional<DWORD> high = digitValue(static_cast<unsigned char>(in[1]));
            const std::optional<DWORD> low = high ? digitValue(static_cast<unsigned char>(in[2])) : std::nullopt;
            if (high && low) {
                *out++ = static_cast<char>(*high << 4 | *low);
                in += 2;
            }
            continue;
        }
        // A letter that is not in the table writes nothing: \q disappears whole.
        for (const Escape& escape : kEscapes) {
            if (escape.letter == *in) {
                *out++ = escape.byte;
                break;
            }
        }
    }
    *out = 0;
    return static_cast<int>(out - text);
}

std::size_t EscapeBytes(std::span<const BYTE> bytes, std::span<WCHAR> out) {
    if (out.empty()) return 0;
    std::size_t used = 0;
    auto put = [&](std::u16string_view piece) {
        // A piece goes in whole or not at all, and >= keeps one unit for the terminator: 5 units
        // hold \x01 and the closing zero.
        if (used + piece.size() >= out.size()) return false;
        for (char16_t unit : piece) out[used++] = unit;
        return true;
    };
    constexpr char16_t kHex[] = u"0123456789ABCDEF";
    for (BYTE byte : bytes) {
        char16_t piece[4] = {u'\\', 0, 0, 0};
        std::size_t length = 2;
        // The backslash lies in the printable range, so it must be tested before that range or it
        // would go out unescaped.
        if (byte == '\\') {
            piece[1] = u'\\';
        } else if (byte >= 0x20 && byte < 0x7F) {
            piece[0] = byte;
            length = 1;
        } else {
            const Escape* known = nullptr;
            for (const Escape& escape : kEscapes) {
                if (static_cast<BYTE>(escape.byte) == byte) known = &escape;
            }
            if (known) {
                piece[1] = static_cast<char16_t>(known->letter);
            } else {
                piece[1] = u'x';
                piece[2] = kHex[byte >> 4];
                piece[3] = kHex[byte & 0xF];
                length = 4;
            }
        }
        if (!put(std::u16string_view(piece, length))) break;
    }
    out[used] = 0;
    return used;
}
