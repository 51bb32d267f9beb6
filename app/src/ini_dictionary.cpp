#include "ini_dictionary.h"

#include <utility>
#include <array>
#include <cctype>
#include <cstring>
#include <unordered_map>

namespace {

constexpr std::size_t kLowerCaseLimit = 1024;
// fgets reads lines of at most this many characters; longer lines arrive in pieces, which are
// taken as lines of their own.
constexpr std::size_t kLineBuffer = 1024;

bool isIniSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view trimLeft(std::string_view text) {
    while (!text.empty() && isIniSpace(text.front())) text.remove_prefix(1);
    return text;
}

std::string_view trimRight(std::string_view text) {
    while (!text.empty() && isIniSpace(text.back())) text.remove_suffix(1);
    return text;
}

// The scanf conversion %[^stops]: at least one character, none of them in stops.
bool scanUntil(std::string_view& text, std::string_view stops, std::string_view& out) {
    std::size_t end = text.find_first_of(stops);
    if (end == std::string_view::npos) end = text.size();
    if (end == 0) return false;
    out = text.substr(0, end);
    text.remove_prefix(end);
    return true;
}

// "[%[^]]": a section header; the closing bracket may be missing.
bool matchSection(std::string_view line, std::string_view& section) {
    if (line.empty() || line.front() != '[') return false;
    line.remove_prefix(1);
    return scanUntil(line, "]", section);
}

// "%[^=] = <open>%[^<stops>]": the key, an equals sign between optional white space, then the
// value. The closing quote is not checked, as scanf would not check it either.
bool matchKeyValue(std::string_view line, char open, std::string_view stops, std::string_view& key,
                   std::string_view& value) {
    if (!scanUntil(line, "=", key)) return false;
    line = trimLeft(line);
    if (line.empty() || line.front() != '=') return false;
    line.remove_prefix(1);
    line = trimLeft(line);
    if (open != 0) {
        if (line.empty() || line.front() != open) return false;
        line.remove_prefix(1);
    }
    return scanUntil(line, stops, value);
}

void parseLine(IniDictionary& dictionary, std::string_view line, std::string& section) {
    // A line ends before its line break.
    line = trimLeft(line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#' || line.front() == ';') return;

    std::string_view name;
    if (matchSection(line, name)) {
        section = IniLowerCase(name);
        dictionary.Set(section, std::nullopt);
        return;
    }
    std::string_view key;
    std::string_view value;
    if (!matchKeyValue(line, '"', "\"", key, value) && !matchKeyValue(line, '\'', "'", key, value) &&
        !matchKeyValue(line, 0, ";#", key, value)) {
        return;
    }
    if (value == "\"\"" || value == "''") {
        value = {};
    } else {
        value = trimRight(value);
    }
    std::string fullKey = section;
    fullKey.push_back(':');
    fullKey += IniLowerCase(trimRight(key));
    dictionary.Set(fullKey, value);
}

// The quote a value is written in so that it reads back as it is (0: none needed). A plain value
// ends at ';' or '#', loses white space at its start, and must not be empty or begin with a
// quote. A value that was read always lacks one of the two quotes.
// A value with both quotes that is not plain has no such quote (kNoQuote): it cannot be written.
constexpr char kNoQuote = '?';
char quoteFor(const std::string& value) {
    const bool plain = !value.empty() && value.find_first_of(";#") == std::string::npos && !isIniSpace(value.front()) &&
        value.front() != '"' && value.front() != '\'';
    if (plain) return 0;
    if (value.find('"') == std::string::npos) return '"';
    return value.find('\'') == std::string::npos ? '\'' : kNoQuote;
}

// A key written as "key=value" reads back as the same key: not empty, no white space at its ends,
// not the start of a comment or a section, no equals sign. (A key of a section whose name holds a
// colon can come out as ";x:y" under the part of the name before it.)
bool writableKey(std::string_view key) {
    return !key.empty() && !isIniSpace(key.front()) && !isIniSpace(key.back()) && key.front() != '#' &&
        key.front() != ';' && key.front() != '[' && key.find('=') == std::string_view::npos;
}

}  // namespace

DWORD IniKeyHash(std::string_view key) {
    DWORD hash = 0;
    for (char c : key) {
        hash += static_cast<DWORD>(static_cast<std::int32_t>(static_cast<signed char>(c)));
        hash += hash << 10;
        hash ^= hash >> 6;
    }
    hash += hash << 3;
    hash ^= hash >> 11;
    hash += hash << 15;
    return hash;
}

std::string IniLowerCase(std::string_view text) {
    std::string lower(text.substr(0, kLowerCaseLimit));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

IniDictionary::IniDictionary() { slots_.reserve(kInitialCapacity); }

std::size_t IniDictionary::FindSlot(DWORD hash, std::string_view key) const {
    return index_.Find(hash, [&](std::size_t slot) { return slots_[slot].hash == hash && slots_[slot].key == key; });
}

// Twice the slots; the index is laid out anew for them.
void IniDictionary::Grow() {
    IniDictionaryIndex larger(capacity_ * 2);
    for (std::size_t slot = 0; slot < slots_.size(); ++slot) larger.Add(slots_[slot].hash, slot);
    slots_.reserve(capacity_ * 2);
    index_ = std::move(larger);
    capacity_ *= 2;
}

void IniDictionary::Set(std::string_view key, std::optional<std::string_view> value) {
    const DWORD hash = IniKeyHash(key);
    std::optional<std::string> copy = value ? std::optional<std::string>(*value) : std::nullopt;
    if (std::size_t slot = FindSlot(hash, key); slot != IniDictionaryIndex::kNone) {
        slots_[slot].value = std::move(copy);
        return;
    }
    // Slots are never freed, so the first free slot is the one after the last used.
    if (slots_.size() == capacity_) Grow();
    slots_.push_back({hash, std::string(key), std::move(copy)});
    index_.Add(hash, slots_.size() - 1);
}

void IniDictionary::SetInteger(std::string_view key, long value) { Set(key, std::to_string(value)); }

const std::optional<std::string>* IniDictionary::Find(std::string_view key) const {
    const std::string lower = IniLowerCase(key);
    const std::size_t slot = FindSlot(IniKeyHash(lower), lower);
    return slot == IniDictionaryIndex::kNone ? nullptr : &slots_[slot].value;
}

std::optional<std::string> IniDictionary::Get(std::string_view key) const {
    const std::optional<std::string>* value = Find(key);
    return value ? *value : std::nullopt;
}

IniDictionary IniDictionary::Parse(std::FILE* file) {
    IniDictionary dictionary;
    std::string section;
    std::array<char, kLineBuffer> line{};
    while (std::fgets(line.data(), static_cast<int>(line.size()), file)) {
        // A NUL byte read inside a line ends its text there.
        parseLine(dictionary, std::string_view(line.data(), ::strnlen(line.data(), line.size())), section);
    }
    return dictionary;
}

// A section entry's name holds no colon (else it is a key), so the text before a key's first
// colon names the only section it can belong to.
std::vector<std::pair<const IniDictionary::Slot*, std::vector<const IniDictionary::Slot*>>>
IniDictionary::Sections() const {
    std::vector<std::pair<const Slot*, std::vector<const Slot*>>> sections;
    std::unordered_map<std::string_view, std::size_t> sectionNamed;
    for (const Slot& slot : slots_) {
        if (slot.key.find(':') != std::string::npos) continue;
        sectionNamed.emplace(slot.key, sections.size());
        sections.push_back({&slot, {}});
    }
    for (const Slot& slot : slots_) {
        const std::size_t colon = slot.key.find(':');
        if (colon == std::string::npos) continue;
        auto section = sectionNamed.find(std::string_view(slot.key).substr(0, colon));
        if (section != sectionNamed.end()) sections[section->second].second.push_back(&slot);
    }
    return sections;
}

// Everything is gathered before the first byte is written, so that writing allocates nothing
// and a file is never left half written for want of memory.
void IniDictionary::Write(std::FILE* file) const {
    const auto sections = Sections();
    if (sections.empty()) {
        for (const Slot& slot : slots_) {
            std::fprintf(file, "%s = %s\n", slot.key.c_str(), slot.value ? slot.value->c_str() : "");
        }
        return;
    }
    bool first = true;
    for (const auto& [section, members] : sections) {
        std::fprintf(file, first ? "[%s]\n" : "\n[%s]\n", section->key.c_str());
        first = false;
        for (const Slot* member : members) {
            const Slot& slot = *member;
            // A null value is a section entry (a name with a colon in it), not a key line; a key
            // that would read back as another key, or as none, is not written at all.
            if (!slot.value) continue;
            const char* key = slot.key.c_str() + section->key.size() + 1;
            if (!writableKey(key)) continue;
            // Two quotes and nothing else read as an empty value however they are quoted, so
            // such a value is written as the empty one it will be.
            const bool twoQuotes = *slot.value == "\"\"" || *slot.value == "''";
            const char quote = twoQuotes ? '"' : quoteFor(*slot.value);
            // A line longer than the reader takes would come back in pieces.
            const std::size_t lineLength =
                std::strlen(key) + 1 + (twoQuotes ? 0 : slot.value->size()) + (quote ? 2 : 0);
            if (quote == kNoQuote || lineLength >= kLineBuffer - 1) continue;
            if (twoQuotes) {
                std::fprintf(file, "%s=\"\"\n", key);
            } else if (quote) {
                std::fprintf(file, "%s=%c%s%c\n", key, quote, slot.value->c_str(), quote);
            } else {
                std::fprintf(file, "%s=%s\n", key, slot.value->c_str());
            }
        }
    }
    std::fputs("\n", file);
}
