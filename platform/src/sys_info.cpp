// The SYS handle: board data read at SysInit, parameters computed by the before-get hook on
// their first read.
#include "sys_info.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "board_controls.h"
#include "liblog.h"
#include "param.h"
#include "sys_memory_sizes.h"
#include "windows.h"

namespace {

// Serves board data such as product number, serial number, versions and memory sizes as named
// parameters of a handle. SysInit reads the board once into records shared by the process and
// attaches the parameter table and the BeforeGet hook. A later read by name locks the handle and
// goes through ParamGet, where the hook fills the field from a snapshot of the records if it is
// still empty. Computed values stay in the handle.
constexpr char kLibrary[] = "SYS";
constexpr int kBuildDateUnits = 20;  // "yyyy-MM-dd hh:mm:ss" and the terminator

// What the board reported, for every handle of the process. Written by SysInit, read by the
// hook when it computes a value.
struct BoardRecords {
    std::array<BYTE, 6> mac;
    WORD major, minor, assembly, product;
    WORD versionLow, versionFamily;  // a, b
    DWORD bspHigh;                   // c
    WORD bspMiddle, bspLow;          // d, e
    DWORD bootHigh;                  // f
    WORD bootMiddle, bootLow;        // g, h
};
// Guards board as a whole, so a reader cannot see one record half replaced by another SysInit.
std::mutex boardMutex;
BoardRecords board;

// Hands out a copy, so values are computed and formatted without holding the mutex.
BoardRecords BoardSnapshot() {
    std::lock_guard lock(boardMutex);
    return board;
}

// The header must stay the first member, because BeforeGet casts the ParamHandle pointer back to
// this type. A zero number or an empty string means not computed yet.
struct SysHandleData {
    ParamHandle header;
    DWORD pid8;
    DWORD serial8;
    // Sixteen digits and the terminator: 4 for the product, 1 major, 1 minor, 2 assembly and 8
    // serial.
    WCHAR pid8Serial8[17];
    // Two hexadecimal digits for each of six bytes, and the terminator.
    WCHAR mac[13];
    DWORD bspVersion;
    DWORD ebootVersion;
    WCHAR buildDate[kBuildDateUnits];
    LONG ramMB;
    LONG flashMB;
    DWORD tailGuard;
};
// Both offsetof in the table and the cast in BeforeGet rely on this layout.
static_assert(std::is_standard_layout_v<SysHandleData>);
static_assert(sizeof(SysHandleData::pid8Serial8) == 34 && sizeof(SysHandleData::mac) == 26 &&
              sizeof(SysHandleData::buildDate) == 40);

enum SysRow : DWORD {
    RowPid8,
    RowSerial8,
    RowPid8Serial8,
    RowMac,
    RowBspVersion,
    RowEbootVersion,
    RowBuildDate,
    RowRamMB,
    RowFlashMB
};

#define SYS_ROW(name, type, field) \
    ParamDesc { name, type, static_cast<LONG>(offsetof(SysHandleData, field)), sizeof(SysHandleData::field), nullptr }
// SysInit passes on only the address of the first row, not a count, so the row with the null name
// must remain last.
const std::array kSysTable{
    SYS_ROW(SysParamPid8, ParamTypeInt, pid8),
    SYS_ROW(SysParamSerial8, ParamTypeInt, serial8),
    SYS_ROW(SysParamPid8Serial8, ParamTypeString, pid8Serial8),
    SYS_ROW(SysParamMac, ParamTypeString, mac),
    SYS_ROW(SysParamBspVersion, ParamTypeInt, bspVersion),
    SYS_ROW(SysParamEbootVersion, ParamTypeInt, ebootVersion),
    SYS_ROW(SysParamBuildDate, ParamTypeString, buildDate),
    SYS_ROW(SysParamRamMB, ParamTypeInt, ramMB),
    SYS_ROW(SysParamFlashMB, ParamTypeInt, flashMB),
    ParamDesc{nullptr, 0, 0, 0, nullptr},
};
#undef SYS_ROW

// ---- Reading the board ----

template <std::size_t N>
WORD WordAt(const std::array<BYTE, N>& bytes, std::size_t at) {
    // Low byte first: 0x34, 0x12 gives 0x1234. The caller keeps at + 1 within the array.
    return static_cast<WORD>(bytes[at] | bytes[at + 1] << 8);
}
template <std::size_t N>
DWORD DwordAt(const std::array<BYTE, N>& bytes, std::size_t at) {
    // Low word first: 0x78, 0x56, 0x34, 0x12 gives 0x12345678.
    return WordAt(bytes, at) | DWORD{WordAt(bytes, at + 2)} << 16;
}

// An 8-byte board item; the first form closes the gap at byte 3 of the MAC record itself.
std::array<BYTE, 8> ReadBoardItem(DWORD selector) {
    std::array<BYTE, 8> item{};
    DWORD returned = 0;
    // A successful call that returned no bytes counts as a failure and leads to the second form.
    if (BoardReadData(selector, item.data(), &returned) && returned != 0) {
        // Moves bytes 4 to 6 down by one, so 00 11 22 xx 33 44 55 becomes 00 11 22 33 44 55.
        // ReadBoard can then take the first six bytes from either form.
        if (selector == kBoardDataMac) std::copy(item.begin() + 4, item.begin() + 7, item.begin() + 3);
        return item;
    }
    // Drops what the first attempt may have written, so the two forms cannot mix.
    item = {};
    if (!BoardReadDataToBuffer(selector, item.data(), static_cast<DWORD>(item.size()), &returned)) item = {};
    return item;
}

BoardRecords ReadBoard() {
    BoardRecords records{};
    const auto mac = ReadBoardItem(kBoardDataMac);
    std::copy(mac.begin(), mac.begin() + 6, records.mac.begin());

    const auto product = ReadBoardItem(kBoardDataProduct);
    // The limits keep each number within its digits in the PID string and within its bits in the
    // packed PID. A major number of 12 becomes 9, and a product above 9999 becomes 9999.
    records.major = std::min<WORD>(WordAt(product, 0), 9);
    records.minor = std::min<WORD>(WordAt(product, 2), 9);
    records.assembly = std::min<WORD>(WordAt(product, 4), 25);
    records.product = std::min<WORD>(WordAt(product, 6), 9999);

    // The long record is tried first, then the short one. Fields beyond the short record stay
    // zero, and so does everything when both fail. The array must hold at least 20 bytes, as the
    // last word is read at 18.
    std::array<BYTE, kBoardVersionLongBytes> version{};
    if (!BoardReadVersion(version.data(), kBoardVersionLongBytes)) {
        version = {};
        if (!BoardReadVersion(version.data(), kBoardVersionShortBytes)) version = {};
    }
    records.versionLow = WordAt(version, 0);
    records.versionFamily = WordAt(version, 2);
    records.bspHigh = DwordAt(version, 4);
    records.bspMiddle = WordAt(version, 8);
    records.bspLow = WordAt(version, 10);
    records.bootHigh = DwordAt(version, 12);
    records.bootMiddle = WordAt(version, 16);
    records.bootLow = WordAt(version, 18);
    // Because a low part of 0 becomes 255, a combined version is nonzero once computed and cannot
    // be mistaken for an empty field.
    if (records.bspLow == 0) records.bspLow = 255;
    if (records.bootLow == 0) records.bootLow = 255;
    return records;
}

// ---- Computing the values ----

DWORD CombinedVersion(DWORD high, DWORD middle, DWORD low, const BoardRecords& records) {
    // Packs high from bit 24, middle from 16, low from 8, family from 4 and versionLow from 0.
    // High 1, middle 2, low 3, family 1 and versionLow 2 give 0x01020312. Nothing is masked, so
    // the parts stay apart only while middle and low are below 256 and the last two below 16.
    return ((((high << 8 | middle) << 8 | low) << 4 | records.versionFamily) << 4) | records.versionLow;
}

// The last three MAC bytes, high byte first: 01 02 03 gives 0x010203, or 66051. Three bytes reach
// at most 16777215, which fits the eight digits of the string.
DWORD SerialNumber(const BoardRecords& records) {
    return DWORD{records.mac[3]} << 16 | DWORD{records.mac[4]} << 8 | records.mac[5];
}

// The creation time of the first image file there is, as "yyyy-MM-dd hh:mm:ss" (24 hours).
void FormatBuildDate(WCHAR (&text)[kBuildDateUnits]) {
    static constexpr const WCHAR* kImageFiles[] = {u"\\windows\\default.fdf", u"\\windows\\wince.nls",
                                                   u"\\windows\\default.hv", u"\\windows\\initobj.dat"};
    constexpr WCHAR kUnknown[] = u"Unknown Date";
    for (const WCHAR* path : kImageFiles) {
        HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) continue;
        FILETIME created{};
        SYSTEMTIME time{};
        const bool known = GetFileTime(file, &created, nullptr, nullptr) && FileTimeToSystemTime(&created, &time);
        CloseHandle(file);
        // Both parts must fit beside each other; whatever does not is reported as unknown.
        WCHAR formatted[kBuildDateUnits] = {};
        const int dateUnits =
            known ? GetDateFormatW(LOCALE_SYSTEM_DEFAULT, 0, &time, u"yyyy-MM-dd", formatted, kBuildDateUnits) : 0;
        if (dateUnits > 0 && dateUnits < kBuildDateUnits - 1) {
            formatted[dateUnits - 1] = u' ';
            const int timeUnits = GetTimeFormatW(LOCALE_SYSTEM_DEFAULT, TIME_FORCE24HOURFORMAT, &time, u"hh':'mm':'ss",
                                                 formatted + dateUnits, kBuildDateUnits - dateUnits);
            if (timeUnits > 0) {
                std::memcpy(text, formatted, sizeof text);
                return;
            }
        }
        std::memcpy(text, kUnknown, sizeof kUnknown);
        return;
    }
    std::memcpy(text, kUnknown, sizeof kUnknown);
}

