// The platform's printf engine, shared by the narrow and the UTF-16 forms.
#include "ce/format.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "ce/text.h"

namespace {

// Bounded output that never splits a character and always leaves room for the terminator.
template <typename Unit>
class Output {
public:
    Output(Unit* dst, std::size_t capacity) : dst_(dst), capacity_(capacity) {}

    bool full() const { return full_; }
    std::size_t count() const { return count_; }

    void putUnit(Unit u) {
        if (full_) return;
        if (count_ + 1 >= capacity_) {
            full_ = true;
            return;
        }
        dst_[count_++] = u;
    }

    // Appends an ASCII character count times, as far as there is room.
    void putRepeated(char c, int count) {
        if (full_ || count <= 0) return;
        const std::size_t room = capacity_ - 1 - count_;  // count_ < capacity_ while not full
        const std::size_t n = std::min(room, static_cast<std::size_t>(count));
        std::fill_n(dst_ + count_, n, static_cast<Unit>(c));
        count_ += n;
        if (n < static_cast<std::size_t>(count)) full_ = true;
    }

    // Appends one character given as a code point, in this output's encoding.
    void putChar(char32_t cp) {
        Unit units[4];
        std::size_t n = encode(cp, units);
        if (full_) return;
        if (count_ + n >= capacity_) {
            full_ = true;
            return;
        }
        for (std::size_t i = 0; i < n; ++i) dst_[count_++] = units[i];
    }

    void terminate() {
        if (capacity_ > 0) dst_[count_ < capacity_ ? count_ : capacity_ - 1] = 0;
    }

private:
    static std::size_t encode(char32_t cp, Unit* out);

    Unit* dst_;
    std::size_t capacity_;
    std::size_t count_ = 0;
    bool full_ = false;
};

template <>
std::size_t Output<char>::encode(char32_t cp, char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

template <>
std::size_t Output<WCHAR>::encode(char32_t cp, WCHAR* out) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out[0] = static_cast<WCHAR>(0xD800 + (cp >> 10));
        out[1] = static_cast<WCHAR>(0xDC00 + (cp & 0x3FF));
        return 2;
    }
    out[0] = static_cast<WCHAR>(cp);
    return 1;
}

// Reads characters of a narrow (UTF-8) or UTF-16 argument, at most maxUnits source units.
struct TextArg {
    const char* narrow = nullptr;
    const WCHAR* wide = nullptr;

    template <typename Fn>
    void forEach(std::size_t maxUnits, Fn&& fn) const {
        if (wide) {
            std::size_t n = WcsLenBounded(wide, maxUnits);
            for (std::size_t i = 0; i < n;) {
                char32_t u = wide[i++];
                if (u >= 0xD800 && u <= 0xDBFF && i < n && wide[i] >= 0xDC00 && wide[i] <= 0xDFFF) {
                    u = 0x10000 + ((u - 0xD800) << 10) + (wide[i++] - 0xDC00);
                } else if (u >= 0xD800 && u <= 0xDFFF) {
                    u = 0xFFFD;
                }
                fn(u);
            }
            return;
        }
        std::size_t n = 0;
        while (n < maxUnits && narrow[n]) ++n;
        auto* s = reinterpret_cast<const unsigned char*>(narrow);
        for (std::size_t i = 0; i < n;) {
            unsigned char c = s[i++];
            if (c < 0x80) {
                fn(c);
                continue;
            }
            int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
            char32_t cp = extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
            bool ok = extra > 0;
            for (int k = 0; ok && k < extra; ++k) {
                if (i >= n || (s[i] & 0xC0) != 0x80)
                    ok = false;
                else
                    cp = (cp << 6) | (s[i++] & 0x3F);
            }
            fn(ok ? cp : 0xFFFD);
        }
    }

    std::size_t length(std::size_t maxUnits) const {
        std::size_t chars = 0;
        forEach(maxUnits, [&](char32_t) { ++chars; });
        return chars;
    }
};

struct Spec {
    bool left = false, plus = false, space = false, alternate = false, zero = false;
    int width = 0;
    int precision = -1;
    enum class Length { None, Char, Short, Long, LongLong, Size, Max, PtrDiff } length = Length::None;
    bool forceNarrow = false, forceWide = false;  // h / l on s, S, c, C
};

// Widths and precisions are clamped here: the sums made of them stay inside an int, and no
// output is that long anyway (padding stops at the end of the buffer).
constexpr int kMaxCount = INT_MAX / 4;

int clampCount(long long count) { return count > kMaxCount ? kMaxCount : static_cast<int>(count); }

template <typename Unit>
const Unit* readCount(const Unit* p, int& count) {
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) value = std::min<long long>(value * 10 + (*p - '0'), kMaxCount + 1LL);
    count = clampCount(value);
    return p;
}

template <typename Unit>
void pad(Output<Unit>& out, int count, char with) {
    out.putRepeated(with, count);
}

