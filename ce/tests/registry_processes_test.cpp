// The registry shared by several processes: concurrent writers, and a writer killed mid-call.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "ce/errors.h"
#include "ce/module_state.h"
#include "ce/registry.h"
#include "state_dir_fixture.h"

namespace {

// Forks real processes that use the registry at the same time, or are killed while using it, and
// checks from the parent what was kept. Children open their own keys after the fork and report
// through exit codes, which ExitStatus turns into one number together with death by a signal.
// Pipes serve two purposes: closing one releases waiting children together, and index numbers sent
// through one tell the parent which writes had returned success. Values carry data computed from
// writer and index, so HasValue can verify their content without a record of what was written.
constexpr LONG kSuccess = ERROR_SUCCESS;

// Writer 2 with index 17 gives W2_17; the writer number keeps processes from overwriting each
// other's values.
std::u16string ValueName(int writer, int index) {
    std::string narrow = "W" + std::to_string(writer) + "_" + std::to_string(index);
    return std::u16string(narrow.begin(), narrow.end());
}

// The data of value i: 48 bytes derived from i, so a torn or misplaced write shows.
std::array<BYTE, 48> Pattern(int writer, int index) {
    std::array<BYTE, 48> data{};
    // For writer 1 and index 2 the bytes run from 31 + 14 = 45 to 92. Sums above 255 wrap in the
    // cast. Adjacent indices start 7 apart, so their data differs in each byte.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(writer * 31 + index * 7 + i);
    return data;
}

// With create false a missing key gives nullptr instead of being made again, which is what the
// checks after a kill need.
HKEY OpenStress(bool create) {
    HKEY key = nullptr;
    LONG result = create
        ? RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Stress", 0, nullptr, 0, 0, nullptr, &key, nullptr)
        : RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Stress", 0, 0, &key);
    return result == kSuccess ? key : nullptr;
}

LONG Write(HKEY key, int writer, int index) {
    auto data = Pattern(writer, index);
    return RegSetValueExW(key, ValueName(writer, index).c_str(), 0, REG_BINARY, data.data(),
                          static_cast<DWORD>(data.size()));
}

bool HasValue(HKEY key, int writer, int index) {
    // Larger than the 48 bytes expected, so a value that is somewhat too long is still read and
    // then fails the size comparison.
    std::array<BYTE, 64> data{};
    DWORD type = 0, bytes = sizeof data;
    if (RegQueryValueExW(key, ValueName(writer, index).c_str(), nullptr, &type, data.data(), &bytes) != kSuccess) {
        return false;
    }
    auto expected = Pattern(writer, index);
    return type == REG_BINARY && bytes == expected.size() && std::memcmp(data.data(), expected.data(), bytes) == 0;
}

// Runs body in a child process; its result becomes the child's exit status.
template <typename Body>
pid_t Spawn(Body body) {
    pid_t pid = ::fork();
    // _exit ends the child without running exit handlers or destroying its copies of the parent's
    // test objects, and keeps it from going on with the rest of the test.
    if (pid == 0) ::_exit(body());
    return pid;
}

// A child ended by SIGKILL (9) gives 137, clear of the small codes the bodies return; -1 means the
// wait itself failed.
int ExitStatus(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class RegistryProcesses : public ce_testing::FreshModuleTest {};

}  // namespace

TEST_F(RegistryProcesses, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kValuesEach = 1000;
    // The parent's own connection is open before the fork: the children must not share it.
    HKEY parentKey = OpenStress(true);
    ASSERT_NE(parentKey, nullptr);

    // Nothing is ever written to this pipe. A read returns 0 once all write ends are closed, which
    // is why each child first closes the copy it inherited.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> writers;
    for (int writer = 1; writer <= 2; ++writer) {
        writers.push_back(Spawn([&, writer] {
            ::close(start[1]);
            char go;
            if (::read(start[0], &go, 1) != 0) return 3;  // released together when the pipe closes
            HKEY key = OpenStress(true);
            if (!key) return 1;
            for (int i = 0; i < kValuesEach; ++i) {
                // The codes tell the steps apart: 1 opening, 2 writing, 3 the release, 4 closing.
                if (Write(key, writer, i) != kSuccess) return 2;
            }
            return RegCloseKey(key) == kSuccess ? 0 : 4;
        }));
    }
    ::close(start[0]);
    ::close(start[1]);
    for (pid_t pid : writers) EXPECT_EQ(ExitStatus(pid), 0);

    int found = 0;
    for (int writer = 1; writer <= 2; ++writer) {
        for (int i = 0; i < kValuesEach; ++i) found += HasValue(parentKey, writer, i) ? 1 : 0;
    }
    EXPECT_EQ(found, 2 * kValuesEach);
    // Index 2000 is one past the last of 2000 values. Together with the count above, this shows
    // that there are no extra values either.
    DWORD index = 2 * kValuesEach, units = 64, type = 0;
    WCHAR name[64];
    EXPECT_EQ(RegEnumValueW(parentKey, index, name, &units, nullptr, &type, nullptr, nullptr),
              static_cast<LONG>(ERROR_NO_MORE_ITEMS));
    RegCloseKey(parentKey);
}

TEST_F(RegistryProcesses, AWriterKilledMidCallLosesNoReportedWrite) {
    // Killed after a few, then after more reported writes: each time at an arbitrary point of a call.
    int next = 0;
    for (int killAfter : {25, 300, 700}) {
        int reports[2];
        ASSERT_EQ(::pipe(reports), 0);
        const int first = next;
        pid_t child = Spawn([&] {
            ::close(reports[0]);
            HKEY key = OpenStress(true);
            if (!key) return 1;
            // An index is sent only after its write returned success, so the parent's list holds
            // just the writes the registry had confirmed. The loop ends by the kill or by a
            // failure.
            for (int i = first;; ++i) {
                if (Write(key, 0, i) != kSuccess) return 2;
                if (::write(reports[1], &i, sizeof i) != sizeof i) return 3;
            }
        });
        ::close(reports[1]);
        std::vector<int> reported;
        int index = 0;
        // Reading goes on after the kill, since reports may still be in the pipe. The list can
        // therefore be longer than killAfter; comparing with == sends the signal once.
        while (::read(reports[0], &index, sizeof index) == sizeof index) {
            reported.push_back(index);
            if (static_cast<int>(reported.size()) == killAfter) ::kill(child, SIGKILL);
        }
        ::close(reports[0]);
        // Shows that the child was killed while writing and had not stopped by itself on a failed
        // call.
        EXPECT_EQ(ExitStatus(child), 128 + SIGKILL);
        ASSERT_GE(static_cast<int>(reported.size()), killAfter);

        HKEY key = OpenStress(false);
        ASSERT_NE(key, nullptr);
        for (int i : reported) EXPECT_TRUE(HasValue(key, 0, i)) << "write " << i << " was reported but is missing";
        RegCloseKey(key);
        // If 30 was reported last, 31 may or may not be stored, so the next round begins at 32.
        // The size check above guarantees that there is a last element.
        next = reported.back() + 2;  // the next round starts clear of the write that may have been cut
    }

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(CeStatePath("registry.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    // SQLite answers an integrity check with the single row "ok" when it finds nothing wrong.
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);
}

namespace {

// Releases every child waiting in Gate::Wait at once (when the write end closes).
class Gate {
public:
    Gate() { ok_ = ::pipe(fds_) == 0; }
    ~Gate() {
        Open();
        if (fds_[0] >= 0) ::close(fds_[0]);
    }
    bool ok() const { return ok_; }
    // The child must close its own write end or it would wait for itself. Children inherit the
    // parent's end as well, so the pipe ends only when the parent has called Open and each child
    // forked from it has reached this point or exited.
    void Wait() {  // in a child
        ::close(fds_[1]);
        char go;
        while (::read(fds_[0], &go, 1) > 0) {}
    }
    void Open() {
        if (fds_[1] >= 0) ::close(fds_[1]);
        // Marks the end as closed, so that the destructor's call to Open after an explicit one
        // does nothing.
        fds_[1] = -1;
    }

private:
    int fds_[2] = {-1, -1};
    bool ok_ = false;
};

// Instance 3 gives SOFTWARE\Velmora\I2C3. The keys share their parents, so processes starting
// together also compete to create those.
std::u16string InstanceKey(int instance) {
    std::string narrow = "SOFTWARE\\Velmora\\I2C" + std::to_string(instance);
    return std::u16string(narrow.begin(), narrow.end());
}

// A missing file counts as 0 bytes, so a log that was removed and one that was emptied pass alike.
std::int64_t FileBytes(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// Holds the registry's write lock from a connection of its own, as a long write of another
// process would.
class WriteLockHolder {
public:
    // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would put it off until the
    // first write. The database must exist already, because the open flags do not allow creating
    // it.
    WriteLockHolder() {
        if (sqlite3_open_v2(CeStatePath("registry.db").c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            held_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        }
    }
    ~WriteLockHolder() {
        if (held_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        // Closed even if opening failed, since SQLite may hand out a connection in that case too;
        // closing a null one does nothing.
        sqlite3_close(db_);
    }
    bool held() const { return held_; }

private:
    sqlite3* db_ = nullptr;
    bool held_ = false;
};

}  // namespace

TEST_F(RegistryProcesses, EightProcessesStartingTogetherOnAFreshFolderAllPersist) {
    constexpr int kProcesses = 8;
    // Whether the children collide depends on timing, so the start is repeated with a new folder
    // each round. The parent makes no registry call in a round until its children have ended.
    for (int round = 0; round < 20; ++round) {
        ce_testing::TempStateDir fresh;  // nothing of the registry exists yet
        Gate gate;
        ASSERT_TRUE(gate.ok());
        std::vector<pid_t> children;
        for (int instance = 0; instance < kProcesses; ++instance) {
            children.push_back(Spawn([&, instance] {
                gate.Wait();
                HKEY key = nullptr;
                LONG created = RegCreateKeyExW(HKEY_LOCAL_MACHINE, InstanceKey(instance).c_str(), 0, nullptr,
                                               REG_OPTION_NON_VOLATILE, 0, nullptr, &key, nullptr);
                // 10 and 20 stand for ERROR_BUSY from the create and from the write, 11 and 21 for
                // any other failure there.
                if (created != kSuccess) return created == static_cast<LONG>(ERROR_BUSY) ? 10 : 11;
                // Instance 3 stores 100003, so a value that ended up under another instance's key
                // is noticed.
                DWORD rate = 100000 + static_cast<DWORD>(instance);
                LONG written =
                    RegSetValueExW(key, u"BitRateHz", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&rate), sizeof rate);
                RegCloseKey(key);
                return written == kSuccess ? 0 : written == static_cast<LONG>(ERROR_BUSY) ? 20 : 21;
            }));
        }
        gate.Open();
        for (pid_t pid : children) EXPECT_EQ(ExitStatus(pid), 0) << "round " << round << " (10/20: ERROR_BUSY)";

        for (int instance = 0; instance < kProcesses; ++instance) {
            HKEY key = nullptr;
            ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, InstanceKey(instance).c_str(), 0, 0, &key), kSuccess);
            DWORD rate = 0, type = 0, bytes = sizeof rate;
            EXPECT_EQ(RegQueryValueExW(key, u"BitRateHz", nullptr, &type, reinterpret_cast<BYTE*>(&rate), &bytes),
                      kSuccess);
            EXPECT_EQ(rate, 100000u + instance);
            RegCloseKey(key);
        }
        // An EXPECT failure does not leave the loop, so this stops further rounds from repeating
        // it.
        if (HasFailure()) break;
    }
    CeUseStateDir(state_.path());
}

TEST_F(RegistryProcesses, AFirstReadNeverWaitsForAnotherProcessWriting) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Velmora\\I2C1", 0, nullptr, 0, 0, nullptr, &key, nullptr),
              kSuccess);
    DWORD rate = 400000;
    ASSERT_EQ(RegSetValueExW(key, u"BitRateHz", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&rate), sizeof rate),
              kSuccess);
    RegCloseKey(key);
    CeUseStateDir(state_.path());  // the parent's connection closes: the reader's is a first one

    // Holds the lock until the end of the test, past the reader's whole life. The reader's
    // inherited copy is never destroyed, because Spawn ends the child with _exit.
    WriteLockHolder writer;
    ASSERT_TRUE(writer.held());
    // A process whose first registry calls are reads, as a run that applies stored settings.
    pid_t reader = Spawn([] {
        HKEY opened = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Velmora\\I2C1", 0, 0, &opened) != kSuccess) return 1;
        DWORD value = 0, type = 0, bytes = sizeof value;
        LONG read = RegQueryValueExW(opened, u"BitRateHz", nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes);
        RegCloseKey(opened);
        // A child that could not open the key returns 1; one that opened it but did not get the
        // stored 400000 returns 2.
        return read == kSuccess && type == REG_DWORD && value == 400000 ? 0 : 2;
    });
    EXPECT_EQ(ExitStatus(reader), 0);
}

