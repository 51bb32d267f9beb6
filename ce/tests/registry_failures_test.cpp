// A registry database that cannot be used: each kind of failure is said once, with its path, in
// the debug output and on standard error, and the file is left as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ce/debug.h"
#include "ce/errors.h"
#include "ce/module_state.h"
#include "ce/registry.h"
#include "state_dir_fixture.h"

namespace {

// Checks how registry calls behave when registry.db is unusable, cannot be written or has an older
// layout, by their result codes, their messages and what is stored afterwards. Where a file is
// prepared, it is put in place first, then CeUseStateDir drops the old connection so that the next
// registry call meets the new file. The write failure is provoked in a forked child, which keeps
// the file size limit out of the test process and sends its standard error back through a pipe.
// The upgrade test uses SQLite directly, both to build the older tables and to inspect them after
// a registry call.
constexpr LONG kSuccess = ERROR_SUCCESS;

// What stands at the path: a file's bytes, or a folder's entries.
std::string Snapshot(const std::string& path) {
    // The prefix keeps an empty folder distinct from a missing or empty file, which both read as
    // an empty string. A file newly created inside the folder changes the result too.
    if (std::filesystem::is_directory(path)) {
        std::string entries = "folder:";
        for (const auto& entry : std::filesystem::directory_iterator(path)) entries += entry.path().filename().string();
        return entries;
    }
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bytes lack the header SQLite expects at the start of a database. The temporary stream closes
// at the end of the statement, so the content is in the file before a snapshot is taken.
void MakeGarbage(const std::string& path) { std::ofstream(path, std::ios::binary) << std::string(8192, '\x5A'); }
void MakeFolder(const std::string& path) { std::filesystem::create_directory(path); }
// Builds a valid SQLite file whose one table is not the registry's, so it opens well and must be
// told apart by its tables.
void MakeOtherProgramsDatabase(const std::string& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes(text); INSERT INTO notes VALUES('mine')", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

// The text in said omits the start of the message because the two outputs begin differently:
// "tandrel: the registry " on standard error, "Registry: " in the debug output.
struct UnusableCase {
    const char* what;
    void (*make)(const std::string& path);
    const char* said;  // after the path
};

class RegistryFailures : public ce_testing::FreshModuleTest {};

}  // namespace

TEST_F(RegistryFailures, AnUnusableDatabaseIsSaidOnceAndLeftAsItIs) {
    const UnusableCase cases[] = {
        {"damaged", &MakeGarbage, " cannot be read (file is not a database); registry calls fail until it is repaired"},
        {"a folder", &MakeFolder,
         " cannot be opened (unable to open database file: Is a directory); registry calls fail"},
        {"another program's", &MakeOtherProgramsDatabase,
         " is not a registry database (it holds other tables); registry calls fail until it is removed"},
    };
    const std::string path = state_.path() + "/registry.db";
    for (const UnusableCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before may have left a file or a folder; remove_all takes either, and does
        // nothing when the path is empty.
        std::filesystem::remove_all(path);
        c.make(path);
        const std::string before = Snapshot(path);
        CeUseStateDir(state_.path());  // drops the connection, and what was said of the one before
        // Made anew for each case, so the single line expected below counts this case's two calls
        // alone.
        DebugCapture debug;
        ::testing::internal::CaptureStderr();
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, nullptr, 0, 0, nullptr, &key, nullptr),
                  static_cast<LONG>(ERROR_REGISTRY_IO_FAILED));
        EXPECT_EQ(key, nullptr);
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, 0, &key),
                  static_cast<LONG>(ERROR_REGISTRY_IO_FAILED));
        const std::string errors = ::testing::internal::GetCapturedStderr();

        // Once, with the path, to the user and in the debug output; not again by the next call.
        const std::string said = "tandrel: the registry " + path + c.said;
        // Position 0 means the output starts with the message. The second search starts at 1 to
        // step past that first prefix, so a hit would be a repeated message.
        EXPECT_EQ(errors.find(said), 0u) << errors;
        EXPECT_EQ(errors.find("tandrel:", 1), std::string::npos) << errors;
        ASSERT_EQ(debug.Lines().size(), 1u);
        EXPECT_NE(debug.Lines()[0].find("Registry: " + path + c.said), std::string::npos) << debug.Lines()[0];
        EXPECT_EQ(Snapshot(path), before);
    }
}

