// The command-line mode of tandrel: the words of the command line, their numbers, the usage
// text and the loop that runs the options in order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ce/types.h"

// The argument vector: word 0 is the module path, then the words of the command line, then a
// null entry. All texts live in one block owned by the vector.
class ArgumentVector {
public:
    int Count() const { return static_cast<int>(words_.size()) - 1; }
    char* const* Words() const { return words_.data(); }
    const char* Word(int index) const { return words_[static_cast<std::size_t>(index)]; }

    // Splits the command line into words: white space outside double quotes separates words,
    // every double quote switches the quoted state and is dropped, nothing else is special.
    // False when the text cannot be converted to narrow text or no memory is left.
    bool Split(const WCHAR* modulePath, const WCHAR* commandLine);

private:
    std::vector<char> text_;
    std::vector<char*> words_{nullptr};
};

// strtol in base 0 with the platform's 32-bit long: 0x/0X hexadecimal, a leading 0 octal,
// else decimal; stops at the first character that does not fit; 0 for no number; values
// beyond the 32-bit range saturate.
LONG ParseNumberWord(const char* word);

// The settings file beside the program: the module path (at most 260 units) narrowed to its
// low bytes, with its last three characters replaced by "ini".
std::string SettingsPathFromModulePath(const WCHAR* modulePath);

// The usage text, exactly as /h prints it.
extern const char kUsageText[];
void PrintUsage();

// Runs the options of words 1 onward in order against the one I2C handle of the program.
void RunCommandLine(int wordCount, const char* const* words);
