// The dialog on a Tegra 3 module, in a process of its own (the module is identified once per
// process): the pins of the first controller as the module's SODIMM pins, and a register read
// through the register-level controller.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app_fixture.h"
#include "main_dialog.h"
#include "main_dialog_driver.h"

namespace {

using namespace main_dialog_testing;

const bool kTegraBoard = ::setenv("TANDREL_BOARD", "tegra3", 1) == 0;

// The real back-end, not the recording one of the other dialog tests.
class TegraDialog : public ce_testing::FreshModuleTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(kTegraBoard);
        ResetAppState();
        PrepareProgram();
        g_app.settings.instance = 1;
    }
    void TearDown() override { ReleaseAppHandle(); }
};

TEST_F(TegraDialog, ShowsTheModulePinsAndReadsTheSensor) {
    RunMainDialog([](HWND dialog) {
        // GPIO 20 and 21 reach SODIMM pins 196 and 194.
        EXPECT_EQ(DlgText(dialog, IdcPinMapping), u"PinsMapping:\nSCL:SODIMM196\nSDA:SODIMM194");
        ASSERT_TRUE(CeUiTestType(dialog, IdcSlaveAddress, u"0x4C"));
        ASSERT_TRUE(CeUiTestType(dialog, IdcRegister, u"0x00"));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcRead));
        // 25.0 degC: the temperature register's first byte.
        EXPECT_NE(DlgText(dialog, IdcData).find(u"19"), std::u16string::npos);
    });
}

}  // namespace
