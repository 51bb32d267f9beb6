// The program's main dialog (resource 101): instance and speed, pin display, scan, register
// read and write. Its procedure changes the settings and the transfer state as the controls
// change and writes the settings file when the dialog closes.
#pragma once

#include "ce/ui.h"

inline constexpr WORD kMainDialogResource = 101;

// Control ids of resource 101.
enum MainDialogControl : int {
    IdcInstance = 1010,
    IdcPinMapping = 1011,
    IdcSpeed = 1012,
    IdcSlaveAddress = 1013,
    IdcAddress7Bit = 1014,
    IdcAddress10Bit = 1015,
    IdcScan = 1016,
    IdcDeviceCount = 1017,
    IdcRegister = 1018,
    IdcOffsetNone = 1019,  // 1019 + width code: 1020 "8 Bit" to 1023 "32 Bit"
    IdcOffset8Bit = 1020,
    IdcOffset16Bit = 1021,
    IdcOffset24Bit = 1022,
    IdcOffset32Bit = 1023,
    IdcOffsetBigEndian = 1024,
    IdcOffsetLittleEndian = 1025,
    IdcData = 1026,
    IdcData8Bit = 1027,  // 1026 + data width: 1027 "8 Bit" to 1030 "32 Bit"
    IdcData16Bit = 1028,
    IdcData24Bit = 1029,
    IdcData32Bit = 1030,
    IdcDataString = 1031,
    IdcDataCustom = 1032,
    IdcDataCustomCount = 1033,
    IdcDataBigEndian = 1034,
    IdcDataLittleEndian = 1035,
    IdcRead = 1036,
    IdcWrite = 1037,
};

// Data width of the String mode.
inline constexpr LONG kStringDataWidth = 255;

// The dialog template of resource 101, and its registration among the program's resources.
const DialogTemplate& MainDialogTemplate();
BOOL RegisterMainDialogResource();

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
