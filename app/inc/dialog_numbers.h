// Numbers and byte strings as the dialog's fields hold them.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "ce/types.h"

// Units of the buffers the dialog reads and writes its texts with.
inline constexpr int kDialogTextUnits = 128;

// The number in a text: 0x/0X selects base 16, then 0b/0B base 2, then 0o/0O base 8 (each
// prefix skipped; so 0x0b1 is binary 1), else base 10. Digits are 0-9, A-F and a-f in any
// base, value * base + digit with 32-bit wrap-around; the first other character ends the
// number, and a text without digits gives 0.
DWORD ParseNumberText(std::u16string_view text);
// The number typed into a control of the dialog (at most 127 characters of it).
DWORD ParseNumber(HWND dialog, int id);

// Replaces the escapes \a \b \f \n \r \t \v \\ \' \" and \xHH (two hex digits, either case) of a
// zero-terminated text by their bytes, in place; any other escape (\x without two hex digits
// among them) is dropped, and a backslash at the end ends the text. Terminates the result and
// returns its length in bytes, which counts any zero byte an escape produced.
int Unescape(char* text);

// The longest byte string whose escaped form (at most 4 characters a byte) still fits the
// 127 characters the dialog reads back from a field.
inline constexpr DWORD kMaxEscapedBytes = 31;
// Writes bytes as text that Unescape reads back: printable characters as they are, the
// backslash and the control characters above as their escapes, any other byte as \xHH. Returns the units written, terminator excluded; the output is
// always terminated and never longer than `out`.
std::size_t EscapeBytes(std::span<const BYTE> bytes, std::span<WCHAR> out);
