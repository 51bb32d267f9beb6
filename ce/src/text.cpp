#include "ce/text.h"

#include <cstring>

std::size_t WcsLen(const WCHAR* text) {
    if (!text) return 0;
    std::size_t n = 0;
    while (text[n]) ++n;
    return n;
}

std::size_t WcsLenBounded(const WCHAR* text, std::size_t maxUnits) {
    if (!text) return 0;
    std::size_t n = 0;
    while (n < maxUnits && text[n]) ++n;
    return n;
}

// With dstUnits 4, "abcdef" is stored as "abc" plus terminator and 3 is returned, the same result
// as for "abc" itself. A null src gives an empty string.
std::size_t WcsCopy(WCHAR* dst, std::size_t dstUnits, const WCHAR* src) {
    if (!dst || dstUnits == 0) return 0;
    std::size_t n = 0;
    if (src) {
        while (n + 1 < dstUnits && src[n]) {
            dst[n] = src[n];
            ++n;
        }
    }
    dst[n] = 0;
    return n;
}

// Capitals in both ranges lie 32 below their small letters, so 0xC4 becomes 0xE4. Units outside
// them fold to themselves.
WCHAR WcsFoldCase(WCHAR unit) {
    if (unit >= u'A' && unit <= u'Z') return static_cast<WCHAR>(unit + 32);
    // Latin-1 capitals except the multiplication sign.
    if (unit >= 0xC0 && unit <= 0xDE && unit != 0xD7) return static_cast<WCHAR>(unit + 32);
    return unit;
}

namespace {
const WCHAR kEmpty[] = {0};
const WCHAR* orEmpty(const WCHAR* s) { return s ? s : kEmpty; }

template <bool FoldCase>
int compare(const WCHAR* a, const WCHAR* b, std::size_t maxUnits) {
    // Null compares equal to an empty string.
    a = orEmpty(a);
    b = orEmpty(b);
    for (std::size_t i = 0; i < maxUnits; ++i) {
        WCHAR ca = FoldCase ? WcsFoldCase(a[i]) : a[i];
        WCHAR cb = FoldCase ? WcsFoldCase(b[i]) : b[i];
        if (ca != cb) return ca < cb ? -1 : 1;
        // Both strings end here; going on would read past their terminators.
        if (ca == 0) return 0;
    }
    return 0;
}
}  // namespace

int WcsCmp(const WCHAR* a, const WCHAR* b) { return compare<false>(a, b, SIZE_MAX); }
int WcsICmp(const WCHAR* a, const WCHAR* b) { return compare<true>(a, b, SIZE_MAX); }
int WcsNICmp(const WCHAR* a, const WCHAR* b, std::size_t maxUnits) { return compare<true>(a, b, maxUnits); }

namespace {
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 character at s[i..n), advancing i.
char32_t decodeUtf8(const unsigned char* s, std::size_t n, std::size_t& i) {
    unsigned char c = s[i++];
    if (c < 0x80) return c;
    int extra;
    char32_t cp;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else
        return kReplacement;
    for (int k = 0; k < extra; ++k) {
        if (i >= n || (s[i] & 0xC0) != 0x80) return kReplacement;
        cp = (cp << 6) | (s[i++] & 0x3F);
    }
    static constexpr char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
    return cp;
}

// Decodes one UTF-16 character at s[i..n), advancing i.
char32_t decodeUtf16(const WCHAR* s, std::size_t n, std::size_t& i) {
    char32_t u = s[i++];
    if (u >= 0xD800 && u <= 0xDBFF) {
        if (i < n && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
            char32_t low = s[i++];
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            return 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        }
        return kReplacement;
    }
    if (u >= 0xDC00 && u <= 0xDFFF) return kReplacement;
    return u;
}

// Both size helpers must agree with the put functions below, since callers use them to check room
// and to advance.
std::size_t utf16Units(char32_t cp) { return cp >= 0x10000 ? 2 : 1; }
std::size_t utf8Bytes(char32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

void putUtf16(char32_t cp, WCHAR* out) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out[0] = static_cast<WCHAR>(0xD800 + (cp >> 10));
        out[1] = static_cast<WCHAR>(0xDC00 + (cp & 0x3FF));
    } else {
        out[0] = static_cast<WCHAR>(cp);
    }
}

void putUtf8(char32_t cp, char* out) {
    auto* o = reinterpret_cast<unsigned char*>(out);
    if (cp < 0x80) {
        o[0] = static_cast<unsigned char>(cp);
        return;
    }
    if (cp < 0x800) {
        o[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        o[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return;
    }
    if (cp < 0x10000) {
        o[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        o[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        o[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return;
    }
    o[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
    o[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
    o[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    o[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
}
}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // Enough for the whole result: a sequence of one to three bytes gives one unit, four bytes
    // give two.
    out.reserve(text.size());
    auto* s = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        WCHAR units[2];
        char32_t cp = decodeUtf8(s, text.size(), i);
        putUtf16(cp, units);
        out.append(units, utf16Units(cp));
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char bytes[4];
        char32_t cp = decodeUtf16(text.data(), text.size(), i);
        putUtf8(cp, bytes);
        out.append(bytes, utf8Bytes(cp));
    }
    return out;
}

std::size_t Utf8ToUtf16(const char* src, WCHAR* dst, std::size_t dstUnits) {
    if (!dst || dstUnits == 0) return 0;
    std::size_t written = 0;
    if (src) {
        auto* s = reinterpret_cast<const unsigned char*>(src);
        std::size_t n = std::strlen(src);
        for (std::size_t i = 0; i < n;) {
            char32_t cp = decodeUtf8(s, n, i);
            // The extra 1 keeps room for the terminator. Checking the whole character first means
            // a surrogate pair is never split.
            if (written + utf16Units(cp) + 1 > dstUnits) break;
            putUtf16(cp, dst + written);
            written += utf16Units(cp);
        }
    }
    dst[written] = 0;
    return written;
}

std::size_t Utf16ToUtf8(const WCHAR* src, char* dst, std::size_t dstBytes) {
    if (!dst || dstBytes == 0) return 0;
    std::size_t written = 0;
    if (src) {
        std::size_t n = WcsLen(src);
        for (std::size_t i = 0; i < n;) {
            if (src[i] < 0x80) {  // most text is ASCII: one byte each
                if (written + 2 > dstBytes) break;
                dst[written++] = static_cast<char>(src[i++]);
                continue;
            }
            char32_t cp = decodeUtf16(src, n, i);
            if (written + utf8Bytes(cp) + 1 > dstBytes) break;
            putUtf8(cp, dst + written);
            written += utf8Bytes(cp);
        }
    }
    dst[written] = 0;
    return written;
}

// Drops the high byte of each unit without replacement, so 0x20AC becomes 0xAC.
std::size_t NarrowLowBytes(const WCHAR* src, char* dst, std::size_t dstBytes) {
    if (!dst || dstBytes == 0) return 0;
    std::size_t n = 0;
    if (src) {
        while (n + 1 < dstBytes && src[n]) {
            dst[n] = static_cast<char>(src[n] & 0xFF);
            ++n;
        }
    }
    dst[n] = 0;
    return n;
}

// The result has one byte per unit; a unit such as 0x0100 becomes a zero byte inside it.
std::string NarrowLowBytes(std::u16string_view text) {
    std::string out(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char>(text[i] & 0xFF);
    return out;
}
