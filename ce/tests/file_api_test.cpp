// Module files through handles, file times and their formatting.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "ce/errors.h"
#include "ce/files.h"
#include "ce/filesys.h"
#include "ce/sync.h"
#include "ce/text.h"
#include "state_dir_fixture.h"

namespace {

// Prepares files directly through the module's file layer, so the handle functions under test play
// no part in the setup.
class FileApi : public ce_testing::FreshModuleTest {
protected:
    // Replaces the whole content, since "wb" empties a file that exists. A failed ASSERT here
    // leaves only this helper; the test that called it goes on.
    void Put(const std::string& modulePath, const std::string& content) {
        std::FILE* f = CeOpenModuleFile(modulePath.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }
};

// Makes a single read of up to 64 bytes from the current file position, which is enough for the
// short texts used here, and cuts the string to the number of bytes received.
std::string ReadAll(HANDLE file) {
    std::string text(64, '\0');
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &got, nullptr));
    text.resize(got);
    return text;
}

// The weekday is left at 0 even where it doesn't match the date: the conversion must succeed
// without relying on it.
FILETIME At(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD ms = 0) {
    SYSTEMTIME t{year, month, 0, day, hour, minute, second, ms};
    FILETIME f{};
    EXPECT_TRUE(SystemTimeToFileTime(&t, &f));
    return f;
}

}  // namespace

