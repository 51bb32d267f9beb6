// The main dialog on the module's own I2C back-end (the default i.MX7 module). These checks
// need the family's back-end; a build without one skips them and says so.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "app_fixture.h"
#include "app_state.h"
#include "ce/text.h"
#include "cpu_id.h"
#include "i2c.h"
#include "main_dialog.h"
#include "main_dialog_driver.h"
#include "state_dir_fixture.h"

namespace {

using namespace main_dialog_testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class MainDialogOnBoard : public ce_testing::FreshModuleTest {
protected:
    // A skip here keeps the test body from running, but TearDown still runs. The probe handle is
    // given back at once, so it is not held while the dialog runs.
    void SetUp() override {
        ResetAppState();
        PrepareProgram();
        if (CpuGetFamily() != CpuFamilyImx7) GTEST_SKIP() << "these checks are made on the i.MX7 module";
        I2cHandle probe = I2cInit(u"I2C1");
        if (!probe) GTEST_SKIP() << "this build has no I2C back-end for the i.MX7 yet (I2cInit gives no handle)";
        I2cDeinit(probe);
    }
    void TearDown() override { ReleaseAppHandle(); }
    // Returns what the board tool prints, with its error output mixed in so that a failure
    // explains itself. The text is empty if the pipe cannot be opened.
    static std::string busTrace() {
        std::string text;
        FILE* pipe = ::popen((ce_testing::BinDir() + "/tandrel-board trace 2>&1").c_str(), "r");
        if (!pipe) return text;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
        // EXPECT, not ASSERT: a fatal check needs a function that returns void.
        EXPECT_EQ(::pclose(pipe), 0) << text;
        return text;
    }
};

TEST_F(MainDialogOnBoard, InstanceListIsTheModulesInstancesWithPins) {
    g_app.settings.instance = 4;
    RunMainDialog([](HWND dialog) {
        EXPECT_THAT(ListEntries(dialog, IdcInstance), ElementsAre(u"I2C1", u"I2C2", u"I2C3", u"I2C9"));
        EXPECT_EQ(DlgText(dialog, IdcInstance), u"I2C1");
        EXPECT_EQ(g_app.settings.instance, 1);  // the instance the dialog falls back to
        EXPECT_THAT(Utf16ToUtf8(DlgText(dialog, IdcPinMapping)), HasSubstr("PinsMapping:\nSCL:"));
    });
}

TEST_F(MainDialogOnBoard, ScanFindsTheDevicesOfTheBus) {
    RunMainDialog([](HWND dialog) {
        ASSERT_TRUE(CeUiTestClick(dialog, IdcScan));
        ASSERT_TRUE(
            WaitUntil([&] { return DlgText(dialog, IdcScan) == u"Scan" && !DlgText(dialog, IdcDeviceCount).empty(); }));
        // I2C1 of the module: the sensor, the module EEPROM and the clock.
        EXPECT_EQ(DlgText(dialog, IdcDeviceCount), u"3 Devices");
        EXPECT_THAT(ListEntries(dialog, IdcSlaveAddress), ElementsAre(u"0x48", u"0x50", u"0x68"));
    });
}

TEST_F(MainDialogOnBoard, StringWriteReachesTheBus) {
    RunMainDialog([](HWND dialog) {
        ASSERT_TRUE(CeUiTestType(dialog, IdcSlaveAddress, u"0x50"));
        ASSERT_TRUE(CeUiTestType(dialog, IdcRegister, u"0x10"));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcDataString));
        ASSERT_TRUE(CeUiTestType(dialog, IdcData, u"AB\\r\\n"));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcWrite));
        // The field keeps the escapes as typed; only the bytes sent are converted.
        EXPECT_EQ(DlgText(dialog, IdcData), u"AB\\r\\n");
    });
    // After the register 10 come four data bytes, 41 42 0D 0A: each escape goes out as one byte.
    EXPECT_THAT(busTrace(), HasSubstr("I2C1 S 50W A 10 A 41 A 42 A 0D A 0A A P"));
}

// Bytes without a character of their own go out as their \\xHH escapes say, and what a String
// read shows writes the same bytes back.
TEST_F(MainDialogOnBoard, StringReadWrittenBackSendsTheSameBytes) {
    RunMainDialog([](HWND dialog) {
        ASSERT_TRUE(CeUiTestSelect(dialog, IdcInstance, 1));  // I2C2: the register file at 0x1A
        ASSERT_TRUE(CeUiTestType(dialog, IdcSlaveAddress, u"0x1A"));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcDataString));
        // Five is the number of bytes the text below stands for: four escapes and the z.
        ASSERT_TRUE(CeUiTestType(dialog, IdcDataCustomCount, u"5"));
        ASSERT_TRUE(CeUiTestType(dialog, IdcRegister, u"0x20"));
        ASSERT_TRUE(CeUiTestType(dialog, IdcData, u"\\x00\\x7f\\x80\\xFFz"));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcWrite));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcRead));
        // Typed as \x7f and shown as \x7F: the changed case proves that the read filled the field
        // anew.
        EXPECT_EQ(DlgText(dialog, IdcData), u"\\x00\\x7F\\x80\\xFFz");
        // A second register tells the write-back apart from the first write in the trace.
        ASSERT_TRUE(CeUiTestType(dialog, IdcRegister, u"0x40"));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcWrite));
    });
    const std::string trace = busTrace();
    EXPECT_THAT(trace, HasSubstr("I2C2 S 1AW A 20 A 00 A 7F A 80 A FF A 7A A P"));
    EXPECT_THAT(trace, HasSubstr("I2C2 S 1AW A 40 A 00 A 7F A 80 A FF A 7A A P"));
}

}  // namespace
