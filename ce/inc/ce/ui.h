// The dialog manager of the platform: dialog templates and resources, modal dialogs, the
// dialog procedure protocol and the messages of the standard controls.
//
// Dialogs are drawn by a plugin (libtandrel-ui-qt.so) that is loaded the first time a dialog
// is shown, so a program that never shows one loads no GUI library. The plugin is looked up
// at $TANDREL_UI_PLUGIN when that is set, else in ../lib beside the executable, else beside
// the executable. Window handles exist only while their modal dialog runs; every window
// function called with any other handle fails with ERROR_INVALID_WINDOW_HANDLE.
//
// Threads: dialogs run on the thread that showed the first one. A call from another thread is
// carried out on that thread while it is in its dialog's message loop (or waiting in
// CeWaitServingDialogs); the caller waits for the result. A call from another thread for a
// dialog that has ended, or that ends while the call waits, fails at once with
// ERROR_INVALID_WINDOW_HANDLE. A dialog thread that waits for another thread with a plain
// WaitForSingleObject does not serve that thread's calls, as on the platform.
//
// Every dialog gets the platform's dialog keys: Tab and Shift+Tab move between WS_TABSTOP
// controls (a group of radio buttons is one stop, at its checked button); the arrow keys move
// within a group that WS_GROUP delimits, wrapping round, and check a radio button they land on
// with the BN_CLICKED a click sends; Enter presses the focused push button, else the default
// one, else sends IDOK; Escape sends IDCANCEL; Alt with the letter after '&' in a control's
// text clicks that button, or focuses the control after that label.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "ce/types.h"

using INT_PTR = std::intptr_t;
using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

inline constexpr WORD LOWORD(DWORD_PTR value) { return static_cast<WORD>(value & 0xFFFF); }
inline constexpr WORD HIWORD(DWORD_PTR value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
inline constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
    return static_cast<WPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}

// Error codes of the window manager.
inline constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr DWORD ERROR_CONTROL_ID_NOT_FOUND = 1421;
inline constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;
inline constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
inline constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

// ---------------------------------------------------------------------------------------------
// Styles

inline constexpr DWORD WS_POPUP = 0x80000000u;
inline constexpr DWORD WS_CHILD = 0x40000000u;
inline constexpr DWORD WS_VISIBLE = 0x10000000u;
inline constexpr DWORD WS_DISABLED = 0x08000000u;
inline constexpr DWORD WS_CAPTION = 0x00C00000u;
inline constexpr DWORD WS_BORDER = 0x00800000u;
inline constexpr DWORD WS_VSCROLL = 0x00200000u;
inline constexpr DWORD WS_SYSMENU = 0x00080000u;
inline constexpr DWORD WS_GROUP = 0x00020000u;
inline constexpr DWORD WS_TABSTOP = 0x00010000u;

inline constexpr DWORD DS_3DLOOK = 0x0004;
inline constexpr DWORD DS_FIXEDSYS = 0x0008;
inline constexpr DWORD DS_SETFONT = 0x0040;
inline constexpr DWORD DS_MODALFRAME = 0x0080;
inline constexpr DWORD DS_CENTER = 0x0800;

inline constexpr DWORD BS_PUSHBUTTON = 0x0;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
inline constexpr DWORD BS_CHECKBOX = 0x2;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x3;
inline constexpr DWORD BS_RADIOBUTTON = 0x4;
inline constexpr DWORD BS_GROUPBOX = 0x7;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
inline constexpr DWORD BS_TYPEMASK = 0xF;

inline constexpr DWORD ES_LEFT = 0x0;
inline constexpr DWORD ES_AUTOHSCROLL = 0x80;
inline constexpr DWORD ES_READONLY = 0x800;

inline constexpr DWORD SS_LEFT = 0x0;
inline constexpr DWORD SS_CENTER = 0x1;
inline constexpr DWORD SS_RIGHT = 0x2;
inline constexpr DWORD SS_TYPEMASK = 0x1F;

inline constexpr DWORD CBS_SIMPLE = 0x1;
inline constexpr DWORD CBS_DROPDOWN = 0x2;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x3;
inline constexpr DWORD CBS_TYPEMASK = 0x3;
inline constexpr DWORD CBS_AUTOHSCROLL = 0x40;
inline constexpr DWORD CBS_SORT = 0x100;

// ---------------------------------------------------------------------------------------------
// Messages, notifications and results

inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;

// The selection of an edit as start and end position (low and high word, also stored through
// wParam and lParam when they point to DWORDs); both are the caret's position when nothing
// is selected.
inline constexpr UINT EM_GETSEL = 0x00B0;

inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_CLICK = 0x00F5;

inline constexpr UINT CB_ADDSTRING = 0x0143;
inline constexpr UINT CB_DELETESTRING = 0x0144;
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_GETLBTEXT = 0x0148;
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;
inline constexpr UINT CB_INSERTSTRING = 0x014A;
inline constexpr UINT CB_RESETCONTENT = 0x014B;
inline constexpr UINT CB_FINDSTRING = 0x014C;
inline constexpr UINT CB_SELECTSTRING = 0x014D;
inline constexpr UINT CB_SETCURSEL = 0x014E;
inline constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
inline constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
inline constexpr LRESULT CB_OKAY = 0;
inline constexpr LRESULT CB_ERR = -1;