template <typename Unit>
void emitText(Output<Unit>& out, const Spec& spec, const TextArg& text) {
    static const char kNull[] = "(null)";
    TextArg shown = text;
    if (!shown.narrow && !shown.wide) shown.narrow = kNull;
    std::size_t maxUnits = spec.precision >= 0 ? static_cast<std::size_t>(spec.precision) : SIZE_MAX;
    auto put = [&](char32_t cp) { out.putChar(cp); };
    if (spec.width <= 0) {  // only a width needs the length: without one the text is read once
        shown.forEach(maxUnits, put);
        return;
    }
    int chars = static_cast<int>(shown.length(maxUnits));
    int fill = spec.width > chars ? spec.width - chars : 0;
    if (!spec.left) pad(out, fill, ' ');
    shown.forEach(maxUnits, put);
    if (spec.left) pad(out, fill, ' ');
}

template <typename Unit>
void emitInteger(Output<Unit>& out, const Spec& spec, std::uintmax_t magnitude, bool negative, int base, bool upper,
                 const char* prefix) {
    char digits[72];
    int n = 0;
    const char* table = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    while (magnitude) {
        digits[n++] = table[magnitude % static_cast<unsigned>(base)];
        magnitude /= static_cast<unsigned>(base);
    }
    int precision = spec.precision < 0 ? 1 : spec.precision;
    int zeros = precision > n ? precision - n : 0;
    if (base == 8 && spec.alternate && zeros == 0 && (n == 0 || digits[n - 1] != '0')) zeros = 1;
    const char* sign = negative ? "-" : spec.plus ? "+" : spec.space ? " " : "";
    if (!prefix) prefix = "";
    int body = static_cast<int>(std::strlen(sign) + std::strlen(prefix)) + zeros + n;
    int fill = spec.width > body ? spec.width - body : 0;
    bool zeroFill = spec.zero && !spec.left && spec.precision < 0;
    if (!spec.left && !zeroFill) pad(out, fill, ' ');
    for (const char* p = sign; *p; ++p) out.putChar(static_cast<unsigned char>(*p));
    for (const char* p = prefix; *p; ++p) out.putChar(static_cast<unsigned char>(*p));
    if (zeroFill) pad(out, fill, '0');
    pad(out, zeros, '0');
    while (n) out.putChar(static_cast<unsigned char>(digits[--n]));
    if (spec.left) pad(out, fill, ' ');
}

std::intmax_t signedArg(const Spec& spec, std::va_list& args) {
    switch (spec.length) {
        case Spec::Length::Char: return static_cast<signed char>(va_arg(args, int));
        case Spec::Length::Short: return static_cast<short>(va_arg(args, int));
        case Spec::Length::Long: return va_arg(args, long);
        case Spec::Length::LongLong: return va_arg(args, long long);
        case Spec::Length::Size: return static_cast<std::intmax_t>(va_arg(args, std::size_t));
        case Spec::Length::Max: return va_arg(args, std::intmax_t);
        case Spec::Length::PtrDiff: return va_arg(args, std::ptrdiff_t);
        case Spec::Length::None: break;
    }
    return va_arg(args, int);
}

std::uintmax_t unsignedArg(const Spec& spec, std::va_list& args) {
    switch (spec.length) {
        case Spec::Length::Char: return static_cast<unsigned char>(va_arg(args, unsigned));
        case Spec::Length::Short: return static_cast<unsigned short>(va_arg(args, unsigned));
        case Spec::Length::Long: return va_arg(args, unsigned long);
        case Spec::Length::LongLong: return va_arg(args, unsigned long long);
        case Spec::Length::Size: return va_arg(args, std::size_t);
        case Spec::Length::Max: return va_arg(args, std::uintmax_t);
        case Spec::Length::PtrDiff: return static_cast<std::uintmax_t>(va_arg(args, std::ptrdiff_t));
        case Spec::Length::None: break;
    }
    return va_arg(args, unsigned);
}

