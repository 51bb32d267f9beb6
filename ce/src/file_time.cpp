// FILETIME <-> SYSTEMTIME on the proleptic Gregorian calendar, in UTC.
#include <chrono>

#include "ce/errors.h"
#include "ce/filesys.h"
#include "file_time.h"

namespace {

using namespace std::chrono;

// Day 0 of FILETIME, 1601-01-01, as days since 1970-01-01.
const sys_days kFileTimeEpoch = sys_days{year{1601} / January / 1};
constexpr std::int64_t kTicksPerDay = 86400 * filetime::kTicksPerSecond;
constexpr std::int64_t kTicksPerMs = 10'000;

BOOL Fail() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

}  // namespace

// Splits the ticks into whole days, which the calendar types turn into a date, and the rest of the
// day. Anything below a millisecond is dropped.
BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime) {
    if (!fileTime || !systemTime) return Fail();
    filetime::Instant ticks = filetime::FromFileTime(*fileTime);
    if (ticks < 0) return Fail();  // beyond the year 30827
    // Ticks are not negative here, so quotient and remainder give the day and the time within it
    // without rounding the wrong way.
    sys_days day = kFileTimeEpoch + days{ticks / kTicksPerDay};
    std::int64_t inDay = ticks % kTicksPerDay;
    year_month_day date{day};
    systemTime->wYear = static_cast<WORD>(static_cast<int>(date.year()));
    systemTime->wMonth = static_cast<WORD>(static_cast<unsigned>(date.month()));
    systemTime->wDay = static_cast<WORD>(static_cast<unsigned>(date.day()));
    // Both encodings count from Sunday as 0; 1601-01-01, a Monday, gives 1.
    systemTime->wDayOfWeek = static_cast<WORD>(weekday{day}.c_encoding());
    systemTime->wHour = static_cast<WORD>(inDay / (3600 * filetime::kTicksPerSecond));
    // For 13:45:30.250, inDay is 495,302,500,000: the hours are 13, the minutes 825 % 60 = 45, the
    // seconds 49530 % 60 = 30 and the milliseconds 49530250 % 1000 = 250.
    systemTime->wMinute = static_cast<WORD>(inDay / (60 * filetime::kTicksPerSecond) % 60);
    systemTime->wSecond = static_cast<WORD>(inDay / filetime::kTicksPerSecond % 60);
    systemTime->wMilliseconds = static_cast<WORD>(inDay / kTicksPerMs % 1000);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime) {
    if (!systemTime || !fileTime) return Fail();
    year_month_day date{year{systemTime->wYear}, month{systemTime->wMonth}, day{systemTime->wDay}};
    if (systemTime->wYear < 1601 || systemTime->wYear > 30827 || !date.ok() || systemTime->wHour > 23 ||
        systemTime->wMinute > 59 || systemTime->wSecond > 59 || systemTime->wMilliseconds > 999) {
        return Fail();
    }
    std::int64_t dayNumber = (sys_days{date} - kFileTimeEpoch).count();
    std::int64_t ticks = dayNumber * kTicksPerDay +
        ((systemTime->wHour * 60 + systemTime->wMinute) * 60 + systemTime->wSecond) * filetime::kTicksPerSecond +
        systemTime->wMilliseconds * kTicksPerMs;
    *fileTime = filetime::ToFileTime(ticks);
    return TRUE;
}
