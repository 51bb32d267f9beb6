// The platform's printf engine, shared by the narrow and the UTF-16 forms.
#include "ce/format.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "ce/text.h"
#include "wide_format_utf8.h"

namespace {

// The room of a bounded output, in units, one kept for the terminator. Once something does not
// fit, nothing more goes in.
class UnitRoom {
public:
    explicit UnitRoom(std::size_t capacity) : capacity_(capacity) {}

    bool full() const { return full_; }
    std::size_t used() const { return used_; }

    // Takes n units when all of them fit.
    bool take(std::size_t n) {
        if (full_) return false;
        if (used_ + n >= capacity_) {
            full_ = true;
            return false;
        }
        used_ += n;
        return true;
    }

    // Takes as many of n single units as fit.
    std::size_t takeUpTo(std::size_t n) {
        if (full_) return 0;
        const std::size_t fits = std::min(capacity_ - 1 - used_, n);  // used_ < capacity_ while not full
        used_ += fits;
        if (fits < n) full_ = true;
        return fits;
    }

private:
    std::size_t capacity_;
    std::size_t used_ = 0;
    bool full_ = false;
};

// Bounded output that never splits a character and always leaves room for the terminator.
template <typename Unit>
class Output {
public:
    Output(Unit* dst, std::size_t capacity) : dst_(dst), capacity_(capacity), room_(capacity) {}

    bool full() const { return room_.full(); }
    std::size_t count() const { return room_.used(); }

    void putUnit(Unit u) {
        if (room_.take(1)) dst_[room_.used() - 1] = u;
    }

    // Appends an ASCII character count times, as far as there is room.
    void putRepeated(char c, int count) {
        if (count <= 0) return;
        const std::size_t at = room_.used();
        std::fill_n(dst_ + at, room_.takeUpTo(static_cast<std::size_t>(count)), static_cast<Unit>(c));
    }

    // Appends ASCII characters, as far as there is room: what putChar would do with each.
    void putAsciiRun(const char* ascii, std::size_t count) {
        const std::size_t at = room_.used();
        std::copy_n(ascii, room_.takeUpTo(count), dst_ + at);
    }

    // Appends one character given as a code point, in this output's encoding.
    void putChar(char32_t cp) {
        if (cp < 0x80) return putUnit(static_cast<Unit>(cp));
        Unit units[4];
        const std::size_t n = Encode(cp, units);
        const std::size_t at = room_.used();
        if (room_.take(n)) std::copy_n(units, n, dst_ + at);
    }

    void terminate() {
        if (capacity_ > 0) dst_[std::min(room_.used(), capacity_ - 1)] = 0;
    }

    // One character in this output's encoding; the number of units.
    static std::size_t Encode(char32_t cp, Unit* out);

private:
    Unit* dst_;
    std::size_t capacity_;
    UnitRoom room_;
};

template <>
std::size_t Output<char>::Encode(char32_t cp, char* out) {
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
std::size_t Output<WCHAR>::Encode(char32_t cp, WCHAR* out) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out[0] = static_cast<WCHAR>(0xD800 + (cp >> 10));
        out[1] = static_cast<WCHAR>(0xDC00 + (cp & 0x3FF));
        return 2;
    }
    out[0] = static_cast<WCHAR>(cp);
    return 1;
}

// The UTF-16 form's output, given in UTF-8 as it is made: room is counted in UTF-16 units as
// Output<WCHAR> counts it, and the units go on as the conversion of the finished UTF-16 text
// would give them (a pair of surrogates as one character, a lone one as U+FFFD, nothing after
// a zero unit), so the bytes are those of formatting in UTF-16 and converting afterwards.
class Utf8OfUtf16Output {
public:
    Utf8OfUtf16Output(char* dst, std::size_t dstBytes, std::size_t capacityUnits)
        : dst_(dst), dstBytes_(dstBytes), room_(capacityUnits) {}

    bool full() const { return room_.full(); }
    std::size_t count() const { return bytes_; }

    void putUnit(WCHAR u) {
        if (room_.take(1) && !putAscii(u)) convert(u);
    }

