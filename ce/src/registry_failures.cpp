/*
 * Sorts a SQLite result code into a kind of failure, words the reason and prints it with the
 * database's path and the consequence. A foreign database goes straight to the printing step, as
 * its reason is fixed. The shared state is one atomic word with a bit per kind, which keeps a kind
 * from being said again until the word is cleared.
 */
#include "registry_failures.h"

#include <sqlite3.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ce/debug.h"
#include "ce/module_state.h"

namespace registry {
namespace {

// The order is shared with the rows of kSaid, and each value is also a bit position in the
// reported word. Count has to stay last, as it sizes the table.
enum class Failure { Unreadable, Unopenable, Unwritable, Locked, Unusable, Foreign, Count };

// What each kind says after the database's path: what is wrong, (the reason), what follows.
struct Said {
    const char* what;
    const char* consequence;
};
// A kind added without a row would still compile, but leave null texts that Say cannot turn into
// strings.
constexpr std::array<Said, static_cast<std::size_t>(Failure::Count)> kSaid = {{
    {"cannot be read", "registry calls fail until it is repaired or removed"},
    {"cannot be opened", "registry calls fail"},
    {"cannot be written", "registry changes are not kept"},
    {"stays locked by another process", "registry calls fail while it holds it"},
    {"cannot be used", "registry calls fail"},
    {"is not a registry database", "registry calls fail until it is removed"},
}};

std::atomic<unsigned> reported{0};

bool IsFailureOfTheDatabase(int sqliteResult, Failure& kind) {
    // The low byte is the primary code, with any extended detail above it: 266 (SQLITE_IOERR_READ)
    // becomes 10, SQLITE_IOERR.
    switch (sqliteResult & 0xFF) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: kind = Failure::Unreadable; return true;
        case SQLITE_IOERR:
            kind = sqliteResult == SQLITE_IOERR_READ || sqliteResult == SQLITE_IOERR_SHORT_READ ? Failure::Unreadable
                                                                                                : Failure::Unwritable;
            return true;
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH: kind = Failure::Unopenable; return true;
        case SQLITE_FULL:
        case SQLITE_READONLY: kind = Failure::Unwritable; return true;
        case SQLITE_BUSY:
        case SQLITE_LOCKED: kind = Failure::Locked; return true;
        case SQLITE_ERROR: kind = Failure::Unusable; return true;
        default: return false;
    }
}

// SQLite's word for the failure, with the system's where a system call failed.
std::string ReasonOf(sqlite3* db, int sqliteResult, Failure kind) {
    // SQLite's general error says only "SQL logic error"; its message names what is missing.
    std::string reason = kind == Failure::Unusable && db ? sqlite3_errmsg(db) : sqlite3_errstr(sqliteResult);
    // For the other kinds no system call is to blame, and an error number left from earlier would
    // mislead.
    const bool systemCall = kind == Failure::Unopenable || kind == Failure::Unwritable || kind == Failure::Unreadable;
    const int systemError = systemCall && db ? sqlite3_system_errno(db) : 0;
    if (systemError != 0) reason += std::string(": ") + std::strerror(systemError);
    return reason;
}

void Say(Failure kind, const std::string& reason) {
    const unsigned bit = 1u << static_cast<unsigned>(kind);
    // fetch_or returns the bits as they were before, so when several threads fail at once only the
    // first goes on. Locked has the value 3, so its bit is 8.
    if (reported.fetch_or(bit) & bit) return;
    const std::string path = CeStatePath("registry.db");
    const Said& said = kSaid[static_cast<std::size_t>(kind)];
    const std::string text = std::string(said.what) + " (" + reason + "); " + said.consequence;
    NKDbgPrintfW(u"Registry: %S %S\r\n", path.c_str(), text.c_str());
    const char* debug = std::getenv("TANDREL_DEBUG");
    if (!debug || std::strcmp(debug, "stderr") != 0) {  // else the debug line went there already
        std::fprintf(stderr, "tandrel: the registry %s %s\n", path.c_str(), text.c_str());
    }
}

}  // namespace

// Call it while the connection is open and before using it again, since the reason may be read
// from its latest error.
void ReportFailure(sqlite3* db, int sqliteResult) {
    Failure kind{};
    if (IsFailureOfTheDatabase(sqliteResult, kind)) Say(kind, ReasonOf(db, sqliteResult, kind));
}

void ReportForeignDatabase() { Say(Failure::Foreign, "it holds other tables"); }

void ForgetReportedFailures() { reported.store(0); }

}  // namespace registry
