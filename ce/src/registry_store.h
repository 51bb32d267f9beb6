// The registry's storage: one SQLite database, registry.db in the module's state folder,
// shared by every process of the module. Each registry call is one transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "ce/types.h"

struct sqlite3;
struct sqlite3_stmt;

namespace registry {

using KeyId = std::int64_t;
// HKEY_LOCAL_MACHINE itself; every other key descends from it.
inline constexpr KeyId kRootKey = 1;

// A stored value as the database hands it out: valid until the next call on the store.
// The name is in UTF-16 units as bytes: the database's memory need not be aligned for them.
struct ValueView {
    std::span<const BYTE> name;
    DWORD type;
    std::span<const BYTE> data;
};

class Store {
public:
    // Runs the work of one registry call in one transaction of this process's connection
    // (opened on first use, after a change of state folder or in a forked child). The result
    // is the work's ERROR_* code, or the storage's when the database failed; a failed call
    // leaves the database as it was.
    template <typename Work>
    static LONG Run(bool writes, Work&& work) {
        return RunErased(writes, &work,
                         [](void* context, Store& store) -> LONG { return (*static_cast<Work*>(context))(store); });
    }
    // Changes whenever the state folder changes: keys opened before belong to another database.
    static std::uint64_t Generation();

    bool KeyExists(KeyId key);
    std::optional<KeyId> FindChild(KeyId parent, std::u16string_view fold);
    std::optional<KeyId> AddChild(KeyId parent, std::u16string_view name, std::u16string_view fold);
    // The name of a sub-key, in the order the sub-keys were created (UTF-16 units as bytes).
    // Asking for the index after the last one asked (or the same again) costs one step and
    // continues from the sub-key returned last.
    std::optional<std::span<const BYTE>> ChildNameAt(KeyId parent, DWORD index);
    // Removes the key with all its sub-keys and their values.
    void DeleteTree(KeyId key);

    std::optional<ValueView> FindValue(KeyId key, std::u16string_view fold);
    // Values in the order they were first written, stepped through as ChildNameAt does.
    std::optional<ValueView> ValueAt(KeyId key, DWORD index);
    // Replaces type and data of an existing value (its name keeps its first spelling).
    void PutValue(KeyId key, std::u16string_view name, std::u16string_view fold, DWORD type,
                  std::span<const BYTE> data);
    bool DeleteValue(KeyId key, std::u16string_view fold);

    enum Statement : int;

private:
    using ErasedWork = LONG (*)(void* context, Store& store);
    static LONG RunErased(bool writes, void* context, ErasedWork work);
    LONG Attempt(bool writes, void* context, ErasedWork work);

    explicit Store(sqlite3* db) : db_(db) {}
    friend class Connection;
    sqlite3_stmt* Prepared(Statement which);
    bool Step(sqlite3_stmt* statement);  // true for a row; records a failure
    void Fail(int sqliteResult);

    // Where the last enumeration step of this connection stopped: the parent, the index asked
    // and the row it gave.
    struct Cursor {
        KeyId parent = 0;
        DWORD index = 0;
        std::int64_t rowid = 0;
        bool valid = false;
    };
    // The statement on the row of index under parent, or null when there is none.
    sqlite3_stmt* RowAt(Cursor& cursor, KeyId parent, DWORD index, Statement atOffset, Statement afterId, int idColumn);

    sqlite3* db_;
    sqlite3_stmt* statements_[16] = {};
    int failure_ = 0;  // first SQLite error of the running call
    Cursor valueCursor_;
    Cursor childCursor_;
};

}  // namespace registry
