// The registry shared by several processes: concurrent writers, and a writer killed mid-call.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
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

constexpr LONG kSuccess = ERROR_SUCCESS;

std::u16string ValueName(int writer, int index) {
    std::string narrow = "W" + std::to_string(writer) + "_" + std::to_string(index);
    return std::u16string(narrow.begin(), narrow.end());
}

// The data of value i: 48 bytes derived from i, so a torn or misplaced write shows.
std::array<BYTE, 48> Pattern(int writer, int index) {
    std::array<BYTE, 48> data{};
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(writer * 31 + index * 7 + i);
    return data;
}

HKEY OpenStress(bool create) {
    HKEY key = nullptr;
    LONG result = create ? RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Stress", 0, nullptr, 0, 0, nullptr, &key,
                                           nullptr)
                         : RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Stress", 0, 0, &key);
    return result == kSuccess ? key : nullptr;
}

LONG Write(HKEY key, int writer, int index) {
    auto data = Pattern(writer, index);
    return RegSetValueExW(key, ValueName(writer, index).c_str(), 0, REG_BINARY, data.data(),
                          static_cast<DWORD>(data.size()));
}

bool HasValue(HKEY key, int writer, int index) {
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
    if (pid == 0) ::_exit(body());
    return pid;
}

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
            for (int i = first;; ++i) {
                if (Write(key, 0, i) != kSuccess) return 2;
                if (::write(reports[1], &i, sizeof i) != sizeof i) return 3;
            }
        });
        ::close(reports[1]);
        std::vector<int> reported;
        int index = 0;
        while (::read(reports[0], &index, sizeof index) == sizeof index) {
            reported.push_back(index);
            if (static_cast<int>(reported.size()) == killAfter) ::kill(child, SIGKILL);
        }
        ::close(reports[0]);
        EXPECT_EQ(ExitStatus(child), 128 + SIGKILL);
        ASSERT_GE(static_cast<int>(reported.size()), killAfter);

        HKEY key = OpenStress(false);
        ASSERT_NE(key, nullptr);
        for (int i : reported) EXPECT_TRUE(HasValue(key, 0, i)) << "write " << i << " was reported but is missing";
        RegCloseKey(key);
        next = reported.back() + 2;  // the next round starts clear of the write that may have been cut
    }

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(CeStatePath("registry.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);
}
