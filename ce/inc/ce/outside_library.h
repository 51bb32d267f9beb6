// The outside libraries of the platform: modules that LoadLibraryW finds by name when the
// board lists them. Each is a ce source that defines a CeOutsideLibrary with its exports and
// either has its line in ce/src/outside_library_list.cpp or registers itself at start-up with
// CE_OUTSIDE_LIBRARY. Registering itself only works while the linker keeps the library's
// object: from a static archive it keeps only objects something refers to, so a library that
// nothing else names needs the list (or the archive linked whole).
#pragma once

#include <span>
#include <string_view>

#include "ce/types.h"

struct CeLibraryExport {
    std::u16string_view name;  // compared exactly, as GetProcAddressW does
    FARPROC entry;
};

struct CeOutsideLibrary {
    std::u16string_view fileName;  // "coredll.dll"; compared without case
    std::span<const CeLibraryExport> exports;
};

// Every outside library the platform implements.
std::span<const CeOutsideLibrary* const> CeOutsideLibraries();
// Adds a library before main runs; false when one of that name is there already.
bool CeRegisterOutsideLibrary(const CeOutsideLibrary* library);
#define CE_OUTSIDE_LIBRARY(library) \
    [[maybe_unused]] static const bool library##Registered = CeRegisterOutsideLibrary(&library)

template <typename Function>
FARPROC CeExportEntry(Function* function) {
    return reinterpret_cast<FARPROC>(function);
}