inline constexpr WORD BN_CLICKED = 0;
inline constexpr WORD CBN_SELCHANGE = 1;
inline constexpr WORD CBN_EDITCHANGE = 5;
inline constexpr WORD EN_CHANGE = 0x0300;

inline constexpr UINT BST_UNCHECKED = 0;
inline constexpr UINT BST_CHECKED = 1;

// Virtual keys; a letter or digit key is the code of its upper-case character.
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_F4 = 0x73;
// Modifier keys held with a key.
inline constexpr UINT MOD_ALT = 0x1;
inline constexpr UINT MOD_CONTROL = 0x2;
inline constexpr UINT MOD_SHIFT = 0x4;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDC_STATIC = -1;

// ---------------------------------------------------------------------------------------------
// Dialog templates
//
// A template is a dialog row and a table of control rows, all in dialog units; it is plain
// data that a program declares constexpr. A control's kind follows from its window class and
// the type bits of its style, as on the platform.

enum class DialogControlClass : WORD {
    Button = 0x0080,
    Edit = 0x0081,
    Static = 0x0082,
    ComboBox = 0x0085,
};

enum class DialogControlKind {
    PushButton,
    DefPushButton,
    CheckBox,
    AutoCheckBox,
    RadioButton,
    AutoRadioButton,
    GroupBox,
    StaticText,
    Edit,
    DropDownCombo,  // CBS_DROPDOWN: an edit with a list
    DropDownList,   // CBS_DROPDOWNLIST: a list only
    Unsupported,
};

struct DialogControl {
    int id;
    DialogControlClass windowClass;
    DWORD style;
    short x, y, cx, cy;
    std::u16string_view text;
};

struct DialogTemplate {
    DWORD style;
    short x, y, cx, cy;
    std::u16string_view caption;
    WORD pointSize;  // with DS_SETFONT
    std::u16string_view typeface;
    std::span<const DialogControl> controls;
};
using DLGTEMPLATEW = DialogTemplate;
using LPCDLGTEMPLATEW = const DLGTEMPLATEW*;

constexpr DialogControlKind DialogControlKindOf(const DialogControl& control) {
    switch (control.windowClass) {
        case DialogControlClass::Button:
            switch (control.style & BS_TYPEMASK) {
                case BS_PUSHBUTTON: return DialogControlKind::PushButton;
                case BS_DEFPUSHBUTTON: return DialogControlKind::DefPushButton;
                case BS_CHECKBOX: return DialogControlKind::CheckBox;
                case BS_AUTOCHECKBOX: return DialogControlKind::AutoCheckBox;
                case BS_RADIOBUTTON: return DialogControlKind::RadioButton;
                case BS_GROUPBOX: return DialogControlKind::GroupBox;
                case BS_AUTORADIOBUTTON: return DialogControlKind::AutoRadioButton;
                default: return DialogControlKind::Unsupported;
            }
        case DialogControlClass::Edit: return DialogControlKind::Edit;
        case DialogControlClass::Static: return DialogControlKind::StaticText;
        case DialogControlClass::ComboBox:
            switch (control.style & CBS_TYPEMASK) {
                case CBS_DROPDOWN: return DialogControlKind::DropDownCombo;
                case CBS_DROPDOWNLIST: return DialogControlKind::DropDownList;
                default: return DialogControlKind::Unsupported;
            }
    }
    return DialogControlKind::Unsupported;
}

// Control rows in the manner of the resource script's statements. Every row is a visible
// child; `style` adds WS_GROUP, WS_TABSTOP, WS_DISABLED and the class's own bits.
namespace dialog_rows {

constexpr DialogControl Control(int id, DialogControlClass windowClass, DWORD style, std::u16string_view text, short x,
                                short y, short cx, short cy) {
    return {id, windowClass, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, text};
}
constexpr DialogControl PushButton(int id, std::u16string_view text, short x, short y, short cx, short cy,
                                   DWORD style = WS_TABSTOP) {
    return Control(id, DialogControlClass::Button, BS_PUSHBUTTON | style, text, x, y, cx, cy);
}
constexpr DialogControl AutoRadioButton(int id, std::u16string_view text, short x, short y, short cx, short cy,
                                        DWORD style = 0) {
    return Control(id, DialogControlClass::Button, BS_AUTORADIOBUTTON | style, text, x, y, cx, cy);
}
constexpr DialogControl AutoCheckBox(int id, std::u16string_view text, short x, short y, short cx, short cy,
                                     DWORD style = WS_TABSTOP) {
    return Control(id, DialogControlClass::Button, BS_AUTOCHECKBOX | style, text, x, y, cx, cy);
}
constexpr DialogControl GroupBox(int id, std::u16string_view text, short x, short y, short cx, short cy) {
    return Control(id, DialogControlClass::Button, BS_GROUPBOX, text, x, y, cx, cy);
}
constexpr DialogControl LeftText(int id, std::u16string_view text, short x, short y, short cx, short cy,
                                 DWORD style = WS_GROUP) {
    return Control(id, DialogControlClass::Static, SS_LEFT | style, text, x, y, cx, cy);
}
constexpr DialogControl EditText(int id, short x, short y, short cx, short cy,
                                 DWORD style = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP) {
    return Control(id, DialogControlClass::Edit, style, u"", x, y, cx, cy);
}
// `cy` is the height with the list dropped down, as on the platform.
constexpr DialogControl ComboBox(int id, short x, short y, short cx, short cy, DWORD style) {
    return Control(id, DialogControlClass::ComboBox, style, u"", x, y, cx, cy);
}

}  // namespace dialog_rows

