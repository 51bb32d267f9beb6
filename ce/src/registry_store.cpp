#include "registry_store.h"

#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "ce/errors.h"
#include "ce/module_state.h"
#include "registry_failures.h"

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
    kValueAfter,
    kPutValue,
    kDeleteValue,
    kChildAt,
    kChildAfter,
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
    "SELECT name, type, data, id FROM reg_values WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?2",
    "SELECT name, type, data, id FROM reg_values WHERE key = ?1 AND id > ?2 ORDER BY id LIMIT 1",
    "INSERT INTO reg_values(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
    " ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data",
    "DELETE FROM reg_values WHERE key = ?1 AND fold = ?2",
    "SELECT name, id FROM keys WHERE parent = ?1 ORDER BY id LIMIT 1 OFFSET ?2",
    "SELECT name, id FROM keys WHERE parent = ?1 AND id > ?2 ORDER BY id LIMIT 1",
};

// Ids are never reused (AUTOINCREMENT), so a handle to a deleted key cannot reach a new one.
// Names are kept as UTF-16 units exactly as given; "fold" is the case-blind form they are
// matched by. Values and sub-keys are enumerated in rowid order (which an update keeps), each
// through an index on its parent that holds them in that order. The schema is made once per
// database; user_version says it is there, so later connections only read it. Version 2 added
// the index of sub-keys.
constexpr int kSchemaVersion = 2;
constexpr const char* kSchema = "BEGIN IMMEDIATE;"
                                "CREATE TABLE IF NOT EXISTS keys("
                                " id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL,"
                                " name BLOB NOT NULL, fold BLOB NOT NULL, UNIQUE(parent, fold));"
                                "CREATE TABLE IF NOT EXISTS reg_values("
                                " id INTEGER PRIMARY KEY AUTOINCREMENT, key INTEGER NOT NULL,"
                                " name BLOB NOT NULL, fold BLOB NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,"
                                " UNIQUE(key, fold));"
                                "CREATE INDEX IF NOT EXISTS reg_values_by_key ON reg_values(key);"
                                "CREATE INDEX IF NOT EXISTS keys_by_parent ON keys(parent);"
                                "INSERT OR IGNORE INTO keys(id, parent, name, fold) VALUES(1, 0, X'', X'');"
                                "PRAGMA user_version = 2;"
                                "COMMIT;";

// Per connection. A killed process leaves its write-ahead log behind, and the next opener reads
// all of it back: checkpoints every 64 pages keep that short, and the log is cut back to
// 256 KiB after one. (The size limit is also what lets the last close empty the kept log.)
constexpr int kAutoCheckpointPages = 64;
constexpr const char* kConnectionSettings = "PRAGMA synchronous=FULL; PRAGMA journal_size_limit=262144";

// Another process holding the write lock is waited for this long before a call gives up.
constexpr int kBusyTimeoutMs = 5000;

using Clock = std::chrono::steady_clock;

bool IsBusy(int sqliteResult) { return (sqliteResult & 0xFF) == SQLITE_BUSY || (sqliteResult & 0xFF) == SQLITE_LOCKED; }

// Some lock conflicts are answered at once instead of through the busy handler (the switch of
// a new database to WAL, a snapshot that went stale): the whole step is tried again shortly.
void PauseBeforeRetry() { std::this_thread::sleep_for(std::chrono::microseconds(500 + ::getpid() % 7 * 100)); }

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

