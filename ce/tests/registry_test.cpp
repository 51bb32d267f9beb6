#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <thread>
#include <string>
#include <vector>

#include "ce/errors.h"
#include "ce/module_state.h"
#include "ce/registry.h"
#include "ce/sync.h"
#include "ce/text.h"
#include "state_dir_fixture.h"

namespace {

class Registry : public ce_testing::FreshModuleTest {
protected:
    void TearDown() override {
        // Results are ignored here, because some tests delete a key from the registry while its
        // handle is still in the list.
        for (HKEY key : open_) RegCloseKey(key);
    }
    // A failure is recorded but does not stop the test, so the caller can get null back. Only
    // non-null keys are kept for closing.
    HKEY Create(const WCHAR* path, DWORD* disposition = nullptr) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &key, disposition),
                  static_cast<LONG>(ERROR_SUCCESS));
        if (key) open_.push_back(key);
        return key;
    }
    static LONG Put(HKEY key, const WCHAR* name, DWORD value) {
        // The four bytes go in as they lie in memory, so on a little-endian machine 20 is stored
        // as 20, 0, 0, 0.
        return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    }
    std::vector<HKEY> open_;
};

struct Enumerated {
    std::u16string name;
    DWORD type;
    std::vector<BYTE> data;
};

std::vector<Enumerated> EnumerateAll(HKEY key) {
    std::vector<Enumerated> all;
    for (DWORD index = 0;; ++index) {
        WCHAR name[256];
        // Both sizes are set again on each pass, because the call replaces them with the lengths
        // it found: the name in characters without its terminator, the data in bytes.
        DWORD nameUnits = 256, type = 0;
        BYTE data[256];
        DWORD dataBytes = sizeof data;
        LONG result = RegEnumValueW(key, index, name, &nameUnits, nullptr, &type, data, &dataBytes);
        if (result == static_cast<LONG>(ERROR_NO_MORE_ITEMS)) break;
        EXPECT_EQ(result, static_cast<LONG>(ERROR_SUCCESS));
        // Without this exit, an error that persists would keep the loop running through ever
        // higher indexes.
        if (result != static_cast<LONG>(ERROR_SUCCESS)) break;
        all.push_back({std::u16string(name, nameUnits), type, std::vector<BYTE>(data, data + dataBytes)});
    }
    return all;
}

// Typed as LONG like the results of the registry calls, so comparisons do not mix types.
constexpr LONG kSuccess = ERROR_SUCCESS;

}  // namespace

