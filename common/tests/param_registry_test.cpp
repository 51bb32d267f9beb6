/*
 * Drives the parameter engine against the registry and checks the fields of a TestHandle, the
 * values under its key and the captured log lines. Saving is exercised by calling ParamSet on a
 * handle made with an instance name. Restoring works the other way round: Put writes raw values
 * with a type and length the test chooses, and making the handle afterwards loads them. ValuesOf
 * reads a whole key back, so a comparison also catches values that should not be there. The last
 * test uses the narrow-string helpers on an open key, with no handle involved.
 */
#include <cstring>
#include <string>
#include <vector>

#include "ce/module_state.h"
#include "ce/registry.h"
#include "param_fixture.h"

namespace {

constexpr LONG kSuccess = ERROR_SUCCESS;

// The defaulted equality compares the name with its case, the type and each data byte, so an
// expected list also pins down spelling and terminators.
struct Stored {
    std::u16string name;
    DWORD type;
    std::vector<BYTE> data;
    bool operator==(const Stored&) const = default;
};

// Every value under HKEY_LOCAL_MACHINE\<path>, in order; empty when the key does not exist.
std::vector<Stored> ValuesOf(const WCHAR* path) {
    std::vector<Stored> all;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != kSuccess) return all;
    for (DWORD index = 0;; ++index) {
        WCHAR name[64];
        BYTE data[512];
        // Both lengths go in as capacities and come back as the sizes of this value, so they are
        // set afresh each round. The name's length comes back without its terminator. Data over
        // 512 bytes fails the call and ends the listing just as the end of the key does.
        DWORD units = 64, type = 0, bytes = sizeof data;
        if (RegEnumValueW(key, index, name, &units, nullptr, &type, data, &bytes) != kSuccess) break;
        all.push_back({std::u16string(name, units), type, std::vector<BYTE>(data, data + bytes)});
    }
    RegCloseKey(key);
    return all;
}

bool KeyExists(const WCHAR* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != kSuccess) return false;
    RegCloseKey(key);
    return true;
}

// Gives the bytes in memory order: 400000 is 0x00061A80, so on a little-endian machine they are 80
// 1A 06 00.
std::vector<BYTE> Dword(DWORD value) {
    std::vector<BYTE> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}
std::vector<BYTE> Wide(const std::u16string& text) {  // with its terminator
    // Two bytes a unit plus the terminator: "left" takes (4 + 1) * 2 = 10 bytes.
    std::vector<BYTE> bytes((text.size() + 1) * 2);
    std::memcpy(bytes.data(), text.c_str(), bytes.size());
    return bytes;
}

// Returns void because ASSERT_EQ leaves the function with a plain return. A failure therefore ends
// Put, not the test that called it.
void Put(HKEY key, const WCHAR* name, DWORD type, const std::vector<BYTE>& data) {
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size())), kSuccess);
}

// Opens the key if it already exists. The caller owns the returned handle and closes it with
// RegCloseKey.
HKEY CreateKey(const WCHAR* path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, 0, nullptr, &key, nullptr), kSuccess);
    return key;
}

}  // namespace

TEST_F(ParamTest, SetsPersistUnderTheInstanceKeyAsTheCallerSpelledThem) {
    TestHandle* handle = Make(u"I2C1");
    DWORD rate = 400000;
    EXPECT_EQ(ParamSet(&handle->header, u"bitRateHz", &rate, ParamSizeInt, FALSE), 1);
    EXPECT_EQ(ParamSet(&handle->header, u"Label", u"left", 0, FALSE), 1);
    EXPECT_EQ(ParamSet(&handle->header, u"MODE", u"fast", 0, FALSE), 1);  // the caller's text, not the index
    DWORD address = 0x50;
    EXPECT_EQ(ParamSet(&handle->header, u"SlaveAddr", &address, ParamSizeInt, TRUE), 1);  // not to be stored
    // Twelve characters and a terminator need 26 bytes, more than the row's 16.
    EXPECT_EQ(ParamSet(&handle->header, u"Label", u"far too long", 0, FALSE), 0);         // refused: not stored
    EXPECT_EQ(ParamSet(&handle->header, u"Mode", u"Turbo", 0, FALSE), 0);

    // The list is exact: SlaveAddr must be missing, and the two refused sets must not have
    // replaced the earlier "left" and "fast".
    EXPECT_EQ(ValuesOf(u"SOFTWARE\\Velmora\\I2C1"),
              (std::vector<Stored>{
                  {u"bitRateHz", REG_DWORD, Dword(400000)},
                  {u"Label", REG_SZ, Wide(u"left")},
                  {u"MODE", REG_SZ, Wide(u"fast")},
              }));
    EXPECT_FALSE(KeyExists(u"SOFTWARE\\Velmora\\I2C2"));
}

TEST_F(ParamTest, AHandleWithoutInstanceNeverTouchesTheRegistry) {
    TestHandle* handle = Make();
    DWORD rate = 400000;
    EXPECT_EQ(ParamSet(&handle->header, u"BitRateHz", &rate, ParamSizeInt, FALSE), 1);
    EXPECT_EQ(ParamSet(&handle->header, u"Mode", u"Fast", 0, FALSE), 1);
    // Looking for the top key is enough, since a value saved anywhere below it would have created
    // it.
    EXPECT_FALSE(KeyExists(u"SOFTWARE"));
}