template <typename Unit>
std::size_t formatV(Unit* dst, std::size_t capacity, const Unit* format, std::va_list args) {
    if (!dst || capacity == 0) return 0;
    Output<Unit> out(dst, capacity);
    constexpr bool kWideFormat = sizeof(Unit) == 2;
    if (!format) {
        out.terminate();
        return 0;
    }
    std::va_list ap;
    va_copy(ap, args);
    for (const Unit* p = format; *p && !out.full();) {
        if (*p != '%') {
            out.putUnit(*p++);
            continue;
        }
        const Unit* start = p++;
        Spec spec;
        for (bool more = true; more && *p;) {
            switch (*p) {
                case '-':
                    spec.left = true;
                    ++p;
                    break;
                case '+':
                    spec.plus = true;
                    ++p;
                    break;
                case ' ':
                    spec.space = true;
                    ++p;
                    break;
                case '#':
                    spec.alternate = true;
                    ++p;
                    break;
                case '0':
                    spec.zero = true;
                    ++p;
                    break;
                default: more = false;
            }
        }
        if (*p == '*') {
            // A negative width means left-justified; INT_MIN has no positive counterpart.
            const long long width = va_arg(ap, int);
            if (width < 0) spec.left = true;
            spec.width = clampCount(width < 0 ? -width : width);
            ++p;
        } else {
            p = readCount(p, spec.width);
        }
        if (*p == '.') {
            ++p;
            spec.precision = 0;
            if (*p == '*') {
                const int precision = va_arg(ap, int);
                spec.precision = precision < 0 ? -1 : clampCount(precision);
                ++p;
            } else {
                p = readCount(p, spec.precision);
            }
        }
        switch (*p) {
            case 'h':
                ++p;
                if (*p == 'h') {
                    spec.length = Spec::Length::Char;
                    ++p;
                } else {
                    spec.length = Spec::Length::Short;
                }
                spec.forceNarrow = true;
                break;
            case 'l':
                ++p;
                if (*p == 'l') {
                    spec.length = Spec::Length::LongLong;
                    ++p;
                } else {
                    spec.length = Spec::Length::Long;
                }
                spec.forceWide = true;
                break;
            case 'w':
                ++p;
                spec.forceWide = true;
                break;
            case 'z':
                ++p;
                spec.length = Spec::Length::Size;
                break;
            case 'j':
                ++p;
                spec.length = Spec::Length::Max;
                break;
            case 't':
                ++p;
                spec.length = Spec::Length::PtrDiff;
                break;
            case 'I':
                if (p[1] == '6' && p[2] == '4') {
                    spec.length = Spec::Length::LongLong;
                    p += 3;
                } else if (p[1] == '3' && p[2] == '2') {
                    spec.length = Spec::Length::None;
                    p += 3;
                }
                break;
            default: break;
        }
        Unit conversion = *p;
        if (!conversion) break;
        ++p;
        switch (conversion) {
            case 'd':
            case 'i': {
                std::intmax_t v = signedArg(spec, ap);
                std::uintmax_t magnitude = v < 0 ? static_cast<std::uintmax_t>(0) - static_cast<std::uintmax_t>(v)
                                                 : static_cast<std::uintmax_t>(v);
                emitInteger(out, spec, magnitude, v < 0, 10, false, nullptr);
                break;
            }
            case 'u': emitInteger(out, spec, unsignedArg(spec, ap), false, 10, false, nullptr); break;
            case 'o': emitInteger(out, spec, unsignedArg(spec, ap), false, 8, false, nullptr); break;
            case 'x':
            case 'X': {
                std::uintmax_t v = unsignedArg(spec, ap);
                const char* prefix = spec.alternate && v ? (conversion == 'x' ? "0x" : "0X") : nullptr;
                emitInteger(out, spec, v, false, 16, conversion == 'X', prefix);
                break;
            }
            case 'p': {
                Spec pointerSpec = spec;
                pointerSpec.precision = static_cast<int>(2 * sizeof(void*));
                auto v = reinterpret_cast<std::uintptr_t>(va_arg(ap, void*));
                emitInteger(out, pointerSpec, v, false, 16, true, nullptr);
                break;
            }
            case 'c':
            case 'C': {
                // %c is the format's own width; %C the other one, as with strings.
                int v = va_arg(ap, int);
                bool wideArg = (conversion == 'c') == kWideFormat;
                if (spec.forceNarrow) wideArg = false;
                if (spec.forceWide) wideArg = true;
                char32_t cp = wideArg ? static_cast<char16_t>(v) : static_cast<unsigned char>(v);
                int fill = spec.width > 1 ? spec.width - 1 : 0;
                if (!spec.left) pad(out, fill, ' ');
                out.putChar(cp);
                if (spec.left) pad(out, fill, ' ');
                break;
            }
            case 's':
            case 'S': {
                bool wideArg = (conversion == 's') == kWideFormat;
                if (spec.forceNarrow) wideArg = false;
                if (spec.forceWide) wideArg = true;
                TextArg text;
                if (wideArg)
                    text.wide = va_arg(ap, const WCHAR*);
                else
                    text.narrow = va_arg(ap, const char*);
                emitText(out, spec, text);
                break;
            }
            case '%': out.putUnit('%'); break;
            default:
                // Unknown conversion: shown as written, consuming no argument.
                for (const Unit* q = start; q < p; ++q) out.putUnit(*q);
                break;
        }
    }
    va_end(ap);
    out.terminate();
    return out.count();
}

}  // namespace

std::size_t FormatTextV(char* dst, std::size_t dstBytes, const char* format, std::va_list args) {
    return formatV<char>(dst, dstBytes, format, args);
}

std::size_t FormatText(char* dst, std::size_t dstBytes, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::size_t n = formatV<char>(dst, dstBytes, format, args);
    va_end(args);
    return n;
}

std::size_t FormatWideV(WCHAR* dst, std::size_t dstUnits, const WCHAR* format, std::va_list args) {
    return formatV<WCHAR>(dst, dstUnits, format, args);
}

std::size_t FormatWide(WCHAR* dst, std::size_t dstUnits, const WCHAR* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::size_t n = formatV<WCHAR>(dst, dstUnits, format, args);
    va_end(args);
    return n;
}
