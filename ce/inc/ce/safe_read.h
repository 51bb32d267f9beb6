// Reads that report an unreadable address instead of faulting.
#pragma once

#include <cstddef>

// Copies size bytes from address into dst; false when any of them cannot be read.
bool CeSafeRead(const void* address, void* dst, std::size_t size);
// True when the UTF-16 text at address can be read up to and including its terminator
// (at most maxUnits units are examined).
bool CeSafeReadableWide(const char16_t* text, std::size_t maxUnits);
// True when the text lies in the program's own loaded image (string literals, constant
// tables) with its terminator: such text stays readable while the process runs.
bool CeTextInProgramImage(const char16_t* text);
// True when all size bytes at address lie in the program's own loaded image.
bool CeRangeInProgramImage(const void* address, std::size_t size);
