// The outside libraries the platform implements. A new library adds its line here.
#include <array>

#include "ce/outside_library.h"

extern const CeOutsideLibrary kCoredllLibrary;

std::span<const CeOutsideLibrary* const> CeOutsideLibraries() {
    static const std::array<const CeOutsideLibrary*, 1> libraries{
        &kCoredllLibrary,
    };
    return libraries;
}