int BeforeGet(ParamHandle* header, DWORD row) {
    auto* handle = reinterpret_cast<SysHandleData*>(header);
    switch (row) {
        case RowPid8:
            if (handle->pid8 == 0) {
                const BoardRecords records = BoardSnapshot();
                handle->pid8 = DWORD{records.product} << 16 | DWORD{records.major} << 12 | DWORD{records.minor} << 8 |
                    records.assembly;
            }
            return 1;
        case RowSerial8:
            if (handle->serial8 == 0) handle->serial8 = SerialNumber(BoardSnapshot());
            return 1;
        case RowPid8Serial8:
            if (handle->pid8Serial8[0] == 0) {
                const BoardRecords records = BoardSnapshot();
                FormatWide(handle->pid8Serial8, std::size(handle->pid8Serial8), u"%04d%01d%01d%02d%08d",
                           static_cast<int>(records.product), static_cast<int>(records.major),
                           static_cast<int>(records.minor), static_cast<int>(records.assembly),
                           static_cast<int>(SerialNumber(records)));
            }
            return 1;
        case RowMac:
            if (handle->mac[0] == 0) {
                const auto mac = BoardSnapshot().mac;
                FormatWide(handle->mac, std::size(handle->mac), u"%02x%02x%02x%02x%02x%02x", mac[0], mac[1], mac[2],
                           mac[3], mac[4], mac[5]);
            }
            return 1;
        case RowBspVersion:
            if (handle->bspVersion == 0) {
                const BoardRecords records = BoardSnapshot();
                handle->bspVersion = CombinedVersion(records.bspHigh, records.bspMiddle, records.bspLow, records);
            }
            return 1;
        case RowEbootVersion: {
            const BoardRecords records = BoardSnapshot();
            if (records.bootHigh == 0) return 0;
            if (handle->ebootVersion == 0)
                handle->ebootVersion = CombinedVersion(records.bootHigh, records.bootMiddle, records.bootLow, records);
            return 1;
        }
        case RowBuildDate:
            if (handle->buildDate[0] == 0) FormatBuildDate(handle->buildDate);
            return 1;
        case RowRamMB:
        case RowFlashMB: {
            LONG& stored = row == RowRamMB ? handle->ramMB : handle->flashMB;
            if (stored == 0) {
                const BoardRecords records = BoardSnapshot();
                const MemorySizes sizes =
                    MemorySizesOf(records.product, records.major, records.minor, records.assembly);
                stored = row == RowRamMB ? sizes.ramMB : sizes.flashMB;
            }
            return stored != kUnknownMemorySize;
        }
        default: return 0;
    }
}

}  // namespace