// A file system that takes no more bytes: the change fails, is said once, and nothing of it is
// kept. (A file size limit stands in for a full disk: the write fails alike.)
TEST_F(RegistryFailures, ARegistryThatCannotBeWrittenIsSaidOnceAndKeepsWhatItHad) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Kept", 0, nullptr, 0, 0, nullptr, &key, nullptr), kSuccess);
    const DWORD one = 1;
    ASSERT_EQ(RegSetValueExW(key, u"Old", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one), kSuccess);

    // The child's messages travel through a pipe because the file size limit does not apply to
    // pipes; a capture into a file would be cut off as well.
    int said[2];
    ASSERT_EQ(::pipe(said), 0);
    const pid_t writer = ::fork();
    if (writer == 0) {
        ::dup2(said[1], STDERR_FILENO);
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write beyond the limit returns an error instead of ending the
        // process. Lowering the hard limit too cannot be undone by an ordinary process, one more
        // reason to do it in a child.
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &none);
        const DWORD two = 2;
        bool refused = true;
        for (const WCHAR* name : {u"New", u"Newer"}) {
            // The &= evaluates both calls even if the first result is wrong, so there are two
            // failing writes behind the one message expected.
            refused &= RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), sizeof two) ==
                static_cast<LONG>(ERROR_REGISTRY_IO_FAILED);
        }
        ::_exit(refused ? 0 : 1);
    }
    ::close(said[1]);
    std::string errors;
    char buffer[512];
    // Reads until the end of the pipe, which comes because the parent has closed its own write
    // end. Draining before waitpid keeps the child from blocking on a full pipe.
    for (ssize_t got; (got = ::read(said[0], buffer, sizeof buffer)) > 0;)
        errors.append(buffer, static_cast<std::size_t>(got));
    ::close(said[0]);
    int status = -1;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writes were not refused";

    // The reason between the parentheses is left open; just the text on either side of it is
    // checked.
    const std::string start = "tandrel: the registry " + CeStatePath("registry.db") + " cannot be written (";
    EXPECT_EQ(errors.find(start), 0u) << errors;
    EXPECT_NE(errors.find("); registry changes are not kept\n"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("tandrel:", 1), std::string::npos) << errors;

    // Read through the handle opened before the fork: the refused value must be absent, and the
    // earlier one must still give 1 rather than the initial 0.
    DWORD value = 0, bytes = sizeof value;
    EXPECT_EQ(RegQueryValueExW(key, u"New", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &bytes),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(RegQueryValueExW(key, u"Old", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &bytes), kSuccess);
    EXPECT_EQ(value, 1u);
    RegCloseKey(key);
}

// A registry written by an earlier version (no index of sub-keys yet) is the registry, not
// another program's database: it is used as it is and given what it lacks.
TEST_F(RegistryFailures, AnEarlierRegistryIsUsedAndUpgraded) {
    const std::string path = state_.path() + "/registry.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Row 1 is the parent under which the second row is stored, and that second row is the sub-key
    // the enumeration below must return. Version 1 and the absence of keys_by_parent are what the
    // final query expects to see changed.
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL;"
                           "CREATE TABLE keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL,"
                           " name BLOB NOT NULL, fold BLOB NOT NULL, UNIQUE(parent, fold));"
                           "CREATE TABLE reg_values(id INTEGER PRIMARY KEY AUTOINCREMENT, key INTEGER NOT NULL,"
                           " name BLOB NOT NULL, fold BLOB NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,"
                           " UNIQUE(key, fold));"
                           "CREATE INDEX reg_values_by_key ON reg_values(key);"
                           "INSERT INTO keys(id, parent, name, fold) VALUES(1, 0, X'', X'');"
                           "INSERT INTO keys(parent, name, fold) VALUES(1, X'4F006C006400', X'6F006C006400');"
                           "PRAGMA user_version = 1;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
    CeUseStateDir(state_.path());

    ::testing::internal::CaptureStderr();
    WCHAR name[8];
    DWORD units = 8;
    // A listing is the sole registry call made here, so a read alone must bring about the upgrade.
    // On return, units holds the length of the name without its terminator.
    EXPECT_EQ(RegEnumKeyExW(HKEY_LOCAL_MACHINE, 0, name, &units, nullptr, nullptr, nullptr, nullptr), kSuccess);
    EXPECT_EQ(std::u16string(name, units), u"Old");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    // One row answers both questions: whether the index now exists (1) and whether the version
    // went from 1 to 2.
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT (SELECT count(*) FROM sqlite_master WHERE name = 'keys_by_parent'),"
                                 " user_version FROM pragma_user_version",
                                 -1, &statement, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 1);
    EXPECT_EQ(sqlite3_column_int(statement, 1), 2);
    sqlite3_finalize(statement);
    sqlite3_close(db);
}
