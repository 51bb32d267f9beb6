// A UTF-16 format written out in UTF-8 in one pass, for the debug output.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "ce/types.h"

// The UTF-8 form of what FormatWideV would write into a buffer of `wideUnits` units, up to its
// first zero unit, in `dst` (`dstBytes` bytes, terminated; 3 bytes a unit and one more always
// suffice). The result is the number of bytes, not counting the terminator.
std::size_t FormatWideAsUtf8V(char* dst, std::size_t dstBytes, std::size_t wideUnits, const WCHAR* format,
                              std::va_list args);
