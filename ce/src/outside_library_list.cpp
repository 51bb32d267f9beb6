// The outside libraries the platform implements. A new library adds its line here.
#include <array>

#include "ce/outside_library.h"

extern const CeOutsideLibrary kCoredllLibrary;
extern const CeOutsideLibrary kImx6SdkLibrary;
extern const CeOutsideLibrary kImx7SdkLibrary;
extern const CeOutsideLibrary kImx6BusDriverLibrary;
extern const CeOutsideLibrary kImx7BusDriverLibrary;

std::span<const CeOutsideLibrary* const> CeOutsideLibraries() {
    static const std::array<const CeOutsideLibrary*, 5> libraries{
        &kCoredllLibrary,
        &kImx6SdkLibrary,
        &kImx7SdkLibrary,
        &kImx6BusDriverLibrary,
        &kImx7BusDriverLibrary,
    };
    return libraries;
}
