#include "profile_text.h"

#include <cstdint>
#include <cstdio>

namespace sim {
namespace {

// The code point of the UTF-8 sequence at `at` and its length; length 0 for a broken sequence.
std::uint32_t DecodeUtf8(std::string_view text, std::size_t at, std::size_t& length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at);
    // 0xC0 and 0xC1 count as broken, because they could only encode values below 0x80 that already
    // fit in one byte.
    std::size_t count = first >= 0xF0 && first < 0xF5 ? 4 : first >= 0xE0 ? 3 : first >= 0xC2 && first < 0xE0 ? 2 : 0;
    length = 0;
    if (count == 0 || at + count > text.size()) return 0;
    // Keeps the payload bits of the lead byte. For C3 A9 the mask is 0x1F, which leaves 3, and the
    // next byte makes it 3 << 6 | 0x29 = 0xE9.
    std::uint32_t code = first & (0x7F >> count);
    for (std::size_t i = 1; i < count; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    // Two-byte sequences need no check here, since a lead byte of 0xC2 or more already gives at
    // least 0x80.
    const bool overlong = (count == 3 && code < 0x800) || (count == 4 && code < 0x10000);
    if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    length = count;
    return code;
}

std::size_t QuotesAt(std::string_view text, std::size_t at, char quote) {
    std::size_t n = 0;
    while (at + n < text.size() && text[at + n] == quote) ++n;
    return n;
}

}  // namespace

std::optional<std::string> EscapeProfileText(std::string_view text, int& badLine, std::string& problem) {
    enum class In { Plain, Comment, Basic, MultiBasic, Literal, MultiLiteral } in = In::Plain;
    std::string out;
    out.reserve(text.size());
    int line = 1;
    std::size_t i = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {  // a byte-order mark, which the reader skips
        out.append(text.substr(0, 3));
        i = 3;
    }
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') ++line;
        const bool ascii = static_cast<unsigned char>(c) < 0x80;
        if (!ascii && (in == In::Literal || in == In::MultiLiteral)) {
            // A literal string has no escapes to write it with.
            badLine = line;
            problem = "a character that is not ASCII in a literal string ('...'): write it in a basic string (\"...\")";
            return std::nullopt;
        }
        switch (in) {
            case In::Plain:
                if (!ascii) {
                    badLine = line;
                    problem = "a character that is not ASCII outside a string or comment";
                    return std::nullopt;
                }
                if (c == '#') in = In::Comment;
                if (c == '"' || c == '\'') {
                    const std::size_t quotes = QuotesAt(text, i, c);
                    const bool multi = quotes >= 3;
                    in = c == '"' ? (multi ? In::MultiBasic : In::Basic) : (multi ? In::MultiLiteral : In::Literal);
                    if (quotes == 2) in = In::Plain;  // an empty string
                    const std::size_t taken = multi ? 3 : quotes == 2 ? 2 : 1;
                    out.append(text.substr(i, taken));
                    i += taken;
                    continue;
                }
                break;
            case In::Comment:
                if (c == '\n') in = In::Plain;
                break;
            case In::Literal:
                if (c == '\'' || c == '\n') in = In::Plain;
                break;
            case In::MultiLiteral:
            case In::MultiBasic: {
                const char quote = in == In::MultiLiteral ? '\'' : '"';
                if (c == quote && QuotesAt(text, i, quote) >= 3) {
                    // Up to two quotes before the closing three belong to the string.
                    const std::size_t quotes = QuotesAt(text, i, quote);
                    const std::size_t taken = quotes > 5 ? 5 : quotes;
                    out.append(text.substr(i, taken));
                    i += taken;
                    in = In::Plain;
                    continue;
                }
                if (in == In::MultiLiteral) break;
                [[fallthrough]];
            }
            case In::Basic:
                if (c == '\\' && i + 1 < text.size()) {
                    if (static_cast<unsigned char>(text[i + 1]) >= 0x80) {
                        badLine = line;
                        problem = "a backslash before a character that is not ASCII is no escape";
                        return std::nullopt;
                    }
                    if (text[i + 1] == '\n') ++line;
                    out.append(text.substr(i, 2));
                    i += 2;
                    continue;
                }
                if (in == In::Basic && (c == '"' || c == '\n')) in = In::Plain;
                if (!ascii) {
                    std::size_t length = 0;
                    const std::uint32_t code = DecodeUtf8(text, i, length);
                    if (length != 0) {
                        char escape[12];
                        std::snprintf(escape, sizeof escape, code > 0xFFFF ? "\\U%08X" : "\\u%04X",
                                      static_cast<unsigned>(code));
                        out += escape;
                        i += length;
                        continue;
                    }
                }
                break;
        }
        out += c;
        ++i;
    }
    return out;
}

}  // namespace sim
