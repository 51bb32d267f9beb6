// The dialog on a Vybrid module, through the real back-end and the simulated controllers, in a
// process of its own: the module's family is identified once per process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app_fixture.h"
#include "ce/text.h"
#include "state_dir_fixture.h"
#include "main_dialog.h"
#include "main_dialog_driver.h"

namespace {

using namespace main_dialog_testing;
using ::testing::ElementsAre;

const bool kVybridBoard = ::setenv("TANDREL_BOARD", "vybrid", 1) == 0;

class VybridDialog : public ce_testing::FreshModuleTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(kVybridBoard);
        ResetAppState();
        PrepareProgram();
    }
    void TearDown() override { ReleaseAppHandle(); }
};

TEST_F(VybridDialog, PinsScanReadAndWriteOnTheModule) {
    RunMainDialog([](HWND dialog) {
        EXPECT_EQ(DlgText(dialog, IdcPinMapping), u"PinsMapping:\nSCL:SODIMM196\nSDA:SODIMM194");
        ASSERT_TRUE(CeUiTestClick(dialog, IdcScan));
        ASSERT_TRUE(WaitUntil([&] { return DlgText(dialog, IdcDeviceCount) == u"2 Devices"; }));
        ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(GetDlgItem(dialog, IdcRead)) != 0; }));
        EXPECT_THAT(ListEntries(dialog, IdcSlaveAddress), ElementsAre(u"0x50", u"0x68"));

        // The clock's RAM at 0x08: written, then read back.
        ASSERT_TRUE(CeUiTestType(dialog, IdcSlaveAddress, u"0x68"));
        ASSERT_TRUE(CeUiTestType(dialog, IdcRegister, u"0x08"));
        ASSERT_TRUE(CeUiTestType(dialog, IdcData, u"0x5a"));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcWrite));
        ASSERT_TRUE(CeUiTestType(dialog, IdcData, u""));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcRead));
        EXPECT_TRUE(WaitUntil([&] { return DlgText(dialog, IdcData) == u"0x5a"; }))
            << Utf16ToUtf8(DlgText(dialog, IdcData));

        // Instance 2 shows its own pins and finds the temperature sensor.
        ASSERT_TRUE(CeUiTestSelect(dialog, IdcInstance, 1));
        EXPECT_EQ(DlgText(dialog, IdcPinMapping), u"PinsMapping:\nSCL:SODIMM63\nSDA:SODIMM55");
        ASSERT_TRUE(CeUiTestClick(dialog, IdcScan));
        EXPECT_TRUE(WaitUntil([&] { return DlgText(dialog, IdcDeviceCount) == u"1 Devices"; }));
    });
}

// The EEPROM stops acknowledging after the register byte and the first data byte: the controller
// gives back the short count it sent, and the dialog shows the write as failed.
TEST_F(VybridDialog, AWriteNotAcknowledgedToItsEndShowsFail) {
    const std::string fault = ce_testing::BinDir() + "/tandrel-board fault I2C1 nack 0x50 3 >/dev/null";
    ASSERT_EQ(std::system(fault.c_str()), 0);
    RunMainDialog([](HWND dialog) {
        ASSERT_TRUE(CeUiTestClick(dialog, IdcData32Bit));
        ASSERT_TRUE(CeUiTestType(dialog, IdcSlaveAddress, u"0x50"));
        ASSERT_TRUE(CeUiTestType(dialog, IdcRegister, u"0x10"));
        ASSERT_TRUE(CeUiTestType(dialog, IdcData, u"0x11223344"));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcWrite));
        EXPECT_TRUE(WaitUntil([&] { return DlgText(dialog, IdcData) == u"FAIL"; }))
            << Utf16ToUtf8(DlgText(dialog, IdcData));
    });
}

}  // namespace
