#include "main_dialog_transfers.h"

#include <algorithm>
#include <array>

#include "app_state.h"
#include "bus_operations.h"
#include "ce/format.h"
#include "ce/text.h"
#include "ce/ui.h"
#include "dialog_numbers.h"
#include "main_dialog.h"
#include "main_dialog_scan.h"

namespace {

constexpr LONG kValueBytes = 4;
// Indexed by width - 1, with two hex digits for each byte: width 2 and value 0x1F show as 0x001f.
constexpr std::array<const WCHAR*, kValueBytes> kValueFormats{u"0x%.2x", u"0x%.4x", u"0x%.6x", u"0x%.8x"};

// Widths above the four bytes of a value move byte strings instead.
bool movesString(LONG dataWidth) { return dataWidth > kValueBytes; }

void showFailure(HWND dialog) { SetDlgItemTextW(dialog, IdcData, u"FAIL"); }

// A byte count the dialog can show as a string, 1 to kMaxEscapedBytes.
bool showableCount(DWORD count) { return count >= 1 && count <= kMaxEscapedBytes; }

// The count must already have passed showableCount, since the buffer holds kMaxEscapedBytes bytes.
void readString(HWND dialog, DWORD registerAddress, DWORD count) {
    std::array<BYTE, kMaxEscapedBytes> bytes{};
    LONG received = ReadString(registerAddress, bytes.data(), count);
    if (received <= 0) {
        showFailure(dialog);
        return;
    }
    std::array<WCHAR, kDialogTextUnits> text{};
    // Limits the span to what was asked for, so a larger return value cannot make it run past the
    // buffer.
    const auto shown = std::min(static_cast<std::size_t>(received), static_cast<std::size_t>(count));
    EscapeBytes(std::span<const BYTE>(bytes.data(), shown), text);
    SetDlgItemTextW(dialog, IdcData, text.data());
}

}  // namespace

void ReadFromDialog(HWND dialog) {
    if (ScanRunning()) return;
    g_app.slaveAddress = ParseNumber(dialog, IdcSlaveAddress);
    const DWORD registerAddress = ParseNumber(dialog, IdcRegister);
    const LONG width = g_app.settings.dataWidth;
    if (movesString(width)) {
        // The String button takes its count from the count field; any other width here is itself
        // the count, so width 12 reads 12 bytes.
        const DWORD count =
            width == kStringDataWidth ? ParseNumber(dialog, IdcDataCustomCount) : static_cast<DWORD>(width);
        if (showableCount(count)) {
            readString(dialog, registerAddress, count);
            return;
        }
        // Otherwise a value is read as for any width (at most its four bytes); only a failure shows.
    }
    DWORD value = 0;
    if (!ReadRegister(registerAddress, &value)) {
        showFailure(dialog);
        return;
    }
    if (width < 1 || width > kValueBytes) return;
    WCHAR text[kDialogTextUnits];
    FormatWide(text, kDialogTextUnits, kValueFormats[static_cast<std::size_t>(width - 1)], value);
    SetDlgItemTextW(dialog, IdcData, text);
}

void WriteFromDialog(HWND dialog) {
    if (ScanRunning()) return;
    g_app.slaveAddress = ParseNumber(dialog, IdcSlaveAddress);
    // The register Read reads, in every offset width (the command line's /w keeps 16 bits).
    const DWORD registerAddress = ParseNumber(dialog, IdcRegister);
    BOOL written = FALSE;
    if (movesString(g_app.settings.dataWidth)) {
        WCHAR text[kDialogTextUnits] = {};
        GetDlgItemTextW(dialog, IdcData, text, kDialogTextUnits);
        char bytes[kDialogTextUnits] = {};
        NarrowLowBytes(text, bytes, sizeof bytes);
        const int count = Unescape(bytes);
        written = WriteString(registerAddress, reinterpret_cast<const BYTE*>(bytes), static_cast<DWORD>(count));
    } else {
        written = WriteRegister(registerAddress, ParseNumber(dialog, IdcData));
    }
    if (!written) showFailure(dialog);
}
