// Modules: the outside libraries the board provides, and the program's own path.
#include <array>
#include <atomic>
#include <string>

#include "ce/board_access.h"
#include "ce/errors.h"
#include "ce/modules.h"
#include "ce/outside_library.h"
#include "ce/text.h"

namespace {

// One record per implemented library; an HMODULE points at its record.
struct LoadedModule {
    std::atomic<const CeOutsideLibrary*> library{nullptr};
    std::atomic<int> loads{0};
};
constexpr std::size_t kMaxLibraries = 32;
std::array<LoadedModule, kMaxLibraries> modules;

LoadedModule* ModuleOf(HMODULE handle) {
    auto* record = reinterpret_cast<LoadedModule*>(handle);
    for (LoadedModule& module : modules) {
        if (&module == record && module.library.load() && module.loads.load() > 0) return record;
    }
    return nullptr;
}

// "\Windows\I2CSDK" names i2csdk.dll: the folder does not matter, the extension is optional.
std::u16string LibraryFileName(std::u16string_view name) {
    std::size_t slash = name.find_last_of(u"\\/");
    if (slash != std::u16string_view::npos) name.remove_prefix(slash + 1);
    std::u16string file(name);
    if (file.find(u'.') == std::u16string::npos) file += u".dll";
    return file;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
    return WcsICmp(std::u16string(a).c_str(), std::u16string(b).c_str()) == 0;
}

bool BoardLists(const std::u16string& file) {
    for (const std::string& listed : CeProfile().libraries) {
        if (SameName(Utf8ToUtf16(listed), file)) return true;
    }
    return false;
}

HMODULE Fail(DWORD error) {
    SetLastError(error);
    return nullptr;
}

}  // namespace

HMODULE LoadLibraryW(const WCHAR* fileName) {
    if (!fileName || !*fileName) return Fail(ERROR_INVALID_PARAMETER);
    std::u16string file = LibraryFileName(fileName);
    if (!BoardLists(file)) return Fail(ERROR_MOD_NOT_FOUND);
    std::span<const CeOutsideLibrary* const> libraries = CeOutsideLibraries();
    for (std::size_t i = 0; i < libraries.size() && i < modules.size(); ++i) {
        if (!SameName(libraries[i]->fileName, file)) continue;
        modules[i].library.store(libraries[i]);
        modules[i].loads.fetch_add(1);
        return reinterpret_cast<HMODULE>(&modules[i]);
    }
    // The board has it, the platform does not implement it: missing all the same.
    return Fail(ERROR_MOD_NOT_FOUND);
}

namespace {

// The board's build of a library may lack entry points (the profile's missing_exports,
// "library:entry", the library's name without regard to case).
bool MissingFromThisBoard(const CeOutsideLibrary& library, const WCHAR* procName) {
    for (const std::string& missing : CeProfile().missingExports) {
        std::size_t colon = missing.find(':');
        if (Utf8ToUtf16(missing.substr(colon + 1)) != procName) continue;
        if (WcsICmp(Utf8ToUtf16(missing.substr(0, colon)).c_str(), std::u16string(library.fileName).c_str()) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

FARPROC GetProcAddressW(HMODULE module, const WCHAR* procName) {
    LoadedModule* loaded = ModuleOf(module);
    if (!loaded) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (procName && !MissingFromThisBoard(*loaded->library.load(), procName)) {
        std::u16string_view wanted(procName);
        for (const CeLibraryExport& entry : loaded->library.load()->exports) {
            if (entry.name == wanted) return entry.entry;
        }
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

BOOL FreeLibrary(HMODULE module) {
    LoadedModule* loaded = ModuleOf(module);
    if (!loaded) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    loaded->loads.fetch_sub(1);
    return TRUE;
}

DWORD GetModuleFileNameW(HMODULE module, WCHAR* fileName, DWORD sizeUnits) {
    std::u16string path;
    if (!module) {
        path = Utf8ToUtf16(CeProfile().programPath);
    } else if (LoadedModule* loaded = ModuleOf(module)) {
        path = u"\\Windows\\" + std::u16string(loaded->library.load()->fileName);
    } else {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!fileName || sizeUnits == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Too small a buffer gets as much as fits, terminated, and the buffer's size as the result.
    std::size_t written = WcsCopy(fileName, sizeUnits, path.c_str());
    if (written < path.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return sizeUnits;
    }
    return static_cast<DWORD>(written);
}