// The process's one connection. It is opened lazily, closed when the state folder changes and
// at exit (the last connection to close folds the write-ahead log into the database and empties
// it, so the next process starts without reading it back), and abandoned (not closed: its locks
// and files belong to the parent) in a forked child.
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
        // The log and its index stay as files, emptied at the last close: made anew and removed
        // by every process, they would cost a file system two creations and two removals a run.
        int persist = 1;
        if (rc == SQLITE_OK) rc = sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
        if (rc == SQLITE_OK) rc = sqlite3_wal_autocheckpoint(db, kAutoCheckpointPages);
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, kConnectionSettings, nullptr, nullptr, nullptr);
        bool foreign = false;
        if (rc == SQLITE_OK) rc = EnsureSchema(db, foreign);
        if (rc != SQLITE_OK) {
            if (foreign) {
                ReportForeignDatabase();
            } else {
                ReportFailure(db, rc);
            }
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
        // A process makes a handful of registry calls: no page cache laid out ahead, where
        // SQLite's default would touch some 90 KiB at the first open. (Refused, harmlessly,
        // when this process used SQLite before.)
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
        CeRegisterStateReset([] {
            Instance().Close();
            ForgetReportedFailures();
        });
        std::atexit([] { Instance().Close(); });
    }

    // What a database holds: the registry's two tables, anything at all, and the schema version.
    struct Contents {
        int registryTables = 0;
        int objects = 0;
        int version = 0;
        bool Registry() const { return registryTables == 2; }
        bool Empty() const { return objects == 0; }
    };

    // The schema is looked for with a read, which never waits for a writer; only an empty
    // database is set up, in WAL mode (readers and one writer of any process work at once).
    // Several processes may find it empty at once: one makes it, the others wait for the lock
    // and then find it made. One of another program is left alone (foreign).
    static int EnsureSchema(sqlite3* db, bool& foreign) {
        if (CurrentRegistry(db)) return SQLITE_OK;
        const auto deadline = Clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
        for (;;) {
            Contents contents;
            int rc = ReadContents(db, contents);
            if (rc == SQLITE_OK) {
                if (contents.Registry() && contents.version >= kSchemaVersion) return SQLITE_OK;
                if (contents.Registry()) return Upgrade(db);
                if (!contents.Empty()) {
                    foreign = true;
                    return SQLITE_ERROR;
                }
                rc = CreateSchema(db);
            }
            if (rc == SQLITE_OK || !IsBusy(rc) || Clock::now() >= deadline) return rc;
            PauseBeforeRetry();
        }
    }

    // The usual case, a registry of this version, told without compiling SQL over the schema:
    // the C interface looks both tables up, and user_version gives the version. Anything else
    // (also a lock conflict) is left to the full look.
    static bool CurrentRegistry(sqlite3* db) {
        for (const char* table : {"keys", "reg_values"}) {
            if (sqlite3_table_column_metadata(db, "main", table, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr) != SQLITE_OK) {
                return false;
            }
        }
        sqlite3_stmt* statement = nullptr;
        bool current = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0) >= kSchemaVersion;
        sqlite3_finalize(statement);
        return current;
    }

    static int ReadContents(sqlite3* db, Contents& contents) {
        sqlite3_stmt* statement = nullptr;
        int rc = sqlite3_prepare_v2(db,
                                    "SELECT (SELECT count(*) FROM sqlite_master WHERE type = 'table'"
                                    " AND name IN ('keys', 'reg_values')), (SELECT count(*) FROM sqlite_master),"
                                    " user_version FROM pragma_user_version",
                                    -1, &statement, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(statement);
            if (rc == SQLITE_ROW) {
                contents = {sqlite3_column_int(statement, 0), sqlite3_column_int(statement, 1),
                            sqlite3_column_int(statement, 2)};
                rc = SQLITE_OK;
            }
        }
        sqlite3_finalize(statement);
        return rc;
    }

    // A registry of an earlier version gets what it lacks, if it can at once: it works as it
    // is (only slower), so no process waits for another's lock or fails for want of it.
    static int Upgrade(sqlite3* db) {
        sqlite3_busy_timeout(db, 0);
        CreateSchema(db);
        return sqlite3_busy_timeout(db, kBusyTimeoutMs);
    }

    // A commit is in the WAL file before the call returns, so a killed process loses nothing it
    // was told was written; with synchronous=FULL the WAL is also synced at every commit, so
    // neither does a power loss or a crash of the machine.
    static int CreateSchema(sqlite3* db) {
        sqlite3_stmt* statement = nullptr;
        int rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &statement, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(statement);
            const unsigned char* mode = rc == SQLITE_ROW ? sqlite3_column_text(statement, 0) : nullptr;
            rc = (mode && std::string_view(reinterpret_cast<const char*>(mode)) == "wal") ? SQLITE_OK
                : rc == SQLITE_ROW                                                        ? SQLITE_ERROR
                                                                                          : rc;
        }
        sqlite3_finalize(statement);
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK && sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return rc;
    }

    Store* store_ = nullptr;
    pid_t owner_ = 0;
};

