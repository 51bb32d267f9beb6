// The main dialog's procedure: the start, and what each control changes.
#include "main_dialog.h"

#include <array>

#include "app_state.h"
#include "ce/format.h"
#include "ce/text.h"
#include "dialog_numbers.h"
#include "i2c.h"
#include "main_dialog_scan.h"
#include "main_dialog_transfers.h"
#include "pin_mapping.h"

namespace {

constexpr LONG kFirstInstance = 1;
constexpr LONG kLastInstance = 9;
constexpr int kInstanceNameUnits = 8;
constexpr LONG kSlowSpeedHz = 100000;
constexpr LONG kFastSpeedHz = 400000;
// Offset width codes run from 0 (no register address) to 4 (32 bits), the same values the radio
// table stores.
constexpr LONG kLastOffsetWidthCode = 4;

// The choices a radio button makes.
enum class Choice { SlaveAddrSize, OffsetWidth, DataWidth, RegisterByteOrder, DataByteOrder };
struct RadioChoice {
    int id;
    Choice choice;
    LONG value;
};
// Maps each plain radio button to the setting it changes and the value it stores. IdcDataCustom
// has no row, because its value comes from the count field through takeCustomWidth. A new button
// needs a row here, or clicking it changes nothing.
constexpr std::array<RadioChoice, 16> kRadioChoices{{
    {IdcAddress7Bit, Choice::SlaveAddrSize, 7},
    {IdcAddress10Bit, Choice::SlaveAddrSize, 10},
    {IdcOffsetNone, Choice::OffsetWidth, 0},
    {IdcOffset8Bit, Choice::OffsetWidth, 1},
    {IdcOffset16Bit, Choice::OffsetWidth, 2},
    {IdcOffset24Bit, Choice::OffsetWidth, 3},
    {IdcOffset32Bit, Choice::OffsetWidth, 4},
    {IdcOffsetBigEndian, Choice::RegisterByteOrder, 0},
    {IdcOffsetLittleEndian, Choice::RegisterByteOrder, 1},
    {IdcData8Bit, Choice::DataWidth, 1},
    {IdcData16Bit, Choice::DataWidth, 2},
    {IdcData24Bit, Choice::DataWidth, 3},
    {IdcData32Bit, Choice::DataWidth, 4},
    {IdcDataString, Choice::DataWidth, kStringDataWidth},
    {IdcDataBigEndian, Choice::DataByteOrder, 0},
    {IdcDataLittleEndian, Choice::DataByteOrder, 1},
}};

void apply(HWND dialog, const RadioChoice& radio) {
    switch (radio.choice) {
        case Choice::SlaveAddrSize: g_app.settings.slaveAddrSize = radio.value; break;
        case Choice::OffsetWidth:
            g_app.settings.offsetWidth = radio.value;
            // Without a register address its field has nothing to say.
            EnableWindow(GetDlgItem(dialog, IdcRegister), radio.value != 0);
            break;
        case Choice::DataWidth: g_app.settings.dataWidth = radio.value; break;
        case Choice::RegisterByteOrder: g_app.registerAddrLE = static_cast<DWORD>(radio.value); break;
        case Choice::DataByteOrder: g_app.dataLE = static_cast<DWORD>(radio.value); break;
    }
}

// Keeps at most one open handle: the old one is released before the next is opened. The result may
// be null, which fillInstanceList and ShowPinMapping test for.
void replaceHandle(const WCHAR* name) {
    if (g_app.handle) I2cDeinit(g_app.handle);
    g_app.handle = I2cInit(name);
}

// Offers only the instances that open and have both pins on a connector, which
// ShowPinMapping(nullptr) checks without showing anything. Each try replaces the handle of the one
// before, so afterwards g_app.handle belongs to the last instance tried, not to the selected one.
void fillInstanceList(HWND dialog) {
    for (LONG instance = kFirstInstance; instance <= kLastInstance; ++instance) {
        WCHAR name[kInstanceNameUnits];
        FormInstanceName(instance, name);
        replaceHandle(name);
        if (g_app.handle && ShowPinMapping(nullptr)) {
            SendDlgItemMessageW(dialog, IdcInstance, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        }
    }
}

// The instance number of a listed name (I2C1 gives 1); 0 for no name.
LONG instanceOf(const WCHAR* name) { return name[0] != 0 ? name[3] - u'0' : 0; }

// The configured instance when it is offered, else the first entry. The instance number is the
// one in use, so that the settings file keeps an instance the program can open.
void selectInstance(HWND dialog, WCHAR (&name)[kInstanceNameUnits]) {
    FormInstanceName(g_app.settings.instance, name);
    if (SendDlgItemMessageW(dialog, IdcInstance, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(name)) != CB_ERR) {
        return;
    }
    SendDlgItemMessageW(dialog, IdcInstance, CB_SETCURSEL, 0, 0);
    name[0] = 0;
    GetDlgItemTextW(dialog, IdcInstance, name, kInstanceNameUnits);
    g_app.settings.instance = instanceOf(name);
}

// Checks the data-width button of width alone (none for 0); a width of its own is also shown
// in the count field beside its button.
void checkDataWidth(HWND dialog, LONG width) {
    int checked = 0;
    if (width >= 1 && width <= 4) {
        checked = IdcData8Bit - 1 + width;
    } else if (width == kStringDataWidth) {
        checked = IdcDataString;
    } else if (width != 0) {
        WCHAR count[kDialogTextUnits];
        FormatWide(count, kDialogTextUnits, u"%d", static_cast<int>(width));
        SetDlgItemTextW(dialog, IdcDataCustomCount, count);
        checked = IdcDataCustom;
    }
    for (int id = IdcData8Bit; id <= IdcDataCustom; ++id) {
        CheckDlgButton(dialog, id, id == checked ? BST_CHECKED : BST_UNCHECKED);
    }
}

// Brings the controls in line with the loaded settings. The list must be filled before an instance
// is selected, and the selected one is opened last because filling the list leaves another handle
// behind.
void initDialog(HWND dialog) {
    fillInstanceList(dialog);
    WCHAR name[kInstanceNameUnits];
    selectInstance(dialog, name);

    SendDlgItemMessageW(dialog, IdcSpeed, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"100"));
    SendDlgItemMessageW(dialog, IdcSpeed, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"400"));
    // A configured speed other than 100000 shows as 400, the second entry.
    SendDlgItemMessageW(dialog, IdcSpeed, CB_SETCURSEL, g_app.settings.speed == kSlowSpeedHz ? 0 : 1, 0);

