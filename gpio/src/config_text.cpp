#include "config_text.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "ce/text.h"
#include "decimal_text.h"

namespace {

constexpr bool IsBlank(char16_t c) { return c == u' '; }

// One token, lower-cased (A-Z only), held in a fixed buffer so that parsing allocates nothing.
class Token {
public:
    // Counts characters even once the array is full, so that TooLong can tell an overlong token
    // from one that just fits: 511 characters pass, 512 do not.
    void Append(char16_t c) {
        if (size_ < units_.size()) units_[size_] = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
        ++size_;
    }
    bool TooLong() const { return size_ > PinConfigTokenUnits; }
    // A token that is too long views as empty, because its count may exceed the array. Callers
    // therefore test TooLong before they trust the view.
    std::u16string_view View() const { return {units_.data(), TooLong() ? 0 : size_}; }

private:
    std::array<char16_t, PinConfigTokenUnits + 1> units_;
    std::size_t size_ = 0;
};

class TextCursor {
public:
    explicit TextCursor(const WCHAR* text) : rest_(text ? text : u"", WcsLen(text)) {}
    bool AtEnd() const { return rest_.empty(); }
    template <class Pred>
    void SkipWhile(Pred skip) {
        while (!rest_.empty() && skip(rest_.front())) rest_.remove_prefix(1);
    }
    // The stopping character stays in the cursor; the caller has to skip it before taking the next
    // token.
    template <class Pred>
    void TakeUntil(Pred stop, Token& token) {
        while (!rest_.empty() && !stop(rest_.front())) {
            token.Append(rest_.front());
            rest_.remove_prefix(1);
        }
    }

private:
    std::u16string_view rest_;
};

constexpr auto BlankOrComma = [](char16_t c) { return IsBlank(c) || c == u','; };
// Blanks and "=" both end a keyword, so "dir out" and "dir = out" read like "dir=out". A comma
// does not: "dir,lvl=1" yields the single keyword "dir,lvl".
constexpr auto BlankOrEquals = [](char16_t c) { return IsBlank(c) || c == u'='; };

// The value a token stands for in a row: the index of its name, or its decimal number. A name
// that is not in the list reads as 0x80000000, which every range refuses.
std::int64_t ValueOfToken(const PinKeyword& row, std::u16string_view token) {
    // Digits are read up to the first other character, so "12ab" gives 12 and "abc" gives 0.
    if (row.valueNames.empty()) return ReadDecimal(token).value;
    // The row's maximum is inclusive and also limits the names: with a maximum of 1, only the
    // first two names can match, however many the list holds.
    const std::size_t names = std::min<std::size_t>(row.valueNames.size(), static_cast<std::size_t>(row.max) + 1);
    for (std::size_t i = 0; i < names; ++i) {
        if (row.valueNames[i] == token) return static_cast<std::int64_t>(i);
    }
    return INT32_MIN;
}

BOOL Filter(PinValueFilter filter, DWORD row, INT* value) { return filter ? filter(row, value) : TRUE; }

// The output of a rendering: always terminated, never past its last unit.
class Output {
public:
    Output(WCHAR* buffer, std::size_t units) : buffer_(buffer), units_(units) { buffer_[0] = u'\0'; }
    std::size_t Count() const { return count_; }
    bool Full() const { return count_ >= units_ - 1; }
    bool Empty() const { return count_ == 0; }
    void Put(char16_t c) {
        buffer_[count_++] = c;
        buffer_[count_] = u'\0';
    }
    bool PutText(std::u16string_view text) {
        if (count_ + text.size() > units_ - 1) return false;
        text.copy(buffer_ + count_, text.size());
        count_ += text.size();
        buffer_[count_] = u'\0';
        return true;
    }
    std::size_t PutValue(const PinKeyword& row, INT value) {
        const std::size_t written =
            PinConfigRenderValue(row, value, buffer_ + count_, (units_ - count_) * sizeof(WCHAR));
        count_ += written;
        return written;
    }
    int Finish(BOOL success) {
        if (!success) {
            buffer_[0] = u'\0';
            return 0;
        }
        return static_cast<int>(count_);
    }

private:
    WCHAR* buffer_;
    std::size_t units_;
    std::size_t count_ = 0;
};

// Reads a row through its getter and the family's read filter.
INT ReadRow(GpioHandle handle, PinId pin, const PinConfigSet& set, DWORD row, BOOL& success) {
    INT value = set.keywords[row].getter(handle, pin, row);
    // Accumulates into the caller's flag, so a later good read cannot hide an earlier refused one.
    success &= Filter(set.readFilter, row, &value);
    return value;
}

int RenderListing(GpioHandle handle, PinId pin, const PinConfigSet& set, Output& out) {
    BOOL success = TRUE;
    for (DWORD row = 0; row < set.keywords.size() && row < PinKeywordMaxRows; ++row) {
        const PinKeyword& keyword = set.keywords[row];
        if (keyword.id == PinKeywordEnd) break;
        if (!keyword.listed || keyword.getter == nullptr) continue;
        const INT value = ReadRow(handle, pin, set, row, success);
        // The comma goes in front of each pair but the first, so a listing does not end in a
        // separator.
        if (!out.Empty()) {
            if (out.Full()) return static_cast<int>(out.Count());
            out.Put(u',');
        }
        if (!out.PutText(keyword.keyword)) return static_cast<int>(out.Count());
        if (out.Full()) return static_cast<int>(out.Count());
        out.Put(u'=');
        if (out.PutValue(keyword, value) == 0) break;
    }
    return out.Finish(success);
}

int RenderKeywordList(GpioHandle handle, PinId pin, const PinConfigSet& set, const WCHAR* keywords, Output& out) {
    TextCursor list(keywords);
    if (list.AtEnd()) return 0;
    BOOL success = TRUE;
    for (;;) {
        list.SkipWhile(BlankOrComma);
        Token token;
        list.TakeUntil(BlankOrComma, token);
        const std::optional<DWORD> row = token.TooLong() ? std::nullopt : PinKeywordFind(set.keywords, token.View());
        if (!row || set.keywords[*row].getter == nullptr) return out.Finish(FALSE);
        const INT value = ReadRow(handle, pin, set, *row, success);
        if (!success) return out.Finish(FALSE);
        if (out.PutValue(set.keywords[*row], value) == 0 || list.AtEnd()) break;
    }
    return out.Finish(success);
}

}  // namespace

