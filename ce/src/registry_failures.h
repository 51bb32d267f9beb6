// Why the registry's database cannot be used, said once per process for each kind of failure,
// in the debug output and on standard error, with the database's path: otherwise every failing
// call would look like an empty registry or a setting that was kept.
#pragma once

struct sqlite3;

namespace registry {

// A failure of the database itself (unreadable, unopenable, unwritable, locked too long,
// unusable); failures of the call (no memory, a value too big) are not reported.
void ReportFailure(sqlite3* db, int sqliteResult);
// A database that holds tables of its own but not the registry's.
void ReportForeignDatabase();
// A new state folder: its failures are said anew.
void ForgetReportedFailures();

}  // namespace registry
