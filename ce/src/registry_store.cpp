#include "registry_store.h"

#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <mutex>
#include <string>

#include "ce/errors.h"
#include "ce/module_state.h"

namespace registry {

enum Store::Statement : int {
    kBegin,
    kBeginImmediate,
    kCommit,
    kRollback,
    kKeyExists,
    kFindChild,
    kAddChild,
    kDeleteTreeValues,
    kDeleteTreeKeys,
    kFindValue,
    kValueAt,
    kPutValue,
    kDeleteValue,
    kChildAt,
    kStatementCount
};

namespace {

constexpr std::array<const char*, Store::kStatementCount> kSql = {
    "BEGIN",
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    "SELECT 1 FROM keys WHERE id = ?1",
    "SELECT id FROM keys WHERE parent = ?1 AND fold = ?2",
    "INSERT INTO keys(parent, name, fold) VALUES(?1, ?2, ?3)",
    "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id)"
    " DELETE FROM reg_values WHERE key IN tree",
    "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id)"
    " DELETE FROM keys WHERE id IN tree",
    "SELECT name, type, data FROM reg_values WHERE key = ?1 AND fold = ?2",
    "SELECT name, type, data FROM reg_values WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?2",
    "INSERT INTO reg_values(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
    " ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data",
    "DELETE FROM reg_values WHERE key = ?1 AND fold = ?2",
    "SELECT name FROM keys WHERE parent = ?1 ORDER BY id LIMIT 1 OFFSET ?2",
};

// Ids are never reused (AUTOINCREMENT), so a handle to a deleted key cannot reach a new one.
// Names are kept as UTF-16 units exactly as given; "fold" is the case-blind form they are
// matched by. Values are enumerated in rowid order, which an update keeps.
constexpr const char* kSchema =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL,"
    " name BLOB NOT NULL, fold BLOB NOT NULL, UNIQUE(parent, fold));"
    "CREATE TABLE IF NOT EXISTS reg_values("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, key INTEGER NOT NULL,"
    " name BLOB NOT NULL, fold BLOB NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,"
    " UNIQUE(key, fold));"
    "CREATE INDEX IF NOT EXISTS reg_values_by_key ON reg_values(key);"
    "INSERT OR IGNORE INTO keys(id, parent, name, fold) VALUES(1, 0, X'', X'');"
    "COMMIT;";

// Another process holding the write lock is waited for this long before a call gives up.
constexpr int kBusyTimeoutMs = 5000;

LONG ErrorOf(int sqliteResult) {
    switch (sqliteResult & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return ERROR_BUSY;
        case SQLITE_NOMEM: return ERROR_OUTOFMEMORY;
        case SQLITE_TOOBIG: return ERROR_INVALID_PARAMETER;
        default: return ERROR_REGISTRY_IO_FAILED;
    }
}

// sqlite3_bind_blob turns a null pointer into SQL NULL; empty names and data must stay blobs.
const BYTE kEmpty[1] = {0};

int BindBytes(sqlite3_stmt* statement, int index, const void* data, std::size_t bytes) {
    return sqlite3_bind_blob64(statement, index, bytes ? data : kEmpty, bytes, SQLITE_STATIC);
}
int BindUnits(sqlite3_stmt* statement, int index, std::u16string_view units) {
    return BindBytes(statement, index, units.data(), units.size() * sizeof(char16_t));
}

std::span<const BYTE> ColumnBytes(sqlite3_stmt* statement, int column) {
    const void* data = sqlite3_column_blob(statement, column);
    int bytes = sqlite3_column_bytes(statement, column);
    if (!data || bytes <= 0) return {};
    return {static_cast<const BYTE*>(data), static_cast<std::size_t>(bytes)};
}

}  // namespace

// The process's one connection. It is opened lazily, closed when the state folder changes,
// and abandoned (not closed: its locks and files belong to the parent) in a forked child.
class Connection {
public:
    static Connection& Instance() {
        static auto* connection = new Connection;  // outlives static destructors
        return *connection;
    }

    std::mutex mutex;  // one registry call of this process at a time
    std::atomic<std::uint64_t> generation{1};