TEST_F(ParamTest, AFailedSaveIsReportedButTheSetStands) {
    TestHandle* handle = Make(u"I2C1");
    ::testing::internal::CaptureStderr();
    // Switched only after Make, so that creating the handle still runs on the working folder and
    // the save is what fails.
    CeUseStateDir(state_.path() + "/registry.db/blocked");  // a state folder that cannot exist
    DWORD rate = 400000;
    EXPECT_EQ(ParamSet(&handle->header, u"BitRateHz", &rate, ParamSizeInt, FALSE), 1);
    ::testing::internal::GetCapturedStderr();
    CeUseStateDir(state_.path());
    EXPECT_EQ(handle->bitRate, 400000u);
    // ParamSet returned 1, so this line is the one sign the caller gets that the value was not
    // saved.
    EXPECT_EQ(Lines(),
              std::vector<std::string>{
                  "I2C Error: config_parser, 350: Cannot Open / Create Registry key SOFTWARE\\Velmora\\I2C1\r\n"});
}

TEST_F(ParamTest, StoredValuesAreRestoredThroughTheSameChecks) {
    HKEY key = CreateKey(u"SOFTWARE\\Velmora\\I2C2");
    Put(key, u"BitRateHz", REG_DWORD, Dword(400000));
    Put(key, u"label", REG_SZ, Wide(u"right"));
    Put(key, u"Mode", REG_SZ, Wide(u"FASTPLUS"));
    Put(key, u"IoScl", REG_DWORD, Dword(0x200005));
    // Skipped without a message: the log is expected to stay empty and the version to keep its 26.
    Put(key, u"Version", REG_DWORD, Dword(99));  // never settable
    RegCloseKey(key);
    // Taken after the last Put and before Make, so any difference later comes from loading.
    const auto before = ValuesOf(u"SOFTWARE\\Velmora\\I2C2");

    TestHandle* handle = Make(u"I2C2");
    EXPECT_EQ(handle->bitRate, 400000u);
    EXPECT_EQ(std::u16string(handle->label), u"right");
    // "FASTPLUS" matches the listed "FastPlus" without regard to case, and its index in the list
    // is 2.
    EXPECT_EQ(handle->mode, 2u);
    EXPECT_EQ(handle->ioScl, 0x200005u);
    EXPECT_EQ(handle->version, 26u);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(ValuesOf(u"SOFTWARE\\Velmora\\I2C2"), before);  // nothing written back
}

TEST_F(ParamTest, StoredValuesThatFailTheChecksLeaveTheDefaults) {
    HKEY key = CreateKey(u"SOFTWARE\\Velmora\\I2C3");
    // The values fail in different ways. BitRateHz, Label and Mode have the wrong type, while
    // SlaveAddr and IoScl have the right one and fall to the hook and the open flag.
    Put(key, u"BitRateHz", REG_SZ, Wide(u"400000"));
    Put(key, u"Label", REG_DWORD, Dword(1));
    // These bytes would be index 1 if they were taken as a number, so a mode of 0 shows they were
    // not used.
    Put(key, u"Mode", REG_BINARY, {1, 0, 0, 0});
    Put(key, u"SlaveAddr", REG_DWORD, Dword(0x50));
    Put(key, u"IoScl", REG_DWORD, Dword(0x200005));
    Put(key, u"Abort", REG_BINARY, std::vector<BYTE>(600, 1));  // longer than the engine reads
    RegCloseKey(key);

    // Created by hand to veto SlaveAddr in the before-set hook, as a library would.
    auto* handle = reinterpret_cast<TestHandle*>(ParamHandleCreate(sizeof(TestHandle), "I2C", u"I2C3"));
    ASSERT_NE(handle, nullptr);
    handles_.push_back(handle);
    // The default, the table, the open flag and the hook must all be in place before
    // ParamLoadFromRegistry, which puts each stored value through them.
    handle->bitRate = 100000;
    handle->header.table = kTestTable;
    handle->header.openFlag = 1;
    handle->header.beforeSet = [](ParamHandle*, DWORD row, const void*) { return row == RowSlaveAddr ? 0 : 1; };
    ParamLoadFromRegistry(&handle->header);
    ParamHandleUnlock(&handle->header);

    EXPECT_EQ(handle->bitRate, 100000u);
    EXPECT_EQ(handle->label[0], 0);
    EXPECT_EQ(handle->mode, 0u);
    EXPECT_EQ(handle->slaveAddr, 0u);
    EXPECT_EQ(handle->ioScl, 0u);
    // Six values were stored but five lines appear, in the order of storing: the hook's veto of
    // SlaveAddr is silent.
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{
                  "I2C Info: config_parser, 118: Wrong Registry Data Type for BitRateHz, expected REG_DWORD\r\n",
                  "I2C Info: config_parser, 120: Wrong Registry Data Type for Label, expected REG_SZ\r\n",
                  "I2C Info: config_parser, 120: Wrong Registry Data Type for Mode, expected REG_SZ\r\n",
                  "I2C Error: config_parser, 272: \"IoScl\" parameter can only be set before Open()\r\n",
                  "I2C Info: config_parser, 118: Wrong Registry Data Type for Abort, expected REG_DWORD\r\n",
              }));
}