// The board is read before boardMutex is taken, so slow board calls do not hold up readers. The
// new records replace those of every handle, though values already computed in older handles stay.
// The handle is unlocked only after hook, table and registry values are in place.
SysHandle SysInit() {
    ParamHandle* header = ParamHandleCreate(sizeof(SysHandleData), kLibrary, nullptr);
    if (!header) return nullptr;
    header->beforeGet = BeforeGet;
    const BoardRecords records = ReadBoard();
    {
        std::lock_guard lock(boardMutex);
        board = records;
    }
    header->table = kSysTable.data();
    ParamLoadFromRegistry(header);
    ParamHandleUnlock(header);
    return header;
}

BOOL SysDeinit(SysHandle handle) {
    ParamHandle* header = ParamHandleLock(handle, kLibrary);
    if (!header) return FALSE;
    // Freed while still locked; the header must not be touched afterwards, so no unlock follows.
    ParamHandleFree(header);
    return TRUE;
}

DWORD SysGetParam(SysHandle handle, const WCHAR* name, DWORD* value) {
    ParamHandle* header = ParamHandleLock(handle, kLibrary);
    if (!header) return 0;
    // A null value pointer gives 0, the same answer as a handle that cannot be locked.
    const DWORD copied = value ? ParamGet(header, name, value, ParamSizeInt) : 0;
    ParamHandleUnlock(header);
    return copied;
}

DWORD SysGetParamString(SysHandle handle, const WCHAR* name, WCHAR* buffer, DWORD bufferBytes) {
    constexpr DWORD kMaxBufferBytes = 4096;
    ParamHandle* header = ParamHandleLock(handle, kLibrary);
    if (!header) return 0;
    DWORD copied = 0;
    if (buffer && bufferBytes != 0) {
        // The size is in bytes, not characters. Capping it before the cast keeps it positive:
        // 0xFFFFFFFF would otherwise become -1 as a LONG.
        copied = ParamGet(header, name, buffer, static_cast<LONG>(std::min(bufferBytes, kMaxBufferBytes)));
    }
    ParamHandleUnlock(header);
    return copied;
}

void SysGetVersion(SysVersion* version) {
    // A null pointer is only logged, as there is no return value to report it.
    if (!version) {
        LibLog(LogError, kLibrary, "LibCmnFn", 301, "Version pointer is NULL");
        return;
    }
    *version = SysVersion{2, 6, 0};
}