    void putRepeated(char c, int count) {
        if (count <= 0) return;
        const std::size_t n = room_.takeUpTo(static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < n; ++i) {
            if (!putAscii(static_cast<unsigned char>(c))) convert(static_cast<unsigned char>(c));
        }
    }

    void putAsciiRun(const char* ascii, std::size_t count) {
        const std::size_t n = room_.takeUpTo(count);
        if (pendingHigh_ != 0 || ended_) {
            for (std::size_t i = 0; i < n; ++i) convert(static_cast<WCHAR>(ascii[i]));
            return;
        }
        const std::size_t fits = std::min(n, dstBytes_ - 1 - bytes_);
        std::copy_n(ascii, fits, dst_ + bytes_);
        bytes_ += fits;
        if (fits < n) ended_ = true;
    }

    void putChar(char32_t cp) {
        if (!room_.take(cp >= 0x10000 ? 2 : 1) || putAscii(cp)) return;
        if (cp < 0x10000) return convert(static_cast<WCHAR>(cp));
        cp -= 0x10000;
        convert(static_cast<WCHAR>(0xD800 + (cp >> 10)));
        convert(static_cast<WCHAR>(0xDC00 + (cp & 0x3FF)));
    }

    void terminate() {
        if (pendingHigh_) put(kReplacement);
        pendingHigh_ = 0;
        if (dstBytes_ > 0) dst_[bytes_] = 0;
    }

private:
    static constexpr char32_t kReplacement = 0xFFFD;

    // The usual case, inline: ASCII other than zero with nothing pending and room for it.
    bool putAscii(char32_t cp) {
        if (cp - 1 >= 0x7F || pendingHigh_ != 0 || ended_ || bytes_ + 2 > dstBytes_) return false;
        dst_[bytes_++] = static_cast<char>(cp);
        return true;
    }

    void convert(WCHAR u) {
        if (pendingHigh_) {
            const char32_t high = pendingHigh_;
            pendingHigh_ = 0;
            if (u >= 0xDC00 && u <= 0xDFFF) return put(0x10000 + ((high - 0xD800) << 10) + (u - 0xDC00u));
            put(kReplacement);
        }
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (!ended_) pendingHigh_ = u;
        } else if (u == 0) {
            ended_ = true;  // the UTF-16 text ends at its first zero unit
        } else {
            put(u >= 0xDC00 && u <= 0xDFFF ? kReplacement : char32_t{u});
        }
    }

    // Appends one character while the text has not ended and there is room for it and the
    // terminator; the first that does not fit ends the text.
    void put(char32_t cp) {
        if (ended_) return;
        if (cp < 0x80 && bytes_ + 2 <= dstBytes_) {  // most text is ASCII
            dst_[bytes_++] = static_cast<char>(cp);
            return;
        }
        char bytes[4];
        const std::size_t n = Output<char>::Encode(cp, bytes);
        if (bytes_ + n + 1 > dstBytes_) {
            ended_ = true;
            return;
        }
        std::copy_n(bytes, n, dst_ + bytes_);
        bytes_ += n;
    }

    char* dst_;
    std::size_t dstBytes_;
    UnitRoom room_;
    std::size_t bytes_ = 0;
    char32_t pendingHigh_ = 0;
    bool ended_ = false;
};

// Reads characters of a narrow (UTF-8) or UTF-16 argument, at most maxUnits source units.
struct TextArg {
    const char* narrow = nullptr;
    const WCHAR* wide = nullptr;

