// Dialog resource 101, control by control in resource order, in dialog units. Each group of
// auto radio buttons begins with WS_GROUP, and so does the control that follows a group.
#include <array>

#include "main_dialog.h"

namespace {

using namespace dialog_rows;

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_FIXEDSYS;
// The WS_ bits fill the high half (0x80000000, 0xC00000, 0x80000) and the DS_ bits the low half
// (0x40, 0x8). DS_SETFONT announces the font size and face that the template carries.
static_assert(kDialogStyle == 0x80C80048);

constexpr DWORD kDropDownList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
// The address box takes typed text as well as list entries, and CBS_SORT makes CB_ADDSTRING insert
// each found address in text order instead of at the end.
constexpr DWORD kEditableSorted = CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kFirstOfGroup = WS_GROUP | WS_TABSTOP;
// The low 16 bits of a style belong to the control class, the high ones to the window.
// CBS_DROPDOWN (0x2) with CBS_SORT (0x100) gives 0x102.
static_assert((kDropDownList & 0xFFFF) == 0x3 && (kEditableSorted & 0xFFFF) == 0x102 && (kEdit & 0xFFFF) == 0x80);

constexpr DialogControl GroupFrame(std::u16string_view text, short x, short y, short cx, short cy, DWORD style = 0) {
    return Control(IDC_STATIC, DialogControlClass::Button, BS_GROUPBOX | style, text, x, y, cx, cy);
}

// The order here is also the tab order, and it decides which radio buttons exclude each other: a
// group runs from one WS_GROUP to the next. Inserting a control with WS_GROUP between two buttons
// of a set would split it, so that both halves could be checked at once. The height of a combo box
// includes its opened list.
constexpr std::array kControls{
    ComboBox(IdcInstance, 7, 17, 59, 60, kDropDownList | WS_GROUP),
    ComboBox(IdcSpeed, 129, 17, 63, 33, kDropDownList),
    ComboBox(IdcSlaveAddress, 10, 41, 42, 47, kEditableSorted),
    AutoRadioButton(IdcAddress7Bit, u"7 Bit", 10, 58, 30, 10, kFirstOfGroup),
    AutoRadioButton(IdcAddress10Bit, u"10 Bit", 10, 70, 34, 10),
    PushButton(IdcScan, u"Scan", 10, 82, 37, 12, kFirstOfGroup),
    LeftText(IdcDeviceCount, u"", 10, 99, 42, 13),
    GroupFrame(u"Address", 7, 32, 50, 80),
    EditText(IdcRegister, 63, 41, 40, 12, kEdit),
    AutoRadioButton(IdcOffset8Bit, u"8 Bit", 63, 58, 32, 10, kFirstOfGroup),
    AutoRadioButton(IdcOffset16Bit, u"16 Bit", 63, 68, 32, 10),
    AutoRadioButton(IdcOffset24Bit, u"24 Bit", 95, 58, 32, 10),
    AutoRadioButton(IdcOffset32Bit, u"32 Bit", 95, 69, 32, 10),
    AutoRadioButton(IdcOffsetNone, u"None", 63, 79, 32, 10),
    AutoRadioButton(IdcOffsetBigEndian, u"Big Endian", 63, 91, 50, 10, kFirstOfGroup),
    AutoRadioButton(IdcOffsetLittleEndian, u"Little Endian", 63, 102, 54, 10),
    GroupFrame(u"Offset", 59, 32, 70, 81, WS_GROUP),
    EditText(IdcData, 135, 41, 63, 13, kEdit),
    AutoRadioButton(IdcData8Bit, u"8 Bit", 135, 58, 32, 10, kFirstOfGroup),
    AutoRadioButton(IdcData16Bit, u"16 Bit", 135, 69, 32, 10),
    AutoRadioButton(IdcData24Bit, u"24 Bit", 167, 58, 32, 10),
    AutoRadioButton(IdcData32Bit, u"32 Bit", 167, 69, 32, 10),
    AutoRadioButton(IdcDataString, u"String", 135, 80, 32, 10),
    AutoRadioButton(IdcDataCustom, u"", 167, 80, 13, 10),
    EditText(IdcDataCustomCount, 181, 79, 20, 12, kEdit | WS_GROUP),
    AutoRadioButton(IdcDataBigEndian, u"Big Endian", 135, 91, 50, 10, kFirstOfGroup),
    AutoRadioButton(IdcDataLittleEndian, u"Little Endian", 135, 102, 54, 10),
    GroupFrame(u"Data", 131, 32, 73, 81, WS_GROUP),
    PushButton(IdcRead, u"Read", 211, 41, 28, 15),
    PushButton(IdcWrite, u"Write", 211, 58, 28, 15),
    LeftText(IDC_STATIC, u"Speed (Kbps)", 129, 7, 44, 8),
    LeftText(IDC_STATIC, u"Instance", 7, 7, 29, 8),
    LeftText(IdcPinMapping, u"", 73, 7, 56, 25),
};

// Position and size are in dialog units like those of the controls, so the window scales with the
// 8 point font.
constexpr DialogTemplate kMainDialog{kDialogStyle, 0, 0, 246, 119, u"Tandrel", 8, u"MS Shell Dlg", kControls};

}  // namespace

const DialogTemplate& MainDialogTemplate() { return kMainDialog; }

// Registers the address of a constant with static storage, so it stays valid for as long as the
// program runs.
BOOL RegisterMainDialogResource() { return CeRegisterDialogResource(kMainDialogResource, &kMainDialog); }
