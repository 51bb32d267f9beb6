// The SYS handle on boards of its own (profile files written by the tests). Expected values
// are worked out by hand from the board records each profile states.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "board_selection.h"
#include "ce/debug.h"
#include "state_dir_fixture.h"
#include "sys_info.h"
#include "windows.h"

namespace {

// Each test describes a board as a BoardRecords value, which ProfileText turns into profile text
// and OnBoard installs before opening the handle. Integer and Text then read parameters by name
// through that handle and turn a refused read into an empty optional, so tables can list refusals
// beside values. The board has to be selected before SysInit and the handle closed before the
// board goes. OnBoard and TearDown keep that order, and tests that select a board or reopen the
// handle themselves must keep it too.
struct BoardRecords {
    std::string mac = "02:11:22:01:02:03";
    unsigned product = 11, major = 1, minor = 1, assembly = 2;
    std::string versionTable = "version_low = 1\nversion_family = 2\nbsp = [1, 2, 3]\nbootloader = [1, 4, 0]\n";
    bool bufferFormOnly = false;
};

std::string ProfileText(const BoardRecords& records) {
    return "main_id = 0x410FC051\nsoc_query = 0x610000\nlibraries = [\"coredll.dll\"]\n"
           "[board_data]\nmac = \"" +
        records.mac + "\"\nproduct_number = " + std::to_string(records.product) +
        "\nmajor = " + std::to_string(records.major) + "\nminor = " + std::to_string(records.minor) +
        "\nassembly = " + std::to_string(records.assembly) +
        "\nbuffer_form_only = " + (records.bufferFormOnly ? "true" : "false") + "\n[board_version]\n" +
        records.versionTable;
}

// Has the type Integer returns, so an expected refusal compares directly with a failed read.
constexpr std::optional<DWORD> kRefused = std::nullopt;

class SysInfo : public ce_testing::FreshModuleTest {
protected:
    // A SYS handle on a board with these records.
    SysHandle OnBoard(const BoardRecords& records) {
        Release();
        board_.reset();
        board_.emplace(WriteProfile("sys-board-" + std::to_string(++boards_), ProfileText(records)));
        handle_ = SysInit();
        EXPECT_NE(handle_, nullptr);
        return handle_;
    }
    void TearDown() override { Release(); }
    void Release() {
        if (handle_) { EXPECT_EQ(SysDeinit(handle_), TRUE); }
        handle_ = nullptr;
    }

    // Success is a return of exactly 4, the bytes of a DWORD. The preset value exposes a call that
    // reports success without writing anything.
    std::optional<DWORD> Integer(const WCHAR* name) {
        DWORD value = 0xDEADBEEF;
        if (SysGetParam(handle_, name, &value) != 4) return std::nullopt;
        return value;
    }
    // bufferBytes is only what the call is told. It may be made too small to provoke a refusal,
    // but must not exceed the 128 bytes of the real buffer.
    std::optional<std::u16string> Text(const WCHAR* name, DWORD bufferBytes = 80) {
        WCHAR buffer[64] = {};
        const DWORD copied = SysGetParamString(handle_, name, buffer, bufferBytes);
        if (copied == 0) return std::nullopt;
        // The count is in bytes and includes the terminator: 12 characters give (12 + 1) * 2 = 26.
        EXPECT_EQ(copied, (std::char_traits<char16_t>::length(buffer) + 1) * 2);
        return std::u16string(buffer);
    }

