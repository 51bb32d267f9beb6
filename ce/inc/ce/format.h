// The printf engine of the platform.
//
// Conversions d i u x X o c s S p %, flags - + space # 0, width and precision (also '*'),
// length modifiers hh h l ll z j t. In a narrow format %s takes narrow text and %S UTF-16
// text; in a UTF-16 format it is the other way round. %hs is always narrow, %ls and %ws are
// always UTF-16. A null string prints as "(null)". Output is bounded and always terminated;
// the result is the number of units written, not counting the terminator.
#pragma once

#include <cstdarg>

#include "ce/types.h"

std::size_t FormatTextV(char* dst, std::size_t dstBytes, const char* format, std::va_list args);
std::size_t FormatText(char* dst, std::size_t dstBytes, const char* format, ...);
std::size_t FormatWideV(WCHAR* dst, std::size_t dstUnits, const WCHAR* format, std::va_list args);
std::size_t FormatWide(WCHAR* dst, std::size_t dstUnits, const WCHAR* format, ...);
