// The outside libraries of the platform: modules that LoadLibraryW finds by name when the
// board lists them. Each is a ce source that defines a CeOutsideLibrary with its exports;
// ce/src/outside_library_list.cpp names every one of them (a static library drops objects
// nobody refers to, so a library cannot rely on registering itself).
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

template <typename Function>
FARPROC CeExportEntry(Function* function) {
    return reinterpret_cast<FARPROC>(function);
}