TEST_F(Registry, CreateOpensExistingKeysWithoutRegardToCaseAndCreatesIntermediateOnes) {
    DWORD disposition = 0;
    Create(u"SOFTWARE\\Velmora\\I2C1", &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    Create(u"software\\VELMORA\\i2c1", &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

    HKEY intermediate = nullptr;
    // This key was not created by name; it came into being as a parent of I2C1.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\velmora", 0, KEY_READ, &intermediate), kSuccess);
    EXPECT_EQ(RegCloseKey(intermediate), kSuccess);

    // Starts out non-null to show that a failed open resets the handle to null.
    HKEY missing = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Velmora\\I2C2", 0, KEY_READ, &missing),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(missing, nullptr);

    // Relative to an open key.
    HKEY velmora = Create(u"SOFTWARE\\Velmora");
    HKEY below = nullptr;
    ASSERT_EQ(RegCreateKeyExW(velmora, u"I2C1\\Pins", 0, nullptr, 0, 0, nullptr, &below, &disposition), kSuccess);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    // This key did not come from Create, so it is added by hand to be closed at the end.
    open_.push_back(below);
    // The key made relative to an open one is reached by its full path from the root, in yet
    // another spelling.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VELMORA\\I2C1\\PINS", 0, 0, &intermediate), kSuccess);
    RegCloseKey(intermediate);
}

TEST_F(Registry, OnlyLiveKeysAndTheLocalMachineRootAreAccepted) {
    HKEY closed = Create(u"Closed");
    ASSERT_EQ(RegCloseKey(closed), kSuccess);
    open_.clear();
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const std::array<HKEY, 5> refused = {HKEY_CURRENT_USER, HKEY_CLASSES_ROOT, nullptr, closed,
                                         reinterpret_cast<HKEY>(event)};
    for (HKEY key : refused) {
        HKEY result = nullptr;
        DWORD type = 0, bytes = 0;
        EXPECT_EQ(RegCreateKeyExW(key, u"X", 0, nullptr, 0, 0, nullptr, &result, nullptr),
                  static_cast<LONG>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(RegOpenKeyExW(key, u"X", 0, 0, &result), static_cast<LONG>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(Put(key, u"V", 1), static_cast<LONG>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(RegQueryValueExW(key, u"V", nullptr, &type, nullptr, &bytes),
                  static_cast<LONG>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(RegCloseKey(key), static_cast<LONG>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    CloseHandle(event);
}

TEST_F(Registry, MalformedPathsAndVolatileKeysAreRefused) {
    HKEY result = nullptr;
    for (const WCHAR* path : {u"\\\\Leading", u"Double\\\\Backslash", u"Trailing\\\\"}) {
        EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, 0, nullptr, &result, nullptr),
                  static_cast<LONG>(ERROR_INVALID_PARAMETER))
            << Utf16ToUtf8(path);
    }
    std::u16string overlong(256, u'k');
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, overlong.c_str(), 0, nullptr, 0, 0, nullptr, &result, nullptr),
              static_cast<LONG>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Volatile", 0, nullptr, REG_OPTION_VOLATILE, 0, nullptr, &result, nullptr),
        static_cast<LONG>(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Volatile", 0, 0, &result), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    // One trailing backslash names the key itself.
    Create(u"Drivers\\BuiltIn\\");
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn", 0, 0, &result), kSuccess);
    RegCloseKey(result);
}

TEST_F(Registry, DataIsStoredExactlyAsGiven) {
    HKEY key = Create(u"Drivers\\BuiltIn\\I2C1");
    struct Case {
        const WCHAR* name;
        DWORD type;
        std::vector<BYTE> data;
    };
    // The bytes of Index are 0x12345678 in little-endian order, and the strings are UTF-16, two
    // bytes per character. Prefix has no terminator and must come back as 6 bytes, and Empty must
    // come back as an existing value with no data.
    const std::vector<Case> cases = {
        {u"Index", REG_DWORD, {0x78, 0x56, 0x34, 0x12}},
        {u"Dll", REG_SZ, {'i', 0, '2', 0, 'c', 0, 0, 0}},  // with its terminator
        {u"Prefix", REG_SZ, {'I', 0, '2', 0, 'C', 0}},     // without: not added
        {u"Blob", REG_BINARY, {0, 0xFF, 0, 0x80, 0}},
        {u"Empty", REG_BINARY, {}},
        {u"", REG_SZ, {'d', 0, 0, 0}},  // the key's default value
    };
    for (const Case& c : cases) {
        // All values are written before the first is read, so one that overwrites another is
        // caught.
        ASSERT_EQ(RegSetValueExW(key, c.name, 0, c.type, c.data.data(), static_cast<DWORD>(c.data.size())), kSuccess);
    }
    for (const Case& c : cases) {
        BYTE data[64] = {};
        DWORD type = 0, bytes = sizeof data;
        ASSERT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, data, &bytes), kSuccess) << Utf16ToUtf8(c.name);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(std::vector<BYTE>(data, data + bytes), c.data) << Utf16ToUtf8(c.name);
    }
    // The default value also answers to a null name.
    DWORD bytes = 0;
    // No type and no data are asked for, just the size: 'd' and its terminator make 4 bytes.
    EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, nullptr, nullptr, &bytes), kSuccess);
    EXPECT_EQ(bytes, 4u);
}

TEST_F(Registry, QueryReportsSizesTypesAndMissingValues) {
    HKEY key = Create(u"SOFTWARE\\Velmora\\I2C1");
    const BYTE text[] = {'o', 0, 'n', 0, 0, 0};
    ASSERT_EQ(RegSetValueExW(key, u"Mode", 0, REG_SZ, text, sizeof text), kSuccess);

    DWORD type = 0, bytes = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"mODE", nullptr, &type, nullptr, &bytes), kSuccess);  // size only
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(bytes, 6u);

    BYTE small[5] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    bytes = sizeof small;
    EXPECT_EQ(RegQueryValueExW(key, u"Mode", nullptr, &type, small, &bytes), static_cast<LONG>(ERROR_MORE_DATA));
    EXPECT_EQ(bytes, 6u);

    bytes = 8;
    EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, &type, small, &bytes),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(RegQueryValueExW(key, u"Mode", nullptr, &type, small, nullptr),
              static_cast<LONG>(ERROR_INVALID_PARAMETER));
}

