// The outside libraries the platform implements. A new library adds its line here, or
// registers itself (ce/outside_library.h).
#include <vector>

#include "ce/outside_library.h"
#include "ce/text.h"

// Keeps one process-wide list of library descriptions: the built-in ones come first, and
// registration appends others whose file names are new to it.
extern const CeOutsideLibrary kCoredllLibrary;
extern const CeOutsideLibrary kImx6SdkLibrary;
extern const CeOutsideLibrary kImx7SdkLibrary;
extern const CeOutsideLibrary kImx6BusDriverLibrary;
extern const CeOutsideLibrary kImx7BusDriverLibrary;
extern const CeOutsideLibrary kNvRmLibrary;
extern const CeOutsideLibrary kCspddkLibrary;

namespace {

std::vector<const CeOutsideLibrary*>& Libraries() {
    // Built on first use, so registration works even during static initialization, and never
    // destroyed.
    static auto* libraries = new std::vector<const CeOutsideLibrary*>{
        &kCoredllLibrary,       &kImx6SdkLibrary, &kImx7SdkLibrary, &kImx6BusDriverLibrary,
        &kImx7BusDriverLibrary, &kNvRmLibrary,    &kCspddkLibrary,
    };
    return *libraries;
}

}  // namespace

// The span views the vector itself: a later registration may reallocate it, so fetch a fresh span
// afterwards.
std::span<const CeOutsideLibrary* const> CeOutsideLibraries() { return Libraries(); }

bool CeRegisterOutsideLibrary(const CeOutsideLibrary* library) {
    std::u16string name(library->fileName);
    for (const CeOutsideLibrary* known : Libraries()) {
        if (WcsICmp(std::u16string(known->fileName).c_str(), name.c_str()) == 0) return false;
    }
    // Only the pointer is kept, so the library must live until the process ends.
    Libraries().push_back(library);
    return true;
}
