// UTF-16 text helpers of the platform. WCHAR is UTF-16 (char16_t); narrow text is UTF-8.
// Every helper accepts a null pointer as the empty text.
#pragma once

#include <string>
#include <string_view>

#include "ce/types.h"

// Length in UTF-16 units, not counting the terminator.
std::size_t WcsLen(const WCHAR* text);
// Length, but never reading more than maxUnits units (an unterminated buffer stops there).
std::size_t WcsLenBounded(const WCHAR* text, std::size_t maxUnits);
// Copies at most dstUnits - 1 units and always terminates (unless dstUnits is 0).
// Returns the units copied, not counting the terminator.
std::size_t WcsCopy(WCHAR* dst, std::size_t dstUnits, const WCHAR* src);
// Comparisons in the manner of strcmp; the case-blind forms fold ASCII and Latin-1 letters.
int WcsCmp(const WCHAR* a, const WCHAR* b);
int WcsICmp(const WCHAR* a, const WCHAR* b);
int WcsNICmp(const WCHAR* a, const WCHAR* b, std::size_t maxUnits);
WCHAR WcsFoldCase(WCHAR unit);

// Conversions. Invalid input becomes U+FFFD; the bounded forms always terminate and return
// the units or bytes written without the terminator, cutting only between whole characters.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
std::size_t Utf8ToUtf16(const char* src, WCHAR* dst, std::size_t dstUnits);
std::size_t Utf16ToUtf8(const WCHAR* src, char* dst, std::size_t dstBytes);
// Keeps the low byte of each unit, as the system does where it narrows names and paths.
std::size_t NarrowLowBytes(const WCHAR* src, char* dst, std::size_t dstBytes);
std::string NarrowLowBytes(std::u16string_view text);