TEST_F(Registry, EnumerationFollowsTheOrderOfFirstWritingAndKeepsFirstSpellings) {
    HKEY key = Create(u"Order");
    ASSERT_EQ(Put(key, u"Charlie", 1), kSuccess);
    ASSERT_EQ(Put(key, u"Alpha", 2), kSuccess);
    ASSERT_EQ(Put(key, u"Bravo", 3), kSuccess);
    // Writing under another spelling must neither add a fourth value nor move or rename the
    // second.
    ASSERT_EQ(Put(key, u"ALPHA", 20), kSuccess);  // an update: same place, same spelling

    auto all = EnumerateAll(key);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].name, u"Charlie");
    EXPECT_EQ(all[1].name, u"Alpha");
    EXPECT_EQ(all[2].name, u"Bravo");
    // The value 20 replaced 2, in little-endian byte order.
    EXPECT_EQ(all[1].data, (std::vector<BYTE>{20, 0, 0, 0}));
    EXPECT_EQ(all[1].type, REG_DWORD);

    // Deleted and written again: now the newest.
    ASSERT_EQ(RegDeleteValueW(key, u"charlie"), kSuccess);
    EXPECT_EQ(RegDeleteValueW(key, u"charlie"), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    // After a delete nothing of the old entry is left, so the value goes to the end and takes the
    // new lower-case spelling.
    ASSERT_EQ(Put(key, u"charlie", 4), kSuccess);
    all = EnumerateAll(key);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].name, u"charlie");
}

TEST_F(Registry, EnumerationReportsShortBuffers) {
    HKEY key = Create(u"Short");
    ASSERT_EQ(Put(key, u"Seven77", 7), kSuccess);

    WCHAR name[8];
    // "Seven77" has 7 characters and needs 8 units with the terminator. On failure the call
    // reports that 8; on success, further down, it reports 7 without the terminator.
    DWORD units = 7, type = 0;  // no room for the terminator
    BYTE data[4];
    DWORD bytes = sizeof data;
    EXPECT_EQ(RegEnumValueW(key, 0, name, &units, nullptr, &type, data, &bytes), static_cast<LONG>(ERROR_MORE_DATA));
    EXPECT_EQ(units, 8u);

    units = 8;
    // Now the name fits and the data is one byte short, so the same error comes with the needed
    // data size.
    bytes = 3;
    EXPECT_EQ(RegEnumValueW(key, 0, name, &units, nullptr, &type, data, &bytes), static_cast<LONG>(ERROR_MORE_DATA));
    EXPECT_EQ(bytes, 4u);

    units = 8;
    // A size of 0 is not an error when the data pointer is null: the call then only reports the
    // size.
    bytes = 0;
    EXPECT_EQ(RegEnumValueW(key, 0, name, &units, nullptr, &type, nullptr, &bytes), kSuccess);  // data size only
    EXPECT_EQ(units, 7u);
    EXPECT_EQ(std::u16string(name), u"Seven77");
    EXPECT_EQ(bytes, 4u);
    EXPECT_EQ(RegEnumValueW(key, 1, name, &units, nullptr, &type, nullptr, &bytes),
              static_cast<LONG>(ERROR_NO_MORE_ITEMS));
}