// Tokens arrive here lower-cased, so a table keyword containing capitals would not be found from a
// text. The scan ends at the end row, the end of the table or the row limit, whichever comes
// first.
std::optional<DWORD> PinKeywordFind(PinKeywordTable table, std::u16string_view keyword) {
    for (DWORD row = 0; row < table.size() && row < PinKeywordMaxRows; ++row) {
        if (table[row].id == PinKeywordEnd) break;
        if (table[row].keyword == keyword) return row;
    }
    return std::nullopt;
}

BOOL PinConfigApply(GpioHandle handle, PinId pin, const PinConfigSet& set, const WCHAR* text) {
    BOOL result = TRUE;
    TextCursor cursor(text);
    for (;;) {
        cursor.SkipWhile(BlankOrComma);
        // Tested after the separators are skipped, so an empty text or a trailing comma ends the
        // loop without an error.
        if (cursor.AtEnd()) break;
        Token keywordToken;
        cursor.TakeUntil(BlankOrEquals, keywordToken);
        cursor.SkipWhile(BlankOrEquals);
        Token valueToken;
        cursor.TakeUntil(BlankOrComma, valueToken);

        // Must come before the lookup, which would otherwise search for the empty view of an
        // overlong token.
        if (keywordToken.TooLong() || valueToken.TooLong()) return FALSE;
        const std::optional<DWORD> row = PinKeywordFind(set.keywords, keywordToken.View());
        if (!row) return FALSE;
        const PinKeyword& keyword = set.keywords[*row];
        if (keyword.setter == nullptr) continue;  // read-only: describes the pin, sets nothing

        const std::int64_t value = ValueOfToken(keyword, valueToken.View());
        // Compared in 64 bits before narrowing; cut to 32 bits first, 4294967297 would pass as 1.
        if (value < keyword.min || value > keyword.max) return FALSE;
        INT filtered = static_cast<INT>(value);
        // Once the filter refuses a value the result stays FALSE: the remaining pairs are still
        // parsed and checked, but no further setter runs.
        result &= Filter(set.setFilter, *row, &filtered);
        if (result) keyword.setter(handle, pin, filtered, *row);
    }
    return result;
}

int PinConfigRender(GpioHandle handle, PinId pin, const PinConfigSet& set, const WCHAR* keywords, WCHAR* buffer,
                    DWORD bufferBytes) {
    if (buffer == nullptr || bufferBytes < sizeof(WCHAR)) return -1;
    Output out(buffer, bufferBytes / sizeof(WCHAR));
    return keywords == nullptr ? RenderListing(handle, pin, set, out)
                               : RenderKeywordList(handle, pin, set, keywords, out);
}

std::size_t PinConfigRenderValue(const PinKeyword& row, INT value, WCHAR* out, std::size_t roomBytes) {
    const std::size_t roomUnits = roomBytes / sizeof(WCHAR);
    // With two names, 1 renders as the second name, while -1 or 2 falls through to its decimal
    // digits.
    const bool named = !row.valueNames.empty() && value >= 0 && static_cast<std::size_t>(value) < row.valueNames.size();
    if (!named) return WriteDecimal(value, out, roomUnits);
    const std::u16string_view name = row.valueNames[static_cast<std::size_t>(value)];
    // A three-letter name needs four units. The check precedes the copy, so a name that does not
    // fit leaves the output as it was.
    if (name.empty() || name.size() + 1 > roomUnits) return 0;
    name.copy(out, name.size());
    out[name.size()] = u'\0';
    return name.size();
}
