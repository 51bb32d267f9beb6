#include "ce/entry.h"

#include <string>
#include <string_view>

#include "ce/text.h"

namespace {

// The white-space class of the C library's isspace in the "C" locale.
bool isSpaceUnit(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool needsQuotes(std::string_view word) {
    if (word.empty()) return true;
    for (char c : word) {
        if (isSpaceUnit(c)) return true;
    }
    return false;
}

}  // namespace

std::u16string CeBuildCommandLine(int wordCount, const char* const* words) {
    std::u16string line;
    for (int i = 0; i < wordCount; ++i) {
        // The program's splitting drops every double quote, so a word's own quotes are dropped
        // here: left in, an odd number of them would join or split the words around it.
        std::string text = words[i] ? std::string(words[i]) : std::string();
        std::erase(text, '"');
        std::string_view word = text;
        if (i > 0) line.push_back(u' ');
        bool quoted = needsQuotes(word);
        if (quoted) line.push_back(u'"');
        line += Utf8ToUtf16(word);
        if (quoted) line.push_back(u'"');
    }
    return line;
}