std::uint64_t Store::Generation() { return Connection::Instance().generation.load(std::memory_order_relaxed); }

LONG Store::RunErased(bool writes, void* context, ErasedWork work) {
    Connection& connection = Connection::Instance();
    std::lock_guard lock(connection.mutex);
    const auto deadline = Clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (;;) {
        LONG error = ERROR_SUCCESS;
        Store* store = connection.Open(error);
        if (!store) return error;
        LONG result = store->Attempt(writes, context, work);
        if (!IsBusy(store->failure_)) return result;
        if (Clock::now() >= deadline) {
            ReportFailure(store->db_, store->failure_);
            return result;
        }
        PauseBeforeRetry();
    }
}

LONG Store::Attempt(bool writes, void* context, ErasedWork work) {
    failure_ = 0;
    if (sqlite3_stmt* begin = Prepared(writes ? kBeginImmediate : kBegin)) Step(begin);
    if (failure_) return ErrorOf(failure_);

    LONG result = work(context, *this);
    for (sqlite3_stmt* statement : statements_) {
        if (statement) sqlite3_reset(statement);
    }
    if (result == ERROR_SUCCESS && !failure_) {
        if (sqlite3_stmt* commit = Prepared(kCommit)) Step(commit);
        if (!failure_) return ERROR_SUCCESS;
    }
    int failure = failure_;
    if (sqlite3_get_autocommit(db_) == 0) {
        if (sqlite3_stmt* rollback = Prepared(kRollback)) sqlite3_step(rollback);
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

// A lock conflict is tried again, and said only when the call gives up.
void Store::Fail(int sqliteResult) {
    if (!IsBusy(sqliteResult)) ReportFailure(db_, sqliteResult);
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

// Enumeration goes by successive indices: the row after the one the last step returned is found
// through the parent's index at once, where an offset would walk every row before it. The step
// continues from that row whatever was committed meanwhile (by this process or another), so a
// row that stays is listed once, and a deletion behind the step makes it skip none. The same
// index again gives the same row, or the next one when that row is gone (deleting while listing
// at index 0 visits every row); any other index counts from the first row.
sqlite3_stmt* Store::RowAt(Cursor& cursor, KeyId parent, DWORD index, Statement atOffset, Statement afterId,
                           int idColumn) {
    const bool follows =
        cursor.valid && cursor.parent == parent && (index == cursor.index + 1 || index == cursor.index);
    cursor.valid = false;
    sqlite3_stmt* statement = Prepared(follows ? afterId : atOffset);
    if (!statement) return nullptr;
    sqlite3_bind_int64(statement, 1, parent);
    sqlite3_bind_int64(statement, 2, !follows ? index : index == cursor.index ? cursor.rowid - 1 : cursor.rowid);
    if (!Step(statement)) return nullptr;
    cursor = {parent, index, sqlite3_column_int64(statement, idColumn), true};
    return statement;
}

std::optional<std::span<const BYTE>> Store::ChildNameAt(KeyId parent, DWORD index) {
    sqlite3_stmt* statement = RowAt(childCursor_, parent, index, kChildAt, kChildAfter, 1);
    if (!statement) return std::nullopt;
    return ColumnBytes(statement, 0);
}

std::optional<ValueView> Store::ValueAt(KeyId key, DWORD index) {
    sqlite3_stmt* statement = RowAt(valueCursor_, key, index, kValueAt, kValueAfter, 3);
    if (!statement) return std::nullopt;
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