TEST_F(Registry, SubKeysAreListedInTheOrderTheyWereCreated) {
    Create(u"Drivers\\BuiltIn\\I2C2");
    Create(u"Drivers\\Active");
    Create(u"drivers\\builtin\\I2C1");
    HKEY drivers = Create(u"Drivers");
    HKEY builtIn = Create(u"Drivers\\BuiltIn");

    const auto names = [](HKEY key) {
        std::vector<std::u16string> listed;
        WCHAR name[16];
        for (DWORD index = 0;; ++index) {
            DWORD units = std::size(name);
            const LONG result = RegEnumKeyExW(key, index, name, &units, nullptr, nullptr, nullptr, nullptr);
            if (result != kSuccess) {
                EXPECT_EQ(result, static_cast<LONG>(ERROR_NO_MORE_ITEMS));
                return listed;
            }
            EXPECT_EQ(units, std::char_traits<char16_t>::length(name));
            listed.emplace_back(name);
        }
    };
    EXPECT_EQ(names(HKEY_LOCAL_MACHINE), std::vector<std::u16string>{u"Drivers"});
    EXPECT_EQ(names(drivers), (std::vector<std::u16string>{u"BuiltIn", u"Active"}));
    EXPECT_EQ(names(builtIn), (std::vector<std::u16string>{u"I2C2", u"I2C1"}));

    WCHAR name[8];
    DWORD units = 7;  // "BuiltIn" leaves no room for the terminator
    EXPECT_EQ(RegEnumKeyExW(drivers, 0, name, &units, nullptr, nullptr, nullptr, nullptr),
              static_cast<LONG>(ERROR_MORE_DATA));
    EXPECT_EQ(units, 8u);
    EXPECT_EQ(RegEnumKeyExW(drivers, 0, nullptr, &units, nullptr, nullptr, nullptr, nullptr),
              static_cast<LONG>(ERROR_INVALID_PARAMETER));
}

TEST_F(Registry, SubKeysAreListedInTheOrderTheyWereMade) {
    Create(u"Drivers\\BuiltIn\\I2C3");
    Create(u"Drivers\\BuiltIn\\Serial1\\Deeper");  // only direct sub-keys are listed
    Create(u"drivers\\builtin\\i2c3");             // the same key again
    Create(u"Drivers\\BuiltIn\\I2C1");
    HKEY builtIn = Create(u"Drivers\\BuiltIn");
    std::vector<std::u16string> names;
    WCHAR name[16];
    DWORD units = 16;
    for (DWORD i = 0; RegEnumKeyExW(builtIn, i, name, &units, nullptr, nullptr, nullptr, nullptr) == kSuccess; ++i) {
        names.emplace_back(name, units);
        units = 16;
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"I2C3", u"Serial1", u"I2C1"}));
    units = 7;  // "Serial1" needs 8 with its terminator
    EXPECT_EQ(RegEnumKeyExW(builtIn, 1, name, &units, nullptr, nullptr, nullptr, nullptr),
              static_cast<LONG>(ERROR_MORE_DATA));
    EXPECT_EQ(units, 8u);
    units = 16;
    EXPECT_EQ(RegEnumKeyExW(builtIn, 3, name, &units, nullptr, nullptr, nullptr, nullptr),
              static_cast<LONG>(ERROR_NO_MORE_ITEMS));
    EXPECT_EQ(RegEnumKeyExW(HKEY_CURRENT_USER, 0, name, &units, nullptr, nullptr, nullptr, nullptr),
              static_cast<LONG>(ERROR_INVALID_HANDLE));
}

TEST_F(Registry, DeletingAKeyRemovesItsSubtreeAndOpenHandlesSeeItGone) {
    HKEY inner = Create(u"Drivers\\BuiltIn\\I2C1");
    ASSERT_EQ(Put(inner, u"Index", 1), kSuccess);
    HKEY sibling = Create(u"Drivers\\Other");
    ASSERT_EQ(Put(sibling, u"Kept", 1), kSuccess);

    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"drivers\\builtin"), kSuccess);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn"), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    HKEY result = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn\\I2C1", 0, 0, &result),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    DWORD bytes = 0;
    EXPECT_EQ(RegQueryValueExW(inner, u"Index", nullptr, nullptr, nullptr, &bytes),
              static_cast<LONG>(ERROR_KEY_DELETED));
    EXPECT_EQ(Put(inner, u"Index", 2), static_cast<LONG>(ERROR_KEY_DELETED));
    EXPECT_EQ(RegQueryValueExW(sibling, u"Kept", nullptr, nullptr, nullptr, &bytes), kSuccess);

    // The same path made again is a new key, which the old handle does not reach.
    DWORD disposition = 0;
    Create(u"Drivers\\BuiltIn\\I2C1", &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    EXPECT_EQ(Put(inner, u"Index", 3), static_cast<LONG>(ERROR_KEY_DELETED));
}

