// GetDateFormatW and GetTimeFormatW: picture strings as the platform knows them, with
// English names.
#include <array>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "ce/errors.h"
#include "ce/filesys.h"
#include "ce/text.h"

namespace {

using namespace std::chrono;

constexpr std::array<std::u16string_view, 7> kDayNames{u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                                       u"Thursday", u"Friday", u"Saturday"};
constexpr std::array<std::u16string_view, 12> kMonthNames{u"January",   u"February", u"March",    u"April",
                                                          u"May",       u"June",     u"July",     u"August",
                                                          u"September", u"October",  u"November", u"December"};

// One piece of a picture: a run of one picture letter, or literal text.
struct Piece {
    char16_t letter = 0;  // 0 for literal text
    int count = 0;
    std::u16string text;
};

// Cuts a picture into runs of the given letters and the literal text between them; a letter
// outside the set is literal. With the date letters, "d 'de' MMM" gives d with count 1, the text "
// de " and M with count 3.
std::vector<Piece> ParsePicture(std::u16string_view picture, std::u16string_view letters) {
    std::vector<Piece> pieces;
    // Literal text joins the piece before it when that is literal too, so quoted and unquoted text
    // side by side form one piece. GetTimeFormatW relies on this to drop a whole separator at
    // once.
    auto literal = [&pieces]() -> std::u16string& {
        if (pieces.empty() || pieces.back().letter) pieces.push_back(Piece{});
        return pieces.back().text;
    };
    for (std::size_t i = 0; i < picture.size();) {
        char16_t c = picture[i];
        if (c == u'\'') {
            ++i;
            if (i < picture.size() && picture[i] == u'\'') {  // '' outside quotes: one quote
                literal() += u'\'';
                ++i;
                continue;
            }
            // Quoted text runs to the closing quote, or to the end of the picture when there is
            // none. A doubled quote inside stands for one quote and does not close: 'o''clock'
            // gives o'clock.
            while (i < picture.size()) {
                if (picture[i] == u'\'') {
                    if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
                        literal() += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal() += picture[i++];
            }
        } else if (letters.find(c) != std::u16string_view::npos) {
            int count = 0;
            while (i < picture.size() && picture[i] == c) ++count, ++i;
            pieces.push_back(Piece{c, count, {}});
        } else {
            literal() += c;
            ++i;
        }
    }
    return pieces;
}

// Pads with zeros on the left and never cuts: 5 with two digits gives 05, 2024 with one digit
// stays 2024.
std::u16string Number(unsigned value, int minDigits) {
    std::u16string digits = Utf8ToUtf16(std::to_string(value));
    while (static_cast<int>(digits.size()) < minDigits) digits.insert(digits.begin(), u'0');
    return digits;
}

// Sizes are in UTF-16 units and include the terminating zero. With units at 0 the call only asks
// for the size, and out may be null; a buffer that is too small is left untouched.
int Deliver(const std::u16string& text, WCHAR* out, int units) {
    int needed = static_cast<int>(text.size()) + 1;
    if (units == 0) return needed;
    if (!out || units < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = 0;
    return needed;
}

int Refuse() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

SYSTEMTIME LocalNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    SYSTEMTIME t{};
    // std::tm counts years from 1900 and months from 0, while SYSTEMTIME holds the full year and
    // months from 1. The milliseconds stay 0.
    t.wYear = static_cast<WORD>(local.tm_year + 1900);
    t.wMonth = static_cast<WORD>(local.tm_mon + 1);
    t.wDayOfWeek = static_cast<WORD>(local.tm_wday);
    t.wDay = static_cast<WORD>(local.tm_mday);
    t.wHour = static_cast<WORD>(local.tm_hour);
    t.wMinute = static_cast<WORD>(local.tm_min);
    t.wSecond = static_cast<WORD>(local.tm_sec);
    return t;
}

}  // namespace

int GetDateFormatW(LCID, DWORD flags, const SYSTEMTIME* date, const WCHAR* format, WCHAR* dateText, int units) {
    if (units < 0 || (format && (flags & (DATE_SHORTDATE | DATE_LONGDATE)))) return Refuse();
    SYSTEMTIME t = date ? *date : LocalNow();
    year_month_day ymd{year{t.wYear}, month{t.wMonth}, day{t.wDay}};
    if (!ymd.ok() || t.wYear < 1601 || t.wYear > 30827) return Refuse();
    unsigned weekdayIndex = weekday{sys_days{ymd}}.c_encoding();
    std::u16string_view picture = format ? std::u16string_view(format)
        : (flags & DATE_LONGDATE)        ? u"dddd, MMMM d, yyyy"
                                         : u"M/d/yyyy";
    std::u16string text;
    for (const Piece& piece : ParsePicture(picture, u"dMyg")) {
        switch (piece.letter) {
            case 0: text += piece.text; break;
            case u'd':
                if (piece.count <= 2)
                    text += Number(t.wDay, piece.count);
                else if (piece.count == 3)
                    text += kDayNames[weekdayIndex].substr(0, 3);
                else
                    text += kDayNames[weekdayIndex];
                break;
            case u'M':
                if (piece.count <= 2)
                    text += Number(t.wMonth, piece.count);
                else if (piece.count == 3)
                    text += kMonthNames[t.wMonth - 1].substr(0, 3);
                else
                    text += kMonthNames[t.wMonth - 1];
                break;
            case u'y':
                if (piece.count == 1)
                    text += Number(t.wYear % 100, 1);
                else if (piece.count == 2)
                    text += Number(t.wYear % 100, 2);
                else
                    text += Number(t.wYear, 1);
                break;
            case u'g': text += u"A.D."; break;
        }
    }
    return Deliver(text, dateText, units);
}

int GetTimeFormatW(LCID, DWORD flags, const SYSTEMTIME* time, const WCHAR* format, WCHAR* timeText, int units) {
    if (units < 0) return Refuse();
    SYSTEMTIME t = time ? *time : LocalNow();
    if (t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59) return Refuse();
    std::vector<Piece> pieces = ParsePicture(format ? std::u16string_view(format) : u"h:mm:ss tt", u"hHmst");
    // Elements left out by the flags take the separator before them along.
    auto omitted = [flags](char16_t letter) {
        return (letter == u's' && (flags & (TIME_NOSECONDS | TIME_NOMINUTESORSECONDS))) ||
            (letter == u'm' && (flags & TIME_NOMINUTESORSECONDS)) || (letter == u't' && (flags & TIME_NOTIMEMARKER));
    };
    std::u16string text;
    std::size_t separatorStart = 0;
    for (const Piece& piece : pieces) {
        if (!piece.letter) {
            separatorStart = text.size();
            text += piece.text;
            continue;
        }
        if (omitted(piece.letter)) {
            text.resize(separatorStart);
            continue;
        }
        bool twentyFour = piece.letter == u'H' || (flags & TIME_FORCE24HOURFORMAT);
        unsigned twelve = t.wHour % 12 == 0 ? 12 : t.wHour % 12;
        std::u16string_view marker = t.wHour < 12 ? u"AM" : u"PM";
        switch (piece.letter) {
            case u'h':
            case u'H': text += Number(twentyFour ? t.wHour : twelve, piece.count >= 2 ? 2 : 1); break;
            case u'm': text += Number(t.wMinute, piece.count >= 2 ? 2 : 1); break;
            case u's': text += Number(t.wSecond, piece.count >= 2 ? 2 : 1); break;
            case u't': text += piece.count == 1 ? marker.substr(0, 1) : marker; break;
        }
        separatorStart = text.size();
    }
    return Deliver(text, timeText, units);
}
