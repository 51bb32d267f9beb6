// UTF-16 texts of the platform to and from Qt's strings.
#pragma once

#include <QString>

#include <algorithm>

#include "ce/ui.h"

inline QString ToQString(LPCWSTR text) { return text ? QString::fromUtf16(text) : QString(); }

inline QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Copies at most maxUnits - 1 units and a terminator; returns the units copied.
inline std::size_t CopyOut(const QString& text, LPWSTR buffer, std::size_t maxUnits) {
    if (!buffer || maxUnits == 0) return 0;
    const std::size_t units = std::min<std::size_t>(static_cast<std::size_t>(text.size()), maxUnits - 1);
    std::copy_n(reinterpret_cast<const WCHAR*>(text.utf16()), units, buffer);
    buffer[units] = 0;
    return units;
}