TEST_F(Registry, ValuesLiveInTheStateFolderTheyWereWrittenIn) {
    HKEY key = Create(u"SOFTWARE\\Velmora\\I2C1");
    ASSERT_EQ(Put(key, u"BitRateHz", 400000), kSuccess);
    std::string first = state_.path();
    {
        // Creating this object selects its folder, so the calls in this block go to a different,
        // empty registry.
        ce_testing::TempStateDir other;
        HKEY result = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Velmora\\I2C1", 0, 0, &result),
                  static_cast<LONG>(ERROR_FILE_NOT_FOUND));
        // A key opened in the other folder is not a key of this one.
        DWORD bytes = 0;
        EXPECT_EQ(RegQueryValueExW(key, u"BitRateHz", nullptr, nullptr, nullptr, &bytes),
                  static_cast<LONG>(ERROR_INVALID_HANDLE));
        CeUseStateDir(first);
    }
    // The handle from before the switch is dropped from the list instead of being closed in
    // TearDown; the key is opened anew below.
    open_.clear();
    HKEY again = Create(u"SOFTWARE\\Velmora\\I2C1");
    DWORD value = 0, type = 0, bytes = sizeof value;
    ASSERT_EQ(RegQueryValueExW(again, u"BitRateHz", nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes), kSuccess);
    EXPECT_EQ(value, 400000u);
    EXPECT_EQ(type, REG_DWORD);
}

TEST_F(Registry, WithoutAStateFolderCallsFail) {
    ::testing::internal::CaptureStderr();
    // No folder can be created under /proc, not even by root, so the module is left without one.
    // The capture keeps the message out of the test output.
    CeUseStateDir("/proc/no-such-folder/state");
    HKEY key = nullptr;
    LONG result = RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, nullptr, 0, 0, nullptr, &key, nullptr);
    ::testing::internal::GetCapturedStderr();
    // Only failure is required, not a particular code, and the key must stay null.
    EXPECT_NE(result, kSuccess);
    EXPECT_EQ(key, nullptr);
    CeUseStateDir(state_.path());
}

TEST_F(Registry, ThreadsOfOneProcessShareTheConnection) {
    HKEY key = Create(u"Threads");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([key, t] {
            for (int i = 0; i < 100; ++i) {
                std::string name = "T" + std::to_string(t) + "_" + std::to_string(i);
                // Names differ by thread and index, so no write replaces another and 4 x 100
                // values must be found. An assertion that fails here ends only this thread's
                // function.
                ASSERT_EQ(Put(key, Utf8ToUtf16(name).c_str(), static_cast<DWORD>(t * 1000 + i)), kSuccess);
            }
        });
    }
    // All threads are joined before counting, so the list is read when no write is under way.
    for (std::thread& thread : threads) thread.join();
    auto all = EnumerateAll(key);
    EXPECT_EQ(all.size(), 400u);
}

TEST_F(Registry, OneLeadingBackslashNamesTheSameKey) {
    HKEY created = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"\\Drivers\\BuiltIn\\I2C2", 0, nullptr, 0, 0, nullptr, &created,
                              &disposition),
              static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    DWORD index = 2;
    EXPECT_EQ(RegSetValueExW(created, u"Index", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&index), sizeof index),
              static_cast<LONG>(ERROR_SUCCESS));
    RegCloseKey(created);
    HKEY opened = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"drivers\\builtin\\i2c2", 0, 0, &opened),
              static_cast<LONG>(ERROR_SUCCESS));
    DWORD value = 0, type = 0, bytes = sizeof value;
    EXPECT_EQ(RegQueryValueExW(opened, u"Index", nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes),
              static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(value, 2u);
    RegCloseKey(opened);
}