    Store* Open(LONG& error) {
        if (store_ && owner_ == ::getpid()) return store_;
        store_ = nullptr;
        std::string path = CeStatePath("registry.db");
        if (path.empty()) {
            error = ERROR_REGISTRY_IO_FAILED;
            return nullptr;
        }
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_busy_timeout(db, kBusyTimeoutMs);
        if (rc == SQLITE_OK) rc = Configure(db);
        if (rc != SQLITE_OK) {
            sqlite3_close_v2(db);
            error = ErrorOf(rc);
            return nullptr;
        }
        store_ = new Store(db);
        owner_ = ::getpid();
        return store_;
    }

    void Close() {
        std::lock_guard lock(mutex);
        if (store_ && owner_ == ::getpid()) {
            for (sqlite3_stmt*& statement : store_->statements_) {
                sqlite3_finalize(statement);
                statement = nullptr;
            }
            sqlite3_close_v2(store_->db_);
            delete store_;
        }
        store_ = nullptr;
        generation.fetch_add(1, std::memory_order_relaxed);
    }

private:
    Connection() {
        CeRegisterStateReset([] { Instance().Close(); });
    }

    // WAL lets readers and one writer of any process work at once. A commit is in the WAL file
    // before the call returns, so a killed process loses nothing it was told was written; with
    // synchronous=FULL the WAL is also synced at every commit, so neither does a power loss or
    // a crash of the machine. (NORMAL would only sync at checkpoints: safe against killed
    // processes, but a power loss could undo the last reported writes.) It costs about 0.1 ms
    // per write, and the system writes the registry only when a setting is changed.
    static int Configure(sqlite3* db) {
        sqlite3_stmt* statement = nullptr;
        int rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &statement, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(statement);
            const unsigned char* mode = rc == SQLITE_ROW ? sqlite3_column_text(statement, 0) : nullptr;
            rc = (mode && std::string_view(reinterpret_cast<const char*>(mode)) == "wal") ? SQLITE_OK
                 : rc == SQLITE_ROW                                                       ? SQLITE_ERROR
                                                                                          : rc;
        }
        sqlite3_finalize(statement);
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        return rc;
    }

    Store* store_ = nullptr;
    pid_t owner_ = 0;
};

std::uint64_t Store::Generation() { return Connection::Instance().generation.load(std::memory_order_relaxed); }

LONG Store::RunErased(bool writes, void* context, ErasedWork work) {
    Connection& connection = Connection::Instance();
    std::lock_guard lock(connection.mutex);
    LONG error = ERROR_SUCCESS;
    Store* store = connection.Open(error);
    if (!store) return error;

    store->failure_ = 0;
    if (sqlite3_stmt* begin = store->Prepared(writes ? kBeginImmediate : kBegin)) store->Step(begin);
    if (store->failure_) return ErrorOf(store->failure_);

    LONG result = work(context, *store);
    for (sqlite3_stmt* statement : store->statements_) {
        if (statement) sqlite3_reset(statement);
    }
    if (result == ERROR_SUCCESS && !store->failure_) {
        if (sqlite3_stmt* commit = store->Prepared(kCommit)) store->Step(commit);
        if (!store->failure_) return ERROR_SUCCESS;
    }
    int failure = store->failure_;
    if (sqlite3_get_autocommit(store->db_) == 0) {
        if (sqlite3_stmt* rollback = store->Prepared(kRollback)) sqlite3_step(rollback);
    }
    return failure ? ErrorOf(failure) : result;
}