TEST_F(FileApi, CreationDispositions) {
    Put("\\Windows\\Present.txt", "old");
    struct Case {
        const char16_t* path;
        DWORD disposition;
        bool opens;
        DWORD error;
        const char* contentAfter;
    };
    const Case cases[] = {
        {u"\\windows\\present.txt", OPEN_EXISTING, true, ERROR_SUCCESS, "old"},
        {u"\\Windows\\Missing.txt", OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
        {u"\\NoFolder\\Missing.txt", OPEN_EXISTING, false, ERROR_PATH_NOT_FOUND, nullptr},
        {u"\\Windows\\Present.txt", CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
        {u"\\Windows\\Present.txt", OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old"},
        {u"\\Windows\\Present.txt", CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
        {u"\\Windows\\New.txt", CREATE_ALWAYS, true, ERROR_SUCCESS, ""},
        {u"\\Windows\\Other.txt", TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
        {u"\\Windows\\Present.txt", 9, false, ERROR_INVALID_PARAMETER, nullptr},
        {u"\\Windows\\..\\..\\escape.txt", CREATE_ALWAYS, false, ERROR_PATH_NOT_FOUND, nullptr},
        {u"\\Windows", OPEN_EXISTING, false, ERROR_ACCESS_DENIED, nullptr},
    };
    for (const Case& c : cases) {
        Put("\\Windows\\Present.txt", "old");
        SetLastError(0xDEAD);
        HANDLE file = CreateFileW(c.path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        std::string what = Utf16ToUtf8(c.path) + " disposition " + std::to_string(c.disposition);
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens) << what;
        EXPECT_EQ(GetLastError(), c.error) << what;
        if (file != INVALID_HANDLE_VALUE) {
            if (c.contentAfter) { EXPECT_EQ(ReadAll(file), c.contentAfter) << what; }
            EXPECT_TRUE(CloseHandle(file));
        }
    }
    EXPECT_FALSE(std::filesystem::exists(state_.path() + "/escape.txt"));
}

TEST_F(FileApi, ReadWriteSeekAndCloseThroughTheHandleTable) {
    Put("\\Windows\\Tandrel.ini", "");  // the folder
    HANDLE file = CreateFileW(u"\\Windows\\Data.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, "hello world", 11, &written, nullptr));
    EXPECT_EQ(written, 11u);
    EXPECT_EQ(GetFileSize(file, nullptr), 11u);
    // The write left the position at the end, 11. Offset 6 skips "hello ", so the next read gives
    // "world".
    EXPECT_EQ(SetFilePointer(file, 6, nullptr, FILE_BEGIN), 6u);
    EXPECT_EQ(ReadAll(file), "world");
    // Offsets from the end are negative to go back: 11 - 5 is 6 again.
    EXPECT_EQ(SetFilePointer(file, -5, nullptr, FILE_END), 6u);
    EXPECT_EQ(ReadAll(file), "world");
    EXPECT_EQ(WaitForSingleObject(file, 0), WAIT_FAILED);  // a file is no waitable object
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_FALSE(CloseHandle(file));
    DWORD got = 0;
    char byte;
    // Once closed, the handle is refused by every function that looks it up, here with
    // ERROR_INVALID_HANDLE.
    EXPECT_FALSE(ReadFile(file, &byte, 1, &got, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    // The access asked for at opening decides: the file itself can be written, but not through
    // this handle.
    HANDLE readOnly = CreateFileW(u"\\Windows\\Data.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_FALSE(WriteFile(readOnly, "x", 1, &written, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(readOnly);
}

TEST_F(FileApi, CreationTimeIsNeverLaterThanTheLastWrite) {
    Put("\\windows\\default.fdf", "x");
    HANDLE file = CreateFileW(u"\\Windows\\Default.fdf", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME when = At(2024, 1, 31, 17, 5, 9);
    // Only the creation time is passed, yet the last write time reads back as the same moment,
    // although the file was written just before.
    ASSERT_TRUE(SetFileTime(file, &when, nullptr, nullptr));
    FILETIME creation{}, lastWrite{};
    ASSERT_TRUE(GetFileTime(file, &creation, nullptr, &lastWrite));
    EXPECT_EQ(creation.dwLowDateTime, when.dwLowDateTime);
    EXPECT_EQ(creation.dwHighDateTime, when.dwHighDateTime);
    EXPECT_EQ(lastWrite.dwLowDateTime, when.dwLowDateTime);
    CloseHandle(file);
}

TEST(FileTime, ConvertsToTheCalendar) {
    struct Case {
        std::uint64_t ticks;
        SYSTEMTIME expected;
    };
    const Case cases[] = {
        {0, {1601, 1, 1, 1, 0, 0, 0, 0}},                          // a Monday
        {116444736000000000ull, {1970, 1, 4, 1, 0, 0, 0, 0}},      // a Thursday
        {133511943092500000ull, {2024, 1, 3, 31, 17, 5, 9, 250}},  // a Wednesday
        {133537222000000000ull, {2024, 2, 4, 29, 23, 16, 40, 0}},  // leap day
    };
    for (const Case& c : cases) {
        FILETIME f{static_cast<DWORD>(c.ticks), static_cast<DWORD>(c.ticks >> 32)};
        SYSTEMTIME t{};
        ASSERT_TRUE(FileTimeToSystemTime(&f, &t)) << c.ticks;
        EXPECT_EQ(std::memcmp(&t, &c.expected, sizeof t), 0)
            << c.ticks << ": " << t.wYear << "-" << t.wMonth << "-" << t.wDay << " dow " << t.wDayOfWeek << " "
            << t.wHour << ":" << t.wMinute << ":" << t.wSecond << "." << t.wMilliseconds;
        FILETIME back{};
        ASSERT_TRUE(SystemTimeToFileTime(&t, &back));
        EXPECT_EQ(back.dwLowDateTime, f.dwLowDateTime);
        EXPECT_EQ(back.dwHighDateTime, f.dwHighDateTime);
    }
    FILETIME tooLate{0, 0x80000000u};
    SYSTEMTIME t{};
    EXPECT_FALSE(FileTimeToSystemTime(&tooLate, &t));
    SYSTEMTIME february30{2024, 2, 0, 30, 0, 0, 0, 0};
    FILETIME f{};
    EXPECT_FALSE(SystemTimeToFileTime(&february30, &f));
}

TEST(DateTimeFormat, PicturesAndDefaults) {
    const SYSTEMTIME t{2024, 1, 3, 31, 17, 5, 9, 0};
    struct Case {
        bool date;
        DWORD flags;
        const char16_t* picture;
        const char16_t* expected;
    };
    // Text in single quotes is copied as it stands, and a doubled quote inside it gives one quote.
    // A null picture selects the locale's default. The flags also change a given picture: 24-hour
    // format turns hh from 05 into 17, and leaving out seconds or the time marker removes the
    // separator before it too, so "HH:mm:ss tt" becomes "17:05".
    const Case cases[] = {
        {true, 0, u"yyyy-MM-dd", u"2024-01-31"},
        {true, 0, u"d/M/yy", u"31/1/24"},
        {true, 0, u"ddd dddd MMM MMMM", u"Wed Wednesday Jan January"},
        {true, 0, u"'day' d 'o''clock'", u"day 31 o'clock"},
        {true, 0, nullptr, u"1/31/2024"},
        {true, DATE_LONGDATE, nullptr, u"Wednesday, January 31, 2024"},
        {false, TIME_FORCE24HOURFORMAT, u"hh':'mm':'ss", u"17:05:09"},
        {false, 0, u"hh':'mm':'ss", u"05:05:09"},
        {false, 0, u"H:m:s tt t", u"17:5:9 PM P"},
        {false, 0, nullptr, u"5:05:09 PM"},
        {false, TIME_NOSECONDS, nullptr, u"5:05 PM"},
        {false, TIME_NOSECONDS | TIME_NOTIMEMARKER, u"HH:mm:ss tt", u"17:05"},
    };
    for (const Case& c : cases) {
        WCHAR text[64] = {};
        int units = c.date ? GetDateFormatW(LOCALE_SYSTEM_DEFAULT, c.flags, &t, c.picture, text, 64)
                           : GetTimeFormatW(LOCALE_SYSTEM_DEFAULT, c.flags, &t, c.picture, text, 64);
        EXPECT_EQ(std::u16string(text), c.expected);
        // The returned length includes the terminating zero: "17:05" gives 6.
        EXPECT_EQ(units, static_cast<int>(std::u16string(c.expected).size()) + 1);
    }
}

TEST(DateTimeFormat, BufferSizesAndBadInput) {
    const SYSTEMTIME t{2024, 1, 3, 31, 17, 5, 9, 0};
    // A size of 0 only asks for the length needed: 10 characters and the terminator make 11.
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &t, u"yyyy-MM-dd", nullptr, 0), 11);
    // Room for the 10 characters but not for the terminator. The call fails and must leave the
    // buffer as it was, with no partial text.
    WCHAR small[10] = {u'x'};
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &t, u"yyyy-MM-dd", small, 10), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(small[0], u'x');
    WCHAR text[16];
    EXPECT_EQ(GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_FORCE24HOURFORMAT, &t, u"HH:mm", text, 5), 0);
    EXPECT_EQ(GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_FORCE24HOURFORMAT, &t, u"HH:mm", text, 6), 6);

    // Month 13 is there for the date call and hour 25 for the time call.
    const SYSTEMTIME bad{2024, 13, 0, 1, 25, 0, 0, 0};
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &bad, u"yyyy", text, 16), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &bad, u"HH", text, 16), 0);
    // The flag asks for the locale's own short date, which contradicts a picture given by the
    // caller, so the two together are refused.
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &t, u"yyyy", text, 16), 0);
}
