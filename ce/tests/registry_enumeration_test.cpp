// Listing a key's values and sub-keys by successive indices while this process or another one
// changes the key between the steps, and at the scale of many thousands.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ce/errors.h"
#include "ce/module_state.h"
#include "ce/registry.h"
#include "state_dir_fixture.h"

namespace {

constexpr LONG kSuccess = ERROR_SUCCESS;

// Values and sub-keys are listed alike; each kind says how to add, remove and list one.
struct ItemKind {
    const char* name;
    LONG (*add)(HKEY key, const WCHAR* name);
    LONG (*remove)(HKEY key, const WCHAR* name);
    LONG (*enumerate)(HKEY key, DWORD index, WCHAR* name, DWORD* units);
    const char* table;  // where the items are kept (for a bulk fill)
};

LONG AddValue(HKEY key, const WCHAR* name) {
    const DWORD data = 1;
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
}
LONG AddSubKey(HKEY key, const WCHAR* name) {
    HKEY child = nullptr;
    const LONG result = RegCreateKeyExW(key, name, 0, nullptr, 0, 0, nullptr, &child, nullptr);
    if (child) RegCloseKey(child);
    return result;
}
LONG EnumValue(HKEY key, DWORD index, WCHAR* name, DWORD* units) {
    return RegEnumValueW(key, index, name, units, nullptr, nullptr, nullptr, nullptr);
}
LONG EnumSubKey(HKEY key, DWORD index, WCHAR* name, DWORD* units) {
    return RegEnumKeyExW(key, index, name, units, nullptr, nullptr, nullptr, nullptr);
}

void PrintTo(const ItemKind& kind, std::ostream* out) { *out << kind.name; }

const ItemKind kValues{"Values", &AddValue, &RegDeleteValueW, &EnumValue, "reg_values"};
const ItemKind kSubKeys{"SubKeys", &AddSubKey, &RegDeleteKeyW, &EnumSubKey, "keys"};

class RegistryEnumeration : public ce_testing::FreshModuleTest, public ::testing::WithParamInterface<ItemKind> {
protected:
    void SetUp() override {
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Listed", 0, nullptr, 0, 0, nullptr, &key_, nullptr), kSuccess);
    }
    void TearDown() override {
        if (key_) RegCloseKey(key_);
    }
    const ItemKind& kind() const { return GetParam(); }

    // The name at index; empty with the result in *result when there is none.
    std::u16string At(DWORD index, LONG* result = nullptr) const {
        WCHAR name[32];
        DWORD units = 32;
        const LONG got = kind().enumerate(key_, index, name, &units);
        if (result) *result = got;
        return got == kSuccess ? std::u16string(name, units) : std::u16string();
    }

    // Runs body in another process of the module; true when it succeeded.
    template <typename Body>
    static bool InAnotherProcess(Body body) {
        const pid_t other = ::fork();
        if (other == 0) ::_exit(body() ? 0 : 1);
        int status = -1;
        return ::waitpid(other, &status, 0) == other && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    static HKEY OpenListed() {
        HKEY key = nullptr;
        return RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Listed", 0, 0, &key) == kSuccess ? key : nullptr;
    }

    HKEY key_ = nullptr;
};

std::u16string Numbered(int i) {
    const std::string narrow = "n" + std::to_string(i);
    return {narrow.begin(), narrow.end()};
}

}  // namespace

// Each step continues after the item the step before it gave, whatever was committed between
// them: an item that stays is listed once, whoever deletes items behind the step.
TEST_P(RegistryEnumeration, EachStepContinuesAfterTheItemTheLastOneGave) {
    for (const WCHAR* name : {u"A", u"B", u"C", u"D", u"E"}) ASSERT_EQ(kind().add(key_, name), kSuccess);
    EXPECT_EQ(At(0), u"A");
    EXPECT_EQ(At(1), u"B");
    ASSERT_EQ(kind().remove(key_, u"A"), kSuccess);
    EXPECT_EQ(At(2), u"C");  // not D, as counting from the first item now would give

    // Another process deletes the next item and adds one: a new item comes last.
    ASSERT_TRUE(InAnotherProcess([this] {
        HKEY mine = OpenListed();
        return mine && kind().remove(mine, u"D") == kSuccess && kind().add(mine, u"F") == kSuccess;
    }));
    EXPECT_EQ(At(3), u"E");
    // The same index again gives the same item, or the next one once it is gone (so deleting
    // at one index visits every item).
    EXPECT_EQ(At(3), u"E");
    ASSERT_EQ(kind().remove(key_, u"E"), kSuccess);
    EXPECT_EQ(At(3), u"F");
    LONG result = kSuccess;
    At(4, &result);
    EXPECT_EQ(result, static_cast<LONG>(ERROR_NO_MORE_ITEMS));

    // Any other index counts from the first item as it is now: B C F.
    EXPECT_EQ(At(2), u"F");
    EXPECT_EQ(At(0), u"B");
    EXPECT_EQ(At(1), u"C");

    // The key deleted under the enumeration ends it as such.
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Listed"), kSuccess);
    At(2, &result);
    EXPECT_EQ(result, static_cast<LONG>(ERROR_KEY_DELETED));
}

// A hundred thousand items listed in order, each once, while another process keeps committing
// to another key. (Their cost per step is measured by the registry benchmark.)
TEST_P(RegistryEnumeration, AHundredThousandItemsAreListedWhileAnotherProcessCommits) {
    constexpr int kItems = 100000;
    ASSERT_EQ(kind().add(key_, Numbered(0).c_str()), kSuccess);
    {
        // Written in one transaction beside the registry: a write per call would take minutes.
        // The rows copy the last one written, which was written through the registry.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(CeStatePath("registry.db").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
        const std::string table = kind().table;
        const std::string copy = "INSERT INTO " + table + " SELECT NULL, " +
            (table == "keys" ? std::string("parent, ?1, ?1") : "key, ?1, ?1, type, data") + " FROM " + table +
            " WHERE id = (SELECT max(id) FROM " + table + ")";
        sqlite3_stmt* insert = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, copy.c_str(), -1, &insert, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        for (int i = 1; i < kItems; ++i) {
            const std::u16string name = Numbered(i);
            sqlite3_bind_blob(insert, 1, name.data(), static_cast<int>(name.size() * 2), SQLITE_TRANSIENT);
            ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE) << sqlite3_errmsg(db);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    const pid_t writer = ::fork();
    if (writer == 0) {
        HKEY other = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Other", 0, nullptr, 0, 0, nullptr, &other, nullptr) != kSuccess) {
            ::_exit(1);
        }
        for (DWORD i = 0;; ++i) {
            RegSetValueExW(other, u"Counter", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), sizeof i);
        }
    }
    int listed = 0;
    for (;; ++listed) {
        LONG result = kSuccess;
        const std::u16string name = At(static_cast<DWORD>(listed), &result);
        if (result != kSuccess) {
            EXPECT_EQ(result, static_cast<LONG>(ERROR_NO_MORE_ITEMS));
            break;
        }
        if (name != Numbered(listed)) {
            ADD_FAILURE() << "index " << listed;
            break;
        }
    }
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    EXPECT_EQ(listed, kItems);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RegistryEnumeration, ::testing::Values(kValues, kSubKeys),
                         [](const ::testing::TestParamInfo<ItemKind>& testInfo) {
                             return std::string(testInfo.param.name);
                         });