sqlite3_stmt* Store::Prepared(Statement which) {
    static_assert(sizeof(statements_) / sizeof(statements_[0]) >= kStatementCount);
    sqlite3_stmt*& statement = statements_[which];
    if (!statement) {
        int rc = sqlite3_prepare_v3(db_, kSql[which], -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
        if (rc != SQLITE_OK) {
            Fail(rc);
            statement = nullptr;
            return nullptr;
        }
    } else {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
    return statement;
}

bool Store::Step(sqlite3_stmt* statement) {
    int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail(rc);
    return false;
}

void Store::Fail(int sqliteResult) {
    if (!failure_) failure_ = sqliteResult;
}

bool Store::KeyExists(KeyId key) {
    if (key == kRootKey) return true;
    sqlite3_stmt* statement = Prepared(kKeyExists);
    if (!statement) return false;
    sqlite3_bind_int64(statement, 1, key);
    return Step(statement);
}

std::optional<KeyId> Store::FindChild(KeyId parent, std::u16string_view fold) {
    sqlite3_stmt* statement = Prepared(kFindChild);
    if (!statement) return std::nullopt;
    sqlite3_bind_int64(statement, 1, parent);
    if (int rc = BindUnits(statement, 2, fold); rc != SQLITE_OK) Fail(rc);
    if (failure_ || !Step(statement)) return std::nullopt;
    return sqlite3_column_int64(statement, 0);
}

std::optional<KeyId> Store::AddChild(KeyId parent, std::u16string_view name, std::u16string_view fold) {
    sqlite3_stmt* statement = Prepared(kAddChild);
    if (!statement) return std::nullopt;
    sqlite3_bind_int64(statement, 1, parent);
    if (int rc = BindUnits(statement, 2, name); rc != SQLITE_OK) Fail(rc);
    if (int rc = BindUnits(statement, 3, fold); rc != SQLITE_OK) Fail(rc);
    if (failure_) return std::nullopt;
    Step(statement);
    if (failure_) return std::nullopt;
    return sqlite3_last_insert_rowid(db_);
}

void Store::DeleteTree(KeyId key) {
    for (Statement which : {kDeleteTreeValues, kDeleteTreeKeys}) {
        sqlite3_stmt* statement = Prepared(which);
        if (!statement) return;
        sqlite3_bind_int64(statement, 1, key);
        Step(statement);
    }
}

namespace {
ValueView ValueRow(sqlite3_stmt* statement) {
    return {ColumnBytes(statement, 0), static_cast<DWORD>(sqlite3_column_int64(statement, 1)),
            ColumnBytes(statement, 2)};
}
}  // namespace

std::optional<ValueView> Store::FindValue(KeyId key, std::u16string_view fold) {
    sqlite3_stmt* statement = Prepared(kFindValue);
    if (!statement) return std::nullopt;
    sqlite3_bind_int64(statement, 1, key);
    if (int rc = BindUnits(statement, 2, fold); rc != SQLITE_OK) Fail(rc);
    if (failure_ || !Step(statement)) return std::nullopt;
    return ValueRow(statement);
}

std::optional<std::span<const BYTE>> Store::ChildNameAt(KeyId parent, DWORD index) {
    sqlite3_stmt* statement = Prepared(kChildAt);
    if (!statement) return std::nullopt;
    sqlite3_bind_int64(statement, 1, parent);
    sqlite3_bind_int64(statement, 2, index);
    if (!Step(statement)) return std::nullopt;
    return ColumnBytes(statement, 0);
}

std::optional<ValueView> Store::ValueAt(KeyId key, DWORD index) {
    sqlite3_stmt* statement = Prepared(kValueAt);
    if (!statement) return std::nullopt;
    sqlite3_bind_int64(statement, 1, key);
    sqlite3_bind_int64(statement, 2, index);
    if (!Step(statement)) return std::nullopt;
    return ValueRow(statement);
}

void Store::PutValue(KeyId key, std::u16string_view name, std::u16string_view fold, DWORD type,
                     std::span<const BYTE> data) {
    sqlite3_stmt* statement = Prepared(kPutValue);
    if (!statement) return;
    sqlite3_bind_int64(statement, 1, key);
    sqlite3_bind_int64(statement, 4, type);
    for (int rc : {BindUnits(statement, 2, name), BindUnits(statement, 3, fold),
                   BindBytes(statement, 5, data.data(), data.size())}) {
        if (rc != SQLITE_OK) Fail(rc);
    }
    if (!failure_) Step(statement);
}

bool Store::DeleteValue(KeyId key, std::u16string_view fold) {
    sqlite3_stmt* statement = Prepared(kDeleteValue);
    if (!statement) return false;
    sqlite3_bind_int64(statement, 1, key);
    if (int rc = BindUnits(statement, 2, fold); rc != SQLITE_OK) Fail(rc);
    if (failure_) return false;
    Step(statement);
    return !failure_ && sqlite3_changes(db_) > 0;
}

}  // namespace registry