TEST_F(ParamTest, AStoredDwordOfAnotherSizeIsRefusedAsAWrongType) {
    // Lengths of 0, 1, 3 and 8 bytes. The last two begin with the bytes of 400000, so a reader
    // that padded or cut the data would set 400000 instead of leaving 100000.
    const std::vector<std::vector<BYTE>> sizes = {{}, {0x40}, {0x80, 0x1A, 0x06}, {0x80, 0x1A, 0x06, 0, 0, 0, 0, 0}};
    for (const auto& data : sizes) {
        // Each pass opens the same key again and Put replaces the value, so one BitRateHz of the
        // current length is there to load.
        HKEY key = CreateKey(u"SOFTWARE\\Velmora\\I2C5");
        Put(key, u"BitRateHz", REG_DWORD, data);
        RegCloseKey(key);
        capture_.Clear();
        TestHandle* handle = Make(u"I2C5");
        EXPECT_EQ(handle->bitRate, 100000u) << data.size() << " bytes";
        EXPECT_EQ(Lines(),
                  std::vector<std::string>{
                      "I2C Info: config_parser, 118: Wrong Registry Data Type for BitRateHz, expected REG_DWORD\r\n"})
            << data.size() << " bytes";
    }
}

TEST_F(ParamTest, AStoredTextWithoutTerminatorIsReadAsItsUnits) {
    HKEY key = CreateKey(u"SOFTWARE\\Velmora\\I2C4");
    Put(key, u"Label", REG_SZ, {'u', 0, 'p', 0});  // exactly as given: no terminator
    // The 512 bytes make 256 units of 0x7878 with no zero among them. That text names no listed
    // mode, so the index stays 0.
    std::vector<BYTE> full(512, 'x');              // a whole buffer of text
    Put(key, u"Mode", REG_SZ, full);
    RegCloseKey(key);
    TestHandle* handle = Make(u"I2C4");
    EXPECT_EQ(std::u16string(handle->label), u"up");
    EXPECT_EQ(handle->mode, 0u);
}

TEST_F(ParamTest, AsciiRegistryHelpersWidenAndCheckTypes) {
    HKEY key = CreateKey(u"Drivers\\BuiltIn\\I2C1");
    EXPECT_TRUE(RegWriteString(key, "Dll", "i2c_imx7.dll"));
    EXPECT_TRUE(RegWriteDword(key, "Index", 1));
    EXPECT_TRUE(RegWriteString(key, "Caf\xE9", "\xE9t\xE9"));  // byte by byte: Latin-1
    const std::string name63(63, 'n'), name64(64, 'n'), text255(255, 't'), text256(256, 't');
    EXPECT_TRUE(RegWriteDword(key, name63.c_str(), 63));
    // The limits are 63 characters for a name and 255 for a text; with its terminator the longest
    // text fills 512 bytes.
    EXPECT_FALSE(RegWriteDword(key, name64.c_str(), 64));
    EXPECT_TRUE(RegWriteString(key, "Long", text255.c_str()));
    EXPECT_FALSE(RegWriteString(key, "Longer", text256.c_str()));
    EXPECT_FALSE(RegWriteDword(nullptr, "Index", 1));

    auto values = ValuesOf(u"Drivers\\BuiltIn\\I2C1");
    // The refused writes left nothing behind. The 63-character name and the 512-byte text also
    // just fit the buffers in ValuesOf.
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[0], (Stored{u"Dll", REG_SZ, Wide(u"i2c_imx7.dll")}));
    EXPECT_EQ(values[1], (Stored{u"Index", REG_DWORD, Dword(1)}));
    EXPECT_EQ(values[2], (Stored{u"Caf\u00E9", REG_SZ, Wide(u"\u00E9t\u00E9")}));
    EXPECT_EQ(values[4].data.size(), 512u);

    // The last argument is the fallback. It is 7 throughout, which differs from the stored 1 and
    // 63, so a fallback cannot pass for a value that was read.
    EXPECT_EQ(RegReadDword(key, "index", 7), 1u);
    EXPECT_EQ(RegReadDword(key, name63.c_str(), 7), 63u);
    EXPECT_EQ(RegReadDword(key, "Dll", 7), 7u);  // not REG_DWORD
    EXPECT_EQ(RegReadDword(key, "Missing", 7), 7u);
    EXPECT_EQ(RegReadDword(key, name64.c_str(), 7), 7u);
    // Typed REG_DWORD but two bytes long, so the length has to be checked as well as the type.
    Put(key, u"Short", REG_DWORD, {1, 2});
    EXPECT_EQ(RegReadDword(key, "Short", 7), 7u);
    RegCloseKey(key);
}
