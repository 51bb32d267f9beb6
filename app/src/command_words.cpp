#include "command_line.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <new>

#include "ce/text.h"

namespace {

constexpr std::size_t kArgument0Bytes = 512;
constexpr std::size_t kSettingsPathUnits = 260;

bool isSpaceByte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool isHighSurrogate(WCHAR unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(WCHAR unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// UTF-16 that names no characters (a lone surrogate) has no narrow form.
bool isConvertible(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isHighSurrogate(text[i])) {
            // A high surrogate at the very end fails too; for a complete pair the index also skips
            // the low half, which would otherwise be refused as a lone one.
            if (i + 1 == text.size() || !isLowSurrogate(text[i + 1])) return false;
            ++i;
        } else if (isLowSurrogate(text[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool ArgumentVector::Split(const WCHAR* modulePath, const WCHAR* commandLine) {
    try {
        std::u16string_view wide = commandLine ? std::u16string_view(commandLine) : std::u16string_view();
        if (!isConvertible(wide)) return false;
        std::string narrow = Utf16ToUtf8(wide);

        char argument0[kArgument0Bytes];
        std::size_t argument0Bytes = Utf16ToUtf8(modulePath, argument0, sizeof argument0);

        // Word texts never grow: each takes at most its share of the line plus a terminator.
        text_.assign(argument0, argument0 + argument0Bytes);
        text_.push_back('\0');
        text_.reserve(text_.size() + narrow.size() + 1);
        std::vector<std::size_t> starts{0};

        std::size_t at = 0;
        while (true) {
            while (at < narrow.size() && isSpaceByte(narrow[at])) ++at;
            if (at == narrow.size()) break;
            starts.push_back(text_.size());
            bool quoted = false;
            for (; at < narrow.size(); ++at) {
                char c = narrow[at];
                if (c == '"') {
                    quoted = !quoted;
                } else if (!quoted && isSpaceByte(c)) {
                    break;
                } else {
                    text_.push_back(c);
                }
            }
            text_.push_back('\0');
        }

        words_.clear();
        words_.reserve(starts.size() + 1);
        for (std::size_t start : starts) words_.push_back(text_.data() + start);
        words_.push_back(nullptr);
        return true;
    } catch (const std::bad_alloc&) { return false; }
}

LONG ParseNumberWord(const char* word) {
    if (!word) return 0;
    // Base 0 knows hexadecimal and octal only: newer C libraries also read "0b" as binary, where
    // the number is the 0 before the "b".
    const char* digits = word;
    while (std::isspace(static_cast<unsigned char>(*digits))) ++digits;
    if (*digits == '+' || *digits == '-') ++digits;
    // The sign was skipped above so that "-0b1" gives 0 just as "0b1" does.
    if (digits[0] == '0' && (digits[1] == 'b' || digits[1] == 'B')) return 0;
    long long value = std::strtoll(word, nullptr, 0);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<LONG>(value);
}

// "\Windows\Tandrel.exe" becomes "\Windows\Tandrel.ini". The cut counts characters and does not
// look for a dot; a path of fewer than three characters gives just "ini".
std::string SettingsPathFromModulePath(const WCHAR* modulePath) {
    std::size_t units = WcsLenBounded(modulePath, kSettingsPathUnits);
    std::string path = NarrowLowBytes(std::u16string_view(modulePath, units));
    path.resize(path.size() >= 3 ? path.size() - 3 : 0);
    return path + "ini";
}