TEST_F(RegistryProcesses, NoWriteAheadLogOutlivesTheProcessesThatWrote) {
    const std::string log = CeStatePath("registry.db-wal");
    pid_t writer = Spawn([] {
        HKEY key = OpenStress(true);
        if (!key) return 1;
        for (int i = 0; i < 300; ++i) {
            if (Write(key, 1, i) != kSuccess) return 2;
        }
        RegCloseKey(key);
        // Returning would lead to Spawn's _exit, which skips exit handlers; std::exit runs them,
        // as a normal program end does.
        std::exit(0);  // an ordinary end of the process
    });
    EXPECT_EQ(ExitStatus(writer), 0);
    EXPECT_EQ(FileBytes(log), 0) << "the next process would read it back";

    // A killed writer cannot clean up: what it leaves stays short however much it wrote.
    int reports[2];
    ASSERT_EQ(::pipe(reports), 0);
    pid_t killed = Spawn([&] {
        ::close(reports[0]);
        HKEY key = OpenStress(true);
        if (!key) return 1;
        for (int i = 0;; ++i) {
            if (Write(key, 2, i) != kSuccess) return 2;
            if (::write(reports[1], &i, sizeof i) != sizeof i) return 3;
        }
    });
    ::close(reports[1]);
    int index = 0;
    while (::read(reports[0], &index, sizeof index) == sizeof index) {
        // Indices rise by one, so this matches once, after writes 0 to 1500 have been confirmed.
        if (index == 1500) ::kill(killed, SIGKILL);
    }
    ::close(reports[0]);
    EXPECT_EQ(ExitStatus(killed), 128 + SIGKILL);
    // The bound is 1048576 bytes. With pages of 4096 bytes and at least one page logged per write,
    // 1501 writes would need over 6 million bytes if the log were never reused.
    EXPECT_LT(FileBytes(log), 1 << 20);
    HKEY key = OpenStress(false);
    ASSERT_NE(key, nullptr);
    // This write was confirmed before the kill, so it must be found although its process had no
    // chance to clean up.
    EXPECT_TRUE(HasValue(key, 2, 1500));
    RegCloseKey(key);
}