    CheckDlgButton(dialog, g_app.settings.slaveAddrSize == 7 ? IdcAddress7Bit : IdcAddress10Bit, BST_CHECKED);
    const LONG offsetWidth = g_app.settings.offsetWidth;
    if (offsetWidth >= 0 && offsetWidth <= kLastOffsetWidthCode) {
        // Needs the ids to follow the width codes: IdcOffsetNone + 2 must be the 16 bit button. A
        // width outside 0 to 4 checks no button and leaves the register field as it is.
        CheckDlgButton(dialog, IdcOffsetNone + offsetWidth, BST_CHECKED);
        EnableWindow(GetDlgItem(dialog, IdcRegister), offsetWidth != 0);
    }
    checkDataWidth(dialog, g_app.settings.dataWidth);
    CheckDlgButton(dialog, g_app.registerAddrLE ? IdcOffsetLittleEndian : IdcOffsetBigEndian, BST_CHECKED);
    CheckDlgButton(dialog, g_app.dataLE ? IdcDataLittleEndian : IdcDataBigEndian, BST_CHECKED);

    SetDlgItemTextW(dialog, IdcRegister, u"0x00");
    SetWindowTextW(dialog, u"Tandrel V1.3");

    replaceHandle(name);
    ShowPinMapping(dialog);
}

void changeInstance(HWND dialog) {
    if (ScanRunning()) return;
    WCHAR name[kInstanceNameUnits] = {};
    GetDlgItemTextW(dialog, IdcInstance, name, kInstanceNameUnits);
    g_app.settings.instance = instanceOf(name);
    replaceHandle(name);
    ShowPinMapping(dialog);
}

// The order matters: StopScan waits for the scan thread to end, and only then may the handle go.
// The settings are written last, before the dialog closes.
void closeDialog(HWND dialog) {
    StopScan();
    if (g_app.handle) I2cDeinit(g_app.handle);
    g_app.handle = nullptr;
    SaveSettings(g_app.settingsPath.c_str(), g_app.settings);
    EndDialog(dialog, 0);
}

// The count field sets the width while its button is checked. An empty or zero count is no
// width: the width stays, and the button clicked with it goes back to unchecked (a width of 0
// would leave no button checked at the next start).
void takeCustomWidth(HWND dialog, int id) {
    if (IsDlgButtonChecked(dialog, IdcDataCustom) != BST_CHECKED) return;
    const DWORD count = ParseNumber(dialog, IdcDataCustomCount);
    if (count != 0) {
        g_app.settings.dataWidth = static_cast<LONG>(count);
    } else if (id == IdcDataCustom) {
        checkDataWidth(dialog, g_app.settings.dataWidth);
    }
}

void onCommand(HWND dialog, int id) {
    switch (id) {
        case IDCANCEL: closeDialog(dialog); return;
        case IdcInstance: changeInstance(dialog); return;
        case IdcSpeed:
            g_app.settings.speed =
                SendDlgItemMessageW(dialog, IdcSpeed, CB_GETCURSEL, 0, 0) != 0 ? kFastSpeedHz : kSlowSpeedHz;
            return;
        case IdcScan: StartOrAbortScan(dialog); return;
        case IdcRead: ReadFromDialog(dialog); return;
        case IdcWrite: WriteFromDialog(dialog); return;
        case IdcDataCustom:
        case IdcDataCustomCount: takeCustomWidth(dialog, id); return;
        default: break;
    }
    for (const RadioChoice& radio : kRadioChoices) {
        if (radio.id == id) apply(dialog, radio);
    }
}

}  // namespace

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: initDialog(dialog); return TRUE;
        case WM_COMMAND: {
            const WORD code = HIWORD(wParam);
            if (code != BN_CLICKED && code != CBN_SELCHANGE && code != EN_CHANGE) return FALSE;
            onCommand(dialog, LOWORD(wParam));
            return TRUE;
        }
        default: return FALSE;
    }
}