// ---------------------------------------------------------------------------------------------
// Resources of the program

inline LPCWSTR MAKEINTRESOURCEW(WORD id) { return reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(id)); }
inline bool IS_INTRESOURCE(LPCWSTR name) { return (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0; }
inline const LPCWSTR RT_DIALOG = MAKEINTRESOURCEW(5);

// Adds the program's dialog `id` (1-65535) to its resources; a later call for the same id
// replaces it. The template must stay valid for the life of the process.
BOOL CeRegisterDialogResource(int id, LPCDLGTEMPLATEW dialog);

// The program's resources; the module handle is not consulted. Only numeric names exist.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL loaded);

// ---------------------------------------------------------------------------------------------
// Dialogs and controls

// Runs a modal dialog; returns EndDialog's result, or -1 with the last error set when it
// cannot be shown (ERROR_DEVICE_NOT_AVAILABLE without a display, ERROR_MOD_NOT_FOUND without
// the plugin); 0 with ERROR_INVALID_WINDOW_HANDLE for a parent that is not a window.
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialog, HWND parent, DLGPROC dialogProc,
                                LPARAM initParam);
// One line (no newline) saying why this thread's last DialogBoxIndirectParamW failed to show a
// dialog; empty when it did not fail.
const char* CeDialogFailureText();

BOOL EndDialog(HWND dialog, INT_PTR result);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
BOOL IsWindow(HWND window);

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);

BOOL SetWindowTextW(HWND window, LPCWSTR text);
// Copies at most maxUnits - 1 units and a terminator; returns the units copied.
int GetWindowTextW(HWND window, LPWSTR text, int maxUnits);
int GetWindowTextLengthW(HWND window);
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int maxUnits);

BOOL CheckDlgButton(HWND dialog, int id, UINT check);
// Checks `check` and unchecks every other button whose id lies in first..last.
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
UINT IsDlgButtonChecked(HWND dialog, int id);

// Returns nonzero when the window was disabled before.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);

// Converts a rectangle from the dialog's units to pixels.
BOOL MapDialogRect(HWND dialog, RECT* rect);

// Waits like WaitForSingleObject, carrying out meanwhile the calls other threads make on this
// thread's dialogs. A dialog procedure waits with it for a thread that may still update the
// dialog (a worker that is told to stop).
DWORD CeWaitServingDialogs(HANDLE object, DWORD timeoutMs);

// ---------------------------------------------------------------------------------------------
// Automation: act as the user would, on the dialog's thread, and return once the dialog
// procedure has handled the resulting notification. FALSE when there is no such control or the
// control is disabled (a user cannot operate it either).
//
// TANDREL_UI_SCREENSHOT=<file.png> makes every dialog save an image of itself once its first
// frame is drawn and then close as its close box would. With it, or with TANDREL_UI_TIMING=1,
// one line on standard error gives the time from process start to that first frame and the
// process's peak memory.

BOOL CeUiTestClick(HWND dialog, int id);               // button
BOOL CeUiTestSelect(HWND dialog, int id, int index);   // combo box list entry
BOOL CeUiTestType(HWND dialog, int id, LPCWSTR text);  // edit or editable combo box
BOOL CeUiTestClose(HWND dialog);                       // the close box
// A key pressed and released with the modifiers (MOD_*) held, where the keyboard focus is (in
// an open drop-down list, else in the dialog); FALSE for a key it does not know.
BOOL CeUiTestKey(HWND dialog, UINT virtualKey, UINT modifiers = 0);
int CeUiTestFocus(HWND dialog);  // id of the focused control; 0: none
// The mouse wheel turned by notches (positive: away from the user) with the pointer over the
// middle of the control, wherever the keyboard focus is.
BOOL CeUiTestWheel(HWND dialog, int id, int notches);
// An open drop-down list's place in the dialog; FALSE when the combo box's list is closed.
BOOL CeUiTestDroppedListRect(HWND dialog, int id, RECT* pixels);
BOOL CeUiTestControlRect(HWND dialog, int id, RECT* pixels);  // control's place in the dialog
BOOL CeUiTestClientRect(HWND dialog, RECT* pixels);           // the dialog's client area
