/*
 * Formats each message into a fixed stack buffer, then passes the finished text to the wide debug
 * printer, whose %S takes narrow strings.
 */
#include "liblog.h"

#include <array>
#include <cstdarg>

#include "ce/debug.h"
#include "ce/format.h"

namespace {

constexpr std::array<const char*, 3> kLevelWords = {"Info", "Warning", "Error"};
constexpr std::size_t kMessageBytes = 512;

}  // namespace

void LibLog(int level, const char* libraryName, const char* sourceName, int line, const char* format, ...) {
    char message[kMessageBytes];
    std::va_list args;
    va_start(args, format);
    FormatTextV(message, sizeof message, format, args);
    va_end(args);

    // Sized by the longest case, the lowest int: 6 + 11 characters and the terminator make 18
    // bytes.
    char unknownLevel[sizeof "Level -2147483648"];
    const char* levelWord = unknownLevel;
    if (level >= 0 && level < static_cast<int>(kLevelWords.size())) {
        levelWord = kLevelWords[static_cast<std::size_t>(level)];
    } else {
        FormatText(unknownLevel, sizeof unknownLevel, "Level %d", level);
    }
    NKDbgPrintfW(u"%S %S: %S, %d: %S\r\n", libraryName, levelWord, sourceName, line, message);
    if (level == LogError) DebugBreak();
}

void DebugPrint(const char* format, ...) {
    char message[kMessageBytes];
    std::va_list args;
    va_start(args, format);
    FormatTextV(message, sizeof message, format, args);
    va_end(args);
    // The text goes in as an argument, so a percent sign left in it is not read as a format again.
    NKDbgPrintfW(u"%S", message);
}