    // Each character in turn to `fn`; in narrow text a run of ASCII characters goes to `run`
    // whole, as (pointer, count).
    template <typename Run, typename Fn>
    void forEachRun(std::size_t maxUnits, Run&& run, Fn&& fn) const {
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
        // The text ends at its zero byte or after maxUnits bytes; a zero is no continuation byte.
        auto* s = reinterpret_cast<const unsigned char*>(narrow);
        for (std::size_t i = 0; i < maxUnits && s[i] != 0;) {
            std::size_t end = i;
            while (end < maxUnits && s[end] != 0 && s[end] < 0x80) ++end;
            if (end > i) {
                run(narrow + i, end - i);
                i = end;
                continue;
            }
            unsigned char c = s[i++];
            int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
            char32_t cp = extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
            bool ok = extra > 0;
            for (int k = 0; ok && k < extra; ++k) {
                if (i >= maxUnits || (s[i] & 0xC0) != 0x80)
                    ok = false;
                else
                    cp = (cp << 6) | (s[i++] & 0x3F);
            }
            fn(ok ? cp : 0xFFFD);
        }
    }

    template <typename Fn>
    void forEach(std::size_t maxUnits, Fn&& fn) const {
        forEachRun(
            maxUnits,
            [&](const char* ascii, std::size_t count) {
                for (std::size_t i = 0; i < count; ++i) fn(static_cast<char32_t>(ascii[i]));
            },
            fn);
    }

    std::size_t length(std::size_t maxUnits) const {
        std::size_t chars = 0;
        forEach(maxUnits, [&](char32_t) { ++chars; });
        return chars;
    }
};

// One parsed conversion. A precision of -1 means none was given, which differs from 0: integers
// then use 1 and text is not cut.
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
    // Capping at one above the maximum on each digit keeps a long run of digits from overflowing,
    // and clampCount then brings it to the maximum. No digits at all give 0.
    for (; *p >= '0' && *p <= '9'; ++p) value = std::min<long long>(value * 10 + (*p - '0'), kMaxCount + 1LL);
    count = clampCount(value);
    return p;
}

template <typename Out>
void pad(Out& out, int count, char with) {
    out.putRepeated(with, count);
}

template <typename Out>
void emitText(Out& out, const Spec& spec, const TextArg& text) {
    static const char kNull[] = "(null)";
    TextArg shown = text;
    if (!shown.narrow && !shown.wide) shown.narrow = kNull;
    std::size_t maxUnits = spec.precision >= 0 ? static_cast<std::size_t>(spec.precision) : SIZE_MAX;
    auto put = [&](char32_t cp) { out.putChar(cp); };
    auto putAscii = [&](const char* ascii, std::size_t count) { out.putAsciiRun(ascii, count); };
    if (spec.width <= 0) {  // only a width needs the length: without one the text is read once
        shown.forEachRun(maxUnits, putAscii, put);
        return;
    }
    int chars = static_cast<int>(shown.length(maxUnits));
    int fill = spec.width > chars ? spec.width - chars : 0;
    if (!spec.left) pad(out, fill, ' ');
    shown.forEachRun(maxUnits, putAscii, put);
    if (spec.left) pad(out, fill, ' ');
}

template <typename Out>
void emitInteger(Out& out, const Spec& spec, std::uintmax_t magnitude, bool negative, int base, bool upper,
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

// Formats into `out`, which is ready for output (it has room for at least its terminator).
template <typename Unit, typename Out>
std::size_t formatInto(Out& out, const Unit* format, std::va_list args) {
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

template <typename Unit>
std::size_t formatV(Unit* dst, std::size_t capacity, const Unit* format, std::va_list args) {
    if (!dst || capacity == 0) return 0;
    Output<Unit> out(dst, capacity);
    return formatInto(out, format, args);
}

}  // namespace

std::size_t FormatTextV(char* dst, std::size_t dstBytes, const char* format, std::va_list args) {
    return formatV<char>(dst, dstBytes, format, args);
}

std::size_t FormatText(char* dst, std::size_t dstBytes, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    // formatV walks its own copy of the list, so this one is still to be ended here.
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

std::size_t FormatWideAsUtf8V(char* dst, std::size_t dstBytes, std::size_t wideUnits, const WCHAR* format,
                              std::va_list args) {
    if (!dst || dstBytes == 0) return 0;
    if (wideUnits == 0) {
        dst[0] = 0;
        return 0;
    }
    Utf8OfUtf16Output out(dst, dstBytes, wideUnits);
    return formatInto(out, format, args);
}
