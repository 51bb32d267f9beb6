#include "readable_text.h"

#include <cstdint>

#include "ce/safe_read.h"

namespace {
// Longest text the slow check follows before it calls the text unreadable.
constexpr std::size_t kMaxTextUnits = 32768;
}  // namespace

bool TextInProgramImage(const WCHAR* text) { return CeTextInProgramImage(text); }

bool TextReadable(const WCHAR* text) {
    // A misaligned pointer is no text of this program.
    if (reinterpret_cast<std::uintptr_t>(text) % alignof(WCHAR) != 0) return false;
    return CeTextInProgramImage(text) || CeSafeReadableWide(text, kMaxTextUnits);
}