    // The file is created through the C stream and reopened by handle, because SetFileTime needs
    // one. Ticks are 100 ns units since 1601, split into two 32-bit halves. Paths must be ASCII,
    // as each char is widened by itself. A failed ASSERT leaves only this helper, not the calling
    // test.
    static void PutImageFile(const char* path, std::uint64_t creationTicks) {
        std::FILE* created = CeOpenModuleFile(path, "wb");  // with its folder
        ASSERT_NE(created, nullptr);
        std::fclose(created);
        const std::u16string widePath(path, path + std::char_traits<char>::length(path));
        HANDLE file = CreateFileW(widePath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        const FILETIME creation{static_cast<DWORD>(creationTicks), static_cast<DWORD>(creationTicks >> 32)};
        ASSERT_TRUE(SetFileTime(file, &creation, nullptr, nullptr));
        CloseHandle(file);
    }

    SysHandle handle_ = nullptr;

private:
    std::optional<BoardSelection> board_;
    int boards_ = 0;
};

TEST_F(SysInfo, ProductRecordAndMemorySizes) {
    struct Case {
        unsigned product, major, minor, assembly;
        DWORD pid8;
        std::optional<DWORD> ramMB, flashMB;
    };
    const Case cases[] = {
        {11, 1, 1, 2, 0x000B1102, 512, 1024},  // version 1.1 assembly 2: the larger variant
        {11, 1, 1, 3, 0x000B1103, 256, 512},
        {24, 1, 1, 2, 0x00181102, 256, 1024},
        {25, 2, 0, 1, 0x00192001, 2048, 16384},
        {18, 1, 0, 0, 0x00121000, kRefused, kRefused},
        {42, 1, 0, 0, 0x002A1000, kRefused, kRefused},
        {12000, 12, 10, 30, 0x270F9919, kRefused, kRefused},  // cut to 9999, 9, 9 and 25
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("product " + std::to_string(c.product) + " assembly " + std::to_string(c.assembly));
        BoardRecords records;
        records.product = c.product, records.major = c.major, records.minor = c.minor, records.assembly = c.assembly;
        OnBoard(records);
        EXPECT_EQ(Integer(SysParamPid8), c.pid8);
        EXPECT_EQ(Integer(SysParamRamMB), c.ramMB);
        EXPECT_EQ(Integer(SysParamFlashMB), c.flashMB);
        EXPECT_EQ(Integer(SysParamRamMB), c.ramMB);  // a refusal stays a refusal
    }
}

TEST_F(SysInfo, MacAndSerialNumberFromEitherControl) {
    // Both ways of fetching the board data must lead to the same results.
    for (bool bufferFormOnly : {false, true}) {
        SCOPED_TRACE(bufferFormOnly ? "buffer form" : "item form");
        BoardRecords records;
        records.product = 27, records.major = 1, records.minor = 0, records.assembly = 0;
        records.bufferFormOnly = bufferFormOnly;
        OnBoard(records);
        EXPECT_EQ(Text(SysParamMac), u"021122010203");
        // The serial number is the last three MAC bytes: 0x010203 is 66051.
        EXPECT_EQ(Integer(SysParamSerial8), 66051u);
        // Decimal digits run together: product 0027, major 1, minor 0, assembly 00, then the
        // serial number padded to eight digits.
        EXPECT_EQ(Text(SysParamPid8Serial8), u"0027100000066051");
        EXPECT_EQ(Text(SysParamMac, 10), std::nullopt);  // 26 bytes needed
        EXPECT_EQ(Text(SysParamMac, 26), u"021122010203");
    }
}

TEST_F(SysInfo, BoardVersionsFromTheLongAndTheShortRecord) {
    struct Case {
        const char* versionTable;
        DWORD bsp;
        std::optional<DWORD> eboot;
    };
    // The three version numbers take a byte each, and the last byte holds family and low as one
    // hex digit each. A zero in third place becomes FF, so 1, 4, 0 gives 0x0104FF21, while a zero
    // in second place stays 00, as in 0x03000712.
    const Case cases[] = {
        {"version_low = 1\nversion_family = 2\nbsp = [1, 2, 3]\nbootloader = [1, 4, 0]\n", 0x01020321, 0x0104FF21},
        {"version_low = 2\nversion_family = 1\nbsp = [1, 2, 0]\nbootloader = [3, 0, 7]\n", 0x0102FF12, 0x03000712},
        {"version_low = 1\nversion_family = 2\nbsp = [1, 2, 3]\n", 0x01020321, kRefused},  // no boot-loader version
        {"version_low = 1\nversion_family = 2\nbsp = [1, 2, 3]\nshort_record = true\n", 0x01020321, kRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.versionTable);
        BoardRecords records;
        records.versionTable = c.versionTable;
        OnBoard(records);
        EXPECT_EQ(Integer(SysParamBspVersion), c.bsp);
        EXPECT_EQ(Integer(SysParamEbootVersion), c.eboot);
    }
}

TEST_F(SysInfo, BuildDateFromTheFirstImageFileThereIs) {
    OnBoard({});
    EXPECT_EQ(Text(SysParamBuildDate), u"Unknown Date");
    Release();

    // WINCE.NLS is written second and carries the older date, yet it must win, so neither the
    // order of writing nor the newest date decides.
    PutImageFile("\\Windows\\initobj.dat", 133537222000000000ull);  // 2024-02-29 23:16:40
    PutImageFile("\\windows\\WINCE.NLS", 133511943090000000ull);    // 2024-01-31 17:05:09
    handle_ = SysInit();
    EXPECT_EQ(Text(SysParamBuildDate), u"2024-01-31 17:05:09");
    EXPECT_EQ(Text(SysParamBuildDate, 38), std::nullopt);  // 40 bytes with the terminator
}

TEST_F(SysInfo, RefusalsAndTheHandleDiscipline) {
    OnBoard({});
    DebugCapture debug;
    DWORD value = 0;
    EXPECT_EQ(SysGetParam(handle_, u"Nothing", &value), 0u);
    EXPECT_EQ(SysGetParam(handle_, SysParamMac, &value), 0u);  // a string is no integer
    EXPECT_EQ(SysGetParam(handle_, SysParamPid8, nullptr), 0u);
    WCHAR text[8];
    EXPECT_EQ(SysGetParamString(handle_, SysParamPid8, text, sizeof text), 0u);
    EXPECT_EQ(SysGetParamString(handle_, SysParamMac, text, 0), 0u);
    EXPECT_EQ(Integer(u"pid8"), 0x000B1102u);  // names compared without case
    EXPECT_EQ(debug.Lines(),
              std::vector<std::string>{"SYS Error: config_parser, 220: Unknown parameter \"Nothing\"\r\n"});

    debug.Clear();
    SysVersion version{};
    SysGetVersion(&version);
    EXPECT_EQ(version.major, 2u);
    EXPECT_EQ(version.minor, 6u);
    SysGetVersion(nullptr);
    EXPECT_EQ(debug.Lines(), std::vector<std::string>{"SYS Error: LibCmnFn, 301: Version pointer is NULL\r\n"});

    Release();
    int notAHandle = 0;
    EXPECT_EQ(SysDeinit(&notAHandle), FALSE);
    EXPECT_EQ(SysDeinit(nullptr), FALSE);
}

TEST_F(SysInfo, MissingBoardDataLeavesZeros) {
    BoardSelection bare(WriteProfile("bare", "main_id = 0x410FC051\nlibraries = [\"coredll.dll\"]\n"));
    handle_ = SysInit();
    ASSERT_NE(handle_, nullptr);
    EXPECT_EQ(Integer(SysParamPid8), 0u);
    EXPECT_EQ(Integer(SysParamRamMB), kRefused);
    EXPECT_EQ(Integer(SysParamEbootVersion), kRefused);
    EXPECT_EQ(Text(SysParamMac), u"000000000000");
    // The local board selection ends with this body, before TearDown runs, so the handle must be
    // closed here.
    Release();
}

}  // namespace
