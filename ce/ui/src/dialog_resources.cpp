// The program's resources: the dialogs it registers at start, found by number.
#include <map>
#include <mutex>

#include "ce/errors.h"
#include "ce/ui.h"

// An HRSRC points at the table's own entry. The entry holds the caller's template pointer, not a
// copy, so the template must outlive its use.
struct HRSRC__ {
    LPCDLGTEMPLATEW dialog;
};

namespace {

constexpr ULONG_PTR kDialogType = 5;

std::mutex tableLock;
// Entries are never removed, so an HRSRC stays valid for the life of the process.
std::map<WORD, HRSRC__>& Dialogs() {
    // Built on first use, so that a registration made while globals of other files are still being
    // constructed finds a working map.
    static std::map<WORD, HRSRC__> dialogs;
    return dialogs;
}

}  // namespace

BOOL CeRegisterDialogResource(int id, LPCDLGTEMPLATEW dialog) {
    if (id < 1 || id > 0xFFFF || !dialog) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(tableLock);
    // Registering an id again replaces the template in the same entry, and an HRSRC found earlier
    // then leads to the new one.
    Dialogs()[static_cast<WORD>(id)].dialog = dialog;
    return TRUE;
}

HRSRC FindResourceW(HMODULE, LPCWSTR name, LPCWSTR type) {
    if (!IS_INTRESOURCE(type) || reinterpret_cast<ULONG_PTR>(type) != kDialogType) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    if (!IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard lock(tableLock);
    auto found = Dialogs().find(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)));
    if (found == Dialogs().end()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Stays good after the lock is released, because a std::map does not move its entries when
    // others are added.
    return &found->second;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    if (!resource) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return const_cast<DialogTemplate*>(resource->dialog);
}

LPVOID LockResource(HGLOBAL loaded) { return loaded; }
