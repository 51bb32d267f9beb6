// The registry calls: handles of open keys, key paths and values, on the shared store.
#include "ce/registry.h"

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ce/kernel_object.h"
#include "ce/text.h"
#include "registry_store.h"

namespace {

using registry::KeyId;
using registry::Store;
using registry::ValueView;

// Both limits count UTF-16 units without a terminator. This one applies to each name between
// backslashes, not to the whole path.
constexpr std::size_t kMaxKeyNameUnits = 255;
constexpr std::size_t kMaxValueNameUnits = 16383;

// An open key: the id of its row, valid only with the database it was opened in.
class RegistryKey final : public CeKernelObject {
public:
    RegistryKey(KeyId row, std::uint64_t openedIn) : id(row), generation(openedIn) {}
    const KeyId id;
    const std::uint64_t generation;
};

// Failures are also left as the thread's last error, for callers that report GetLastError().
LONG Result(LONG error) {
    if (error != ERROR_SUCCESS) SetLastError(static_cast<DWORD>(error));
    return error;
}

// The root needs no handle object, so it outlasts a change of the store's generation, while an
// opened key is then refused. Success does not mean the row still exists: callers learn that
// inside their transaction.
LONG Resolve(HKEY key, KeyId& id) {
    if (key == HKEY_LOCAL_MACHINE) {
        id = registry::kRootKey;
        return ERROR_SUCCESS;
    }
    auto object = CeHandleLookupAs<RegistryKey>(reinterpret_cast<HANDLE>(key));
    if (!object || object->generation != Store::Generation()) return ERROR_INVALID_HANDLE;
    id = object->id;
    return ERROR_SUCCESS;
}

LONG NewHandle(KeyId id, std::uint64_t generation, HKEY* result) {
    HANDLE handle = CeHandleInsert(std::make_shared<RegistryKey>(id, generation));
    if (!handle) return ERROR_NOT_ENOUGH_MEMORY;
    *result = reinterpret_cast<HKEY>(handle);
    return ERROR_SUCCESS;
}

std::u16string Fold(std::u16string_view name) {
    std::u16string folded(name);
    for (char16_t& unit : folded) unit = WcsFoldCase(unit);
    return folded;
}

// Null and the empty string mean the same: the unnamed value, or a path without names.
std::u16string_view NameOf(const WCHAR* name) { return name ? std::u16string_view(name) : std::u16string_view(); }

// The names of a relative key path such as SOFTWARE\Velmora\I2C1 (one leading and one trailing
// backslash are allowed: \Drivers\BuiltIn\I2C1 names the same key as Drivers\BuiltIn\I2C1);
// false for a path with an empty or overlong name.
bool SplitPath(const WCHAR* subKey, std::vector<std::u16string_view>& names) {
    // The names are views into subKey, which has to outlive them. A single backslash gives no
    // names, and that is a success.
    std::u16string_view path = NameOf(subKey);
    if (!path.empty() && path.front() == u'\\') path.remove_prefix(1);
    if (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
    while (!path.empty()) {
        std::size_t end = path.find(u'\\');
        std::u16string_view name = path.substr(0, end);
        if (name.empty() || name.size() > kMaxKeyNameUnits) return false;
        names.push_back(name);
        if (end == std::u16string_view::npos) break;
        path.remove_prefix(end + 1);
        // Reached when a backslash remains at the end after one was stripped. For A followed by
        // two backslashes, the loop takes A, drops it with the remaining backslash and finds an
        // empty last name.
        if (path.empty()) return false;
    }
    return true;
}

// Follows the names down from a key; with create, missing keys are added.
LONG Walk(Store& store, KeyId from, const std::vector<std::u16string_view>& names, bool create, KeyId& found,
          bool& created) {
    if (!store.KeyExists(from)) return ERROR_KEY_DELETED;
    // Run repeats the work after a lock conflict, so nothing from an abandoned attempt may remain
    // here.
    created = false;
    KeyId current = from;
    for (std::u16string_view name : names) {
        std::u16string fold = Fold(name);
        std::optional<KeyId> child = store.FindChild(current, fold);
        if (!child && create) {
            child = store.AddChild(current, name, fold);
            // Once true it stays so, since a key just added has no children to find. For A\B\C
            // with only A present, B and C are both added and the disposition says created.
            created = child.has_value();
        }
        // A failed statement also arrives here without a child, but Attempt then returns the
        // store's own error instead, so OpenOrCreate does not take a database failure for a
        // missing key.
        if (!child) return create ? ERROR_REGISTRY_IO_FAILED : ERROR_FILE_NOT_FOUND;
        current = *child;
    }
    found = current;
    return ERROR_SUCCESS;
}

LONG OpenOrCreate(HKEY key, const WCHAR* subKey, bool create, HKEY* result, DWORD* disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::vector<std::u16string_view> names;
    if (!SplitPath(subKey, names)) return ERROR_INVALID_PARAMETER;
    KeyId from = 0;
    if (LONG error = Resolve(key, from)) return error;
    // Read before the row is looked up: if the store is reset in between, the handle carries the
    // old number and is refused later, rather than using an id from one database in another.
    std::uint64_t generation = Store::Generation();

    KeyId found = 0;
    bool created = false;
    // A key that exists already is found with a read, which never waits for another process's
    // write; only a missing one takes the write lock.
    LONG error = Store::Run(false, [&](Store& store) { return Walk(store, from, names, false, found, created); });
    // Walks again from the start, because another process may have added the path since the read;
    // the disposition then says opened. All missing keys are added in one transaction, so a
    // failure leaves no half-made path.
    if (error == ERROR_FILE_NOT_FOUND && create) {
        error = Store::Run(true, [&](Store& store) { return Walk(store, from, names, true, found, created); });
    }
    if (error) return error;
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return NewHandle(found, generation, result);
}

// The end of an enumeration, or a key deleted meanwhile. (A value or sub-key found says the key
// is there: a key is deleted with everything under it, so one look per step does.)
LONG NoMoreItems(Store& store, KeyId id) { return store.KeyExists(id) ? ERROR_NO_MORE_ITEMS : ERROR_KEY_DELETED; }

// The bytes belong to a statement that Attempt resets after the work, so they must be copied
// within it. An empty span may hold a null pointer, which memcpy must not be given.
void CopyOut(std::span<const BYTE> bytes, void* destination) {
    if (!bytes.empty()) std::memcpy(destination, bytes.data(), bytes.size());
}

}  // namespace

LONG RegCreateKeyExW(HKEY key, const WCHAR* subKey, DWORD, WCHAR*, DWORD options, REGSAM, LPSECURITY_ATTRIBUTES,
                     HKEY* result, DWORD* disposition) {
    // Every key lives in the database; a key that vanishes at restart is not offered.
    if (options & REG_OPTION_VOLATILE) {
        if (result) *result = nullptr;
        return Result(ERROR_NOT_SUPPORTED);
    }
    return Result(OpenOrCreate(key, subKey, true, result, disposition));
}

LONG RegOpenKeyExW(HKEY key, const WCHAR* subKey, DWORD, REGSAM, HKEY* result) {
    return Result(OpenOrCreate(key, subKey, false, result, nullptr));
}

LONG RegCloseKey(HKEY key) {
    if (key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
    HANDLE handle = reinterpret_cast<HANDLE>(key);
    // The type check comes first so that a handle to another kind of object is not closed here.
    // The generation is not compared: a handle from before a reset can still be closed.
    if (!CeHandleLookupAs<RegistryKey>(handle) || !CeHandleClose(handle)) return Result(ERROR_INVALID_HANDLE);
    return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY key, const WCHAR* valueName, DWORD*, DWORD* type, BYTE* data, DWORD* dataBytes) {
    if (data && !dataBytes) return Result(ERROR_INVALID_PARAMETER);
    KeyId id = 0;
    if (LONG error = Resolve(key, id)) return Result(error);
    std::u16string fold = Fold(NameOf(valueName));
    if (fold.size() > kMaxValueNameUnits) return Result(ERROR_FILE_NOT_FOUND);
    return Result(Store::Run(false, [&](Store& store) -> LONG {
        if (!store.KeyExists(id)) return ERROR_KEY_DELETED;
        std::optional<ValueView> value = store.FindValue(id, fold);
        if (!value) return ERROR_FILE_NOT_FOUND;
        auto needed = static_cast<DWORD>(value->data.size());
        if (type) *type = value->type;
        // With an 8-byte value and room for 4, nothing is copied and the size becomes 8. Without a
        // data buffer the call succeeds and reports only type and size.
        if (data && *dataBytes < needed) {
            *dataBytes = needed;
            return ERROR_MORE_DATA;
        }
        if (data) CopyOut(value->data, data);
        if (dataBytes) *dataBytes = needed;
        return ERROR_SUCCESS;
    }));
}

LONG RegSetValueExW(HKEY key, const WCHAR* valueName, DWORD, DWORD type, const BYTE* data, DWORD dataBytes) {
    // ColumnBytes reads lengths back as int, so a longer value could not be returned.
    if ((!data && dataBytes) || dataBytes > static_cast<DWORD>(INT_MAX)) return Result(ERROR_INVALID_PARAMETER);
    std::u16string_view name = NameOf(valueName);
    if (name.size() > kMaxValueNameUnits) return Result(ERROR_INVALID_PARAMETER);
    KeyId id = 0;
    if (LONG error = Resolve(key, id)) return Result(error);
    std::u16string fold = Fold(name);
    return Result(Store::Run(true, [&](Store& store) -> LONG {
        if (!store.KeyExists(id)) return ERROR_KEY_DELETED;
        // An update replaces only type and data, so the name keeps its spelling from the first
        // set. PutValue returns nothing; Attempt finds a failure in the store and returns it in
        // place of the success below.
        store.PutValue(id, name, fold, type, {data, dataBytes});
        return ERROR_SUCCESS;
    }));
}

LONG RegEnumValueW(HKEY key, DWORD index, WCHAR* valueName, DWORD* valueNameUnits, DWORD*, DWORD* type, BYTE* data,
                   DWORD* dataBytes) {
    if (!valueName || !valueNameUnits || (data && !dataBytes)) return Result(ERROR_INVALID_PARAMETER);
    KeyId id = 0;
    if (LONG error = Resolve(key, id)) return Result(error);
    return Result(Store::Run(false, [&](Store& store) -> LONG {
        std::optional<ValueView> value = store.ValueAt(id, index);
        if (!value) return NoMoreItems(store, id);
        LONG result = ERROR_SUCCESS;
        auto units = static_cast<DWORD>(value->name.size() / sizeof(WCHAR));
        // The capacity includes the terminator, the reported length does not. For a 5-unit name,
        // room for 5 gives ERROR_MORE_DATA and 6; room for 6 puts the terminator at index 5 and
        // reports 5.
        if (*valueNameUnits <= units) {
            *valueNameUnits = units + 1;
            // Goes on instead of returning, so that one call can report the needed size of both
            // the name and the data.
            result = ERROR_MORE_DATA;
        } else {
            CopyOut(value->name, valueName);
            valueName[units] = 0;
            *valueNameUnits = units;
        }
        if (type) *type = value->type;
        auto needed = static_cast<DWORD>(value->data.size());
        if (data && *dataBytes < needed) {
            result = ERROR_MORE_DATA;
        } else if (data) {
            CopyOut(value->data, data);
        }
        if (dataBytes) *dataBytes = needed;
        return result;
    }));
}

LONG RegEnumKeyExW(HKEY key, DWORD index, WCHAR* name, DWORD* nameUnits, DWORD*, WCHAR* className, DWORD* classUnits,
                   FILETIME*) {
    if (!name || !nameUnits || (className && !classUnits)) return Result(ERROR_INVALID_PARAMETER);
    KeyId id = 0;
    if (LONG error = Resolve(key, id)) return Result(error);
    return Result(Store::Run(false, [&](Store& store) -> LONG {
        std::optional<std::span<const BYTE>> child = store.ChildNameAt(id, index);
        if (!child) return NoMoreItems(store, id);
        auto units = static_cast<DWORD>(child->size() / sizeof(WCHAR));
        if (*nameUnits <= units) {
            *nameUnits = units + 1;
            return ERROR_MORE_DATA;
        }
        CopyOut(*child, name);
        name[units] = 0;
        *nameUnits = units;
        // No class is stored, so it is reported as empty; the terminator is written only where
        // there is room for one.
        if (className && *classUnits > 0) className[0] = 0;
        if (classUnits) *classUnits = 0;
        return ERROR_SUCCESS;
    }));
}

LONG RegDeleteValueW(HKEY key, const WCHAR* valueName) {
    KeyId id = 0;
    if (LONG error = Resolve(key, id)) return Result(error);
    std::u16string fold = Fold(NameOf(valueName));
    return Result(Store::Run(true, [&](Store& store) -> LONG {
        if (!store.KeyExists(id)) return ERROR_KEY_DELETED;
        return store.DeleteValue(id, fold) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    }));
}

LONG RegDeleteKeyW(HKEY key, const WCHAR* subKey) {
    std::vector<std::u16string_view> names;
    // Without names the path would mean the key behind the handle, so neither that key nor the
    // root can be deleted this way.
    if (!SplitPath(subKey, names) || names.empty()) return Result(ERROR_INVALID_PARAMETER);
    KeyId from = 0;
    if (LONG error = Resolve(key, from)) return Result(error);
    return Result(Store::Run(true, [&](Store& store) -> LONG {
        KeyId found = 0;
        bool created = false;
        if (LONG error = Walk(store, from, names, false, found, created)) return error;
        // The search and the deletion share one write transaction, so no other process changes the
        // tree between them. Handles into the tree stay open, but later calls that need their rows
        // give ERROR_KEY_DELETED.
        store.DeleteTree(found);
        return ERROR_SUCCESS;
    }));
}
