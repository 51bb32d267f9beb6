// A dialog of the tests' own, run on the test's thread while a driver thread acts on it as a
// user and as the program's worker threads would.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "ce/ui.h"
#include "state_dir_fixture.h"

namespace ui_test {

enum ControlId : int {
    kList = 101,         // drop-down list
    kSortedCombo = 102,  // editable, sorted
    kRadioA1 = 110,      // group A: 110-111, then a push button inside the group's range
    kRadioA2 = 111,
    kRadioB1 = 112,  // group B: 112-114
    kRadioB2 = 113,
    kRadioB3 = 114,
    kGo = 120,
    kEdit = 130,
    kLabel = 131,
    kDisabled = 132,
    kCheck = 133,
};

using namespace dialog_rows;
inline constexpr std::array kRows{
    ComboBox(kList, 5, 5, 60, 60, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP),
    ComboBox(kSortedCombo, 70, 5, 50, 60, CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP),
    AutoRadioButton(kRadioA1, u"A1", 6, 28, 30, 10, WS_GROUP | WS_TABSTOP),
    AutoRadioButton(kRadioA2, u"A2", 6, 40, 30, 10),
    PushButton(kGo, u"Go", 40, 28, 30, 12),
    GroupBox(IDC_STATIC, u"Group A", 2, 20, 75, 40),
    AutoRadioButton(kRadioB1, u"B1", 82, 28, 30, 10, WS_GROUP | WS_TABSTOP),
    AutoRadioButton(kRadioB2, u"B2", 82, 40, 30, 10),
    AutoRadioButton(kRadioB3, u"B3", 82, 52, 30, 10),
    EditText(kEdit, 80, 66, 60, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP),
    LeftText(kLabel, u"", 5, 66, 70, 20),
    PushButton(kDisabled, u"Off", 5, 88, 30, 12, WS_TABSTOP | WS_DISABLED),
    AutoCheckBox(kCheck, u"Check", 40, 88, 40, 10),
};
inline constexpr DialogTemplate kTestDialog{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                                            0,
                                            0,
                                            150,
                                            104,
                                            u"Test dialog",
                                            8,
                                            u"MS Shell Dlg",
                                            kRows};

struct Command {
    int id;
    WORD code;
    LPARAM control;
    std::thread::id thread;
};

// Runs the dialog; once WM_INITDIALOG has arrived the driver runs on a second thread with the
// dialog's handle, and when it returns the dialog ends with kDriverDone (unless it has ended).
// Without a driver the dialog runs until something closes it. IDCANCEL ends it with IDCANCEL.
class DialogSession {
public:
    static constexpr INT_PTR kDriverDone = 77;
    using Driver = std::function<void(HWND dialog)>;
    // Extra handling on the dialog's thread; a nonzero result is returned to the platform.
    std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> onMessage;

    INT_PTR Run(const DialogTemplate& dialog, Driver driver, HWND owner = nullptr);

    std::vector<Command> Commands() const;
    void ClearCommands();
    std::vector<UINT> Messages() const;  // every message, in order
    LPARAM InitParam() const { return initParam_; }
    HWND Dialog() const { return dialog_; }

private:
    static INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    mutable std::mutex lock_;
    std::vector<Command> commands_;
    std::vector<UINT> messages_;
    LPARAM initParam_ = 0;
    HWND dialog_ = nullptr;
    Driver driver_;
    std::thread driverThread_;
};

// Every test gets its own state folder and Qt's offscreen platform.
class DialogTest : public ce_testing::FreshModuleTest {
protected:
    void SetUp() override;
};

std::u16string DlgText(HWND dialog, int id);

}  // namespace ui_test
