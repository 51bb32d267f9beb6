// The dialog's scan on its own thread: results, abort, and what must wait for it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

#include "app_fixture.h"
#include "ce/sync.h"
#include "main_dialog.h"
#include "main_dialog_driver.h"

namespace {

using namespace main_dialog_testing;
using i2c_testing::Bus;
using ::testing::ElementsAre;

class MainDialogScan : public FreshAppTest {
protected:
    void SetUp() override {
        FreshAppTest::SetUp();
        PrepareProgram();
        StorePins(1, MakePinId(PinTypeSodimm, 194), MakePinId(PinTypeSodimm, 196));
    }
    // The scan's first probe holds the bus until an abort is asked for, as a slow bus would.
    void holdFirstProbeUntilAbort() {
        Bus().onTransfer = [this](const i2c_testing::RecordedTransfer& transfer) {
            if (transfer.isRead || transfer.length != 0 || probing_.exchange(true)) return;
            WaitUntil([] { return g_app.scanAbort.load() != 0; });
        };
    }
    static bool scanButtonReads(HWND dialog, const char16_t* text) {
        return WaitUntil([&] { return DlgText(dialog, IdcScan) == text; });
    }
    static std::size_t probes() {
        std::size_t count = 0;
        for (const auto& transfer : Bus().transfers) count += !transfer.isRead && transfer.length == 0;
        return count;
    }

    std::atomic<bool> probing_{false};
};

TEST_F(MainDialogScan, FillsTheListShowsTheCountAndSelectsTheFirst) {
    Bus().answering = {0x68, 0x1A, 0x50};
    RunMainDialog([&](HWND dialog) {
        ASSERT_TRUE(CeUiTestType(dialog, IdcSlaveAddress, u"stale"));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcScan));
        ASSERT_TRUE(WaitUntil([&] { return DlgText(dialog, IdcDeviceCount) == u"3 Devices"; }));
        ASSERT_TRUE(scanButtonReads(dialog, u"Scan"));
        EXPECT_THAT(ListEntries(dialog, IdcSlaveAddress), ElementsAre(u"0x1a", u"0x50", u"0x68"));
        EXPECT_EQ(DlgText(dialog, IdcSlaveAddress), u"0x1a");
        EXPECT_EQ(probes(), 0x77u - 0x08u + 1u);
        EXPECT_EQ(Bus().transfers.front().params.slaveAddr, 0x08u);
        EXPECT_EQ(Bus().transfers.back().params.slaveAddr, 0x77u);

        // The address the scan selected is the one Read uses.
        ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(GetDlgItem(dialog, IdcRead)) != 0; }));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcRead));
        EXPECT_EQ(Bus().transfers.back().params.slaveAddr, 0x1Au);

        // A bus without answers: an empty list and a count of 0.
        Bus().answering = {0x01};
        ASSERT_TRUE(CeUiTestClick(dialog, IdcScan));
        ASSERT_TRUE(WaitUntil([&] { return DlgText(dialog, IdcDeviceCount) == u"0 Devices"; }));
        EXPECT_TRUE(ListEntries(dialog, IdcSlaveAddress).empty());
    });
}

// An empty list beside the last count would read as a bus whose slaves went away.
TEST_F(MainDialogScan, AScanThatCannotRunSaysSoInTheCount) {
    Bus().openSucceeds = false;
    RunMainDialog([&](HWND dialog) {
        SendDlgItemMessageW(dialog, IdcSlaveAddress, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"0x33"));
        SetDlgItemTextW(dialog, IdcDeviceCount, u"1 Devices");
        ASSERT_TRUE(CeUiTestClick(dialog, IdcScan));
        ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(GetDlgItem(dialog, IdcRead)) != 0; }));
        EXPECT_TRUE(scanButtonReads(dialog, u"Scan"));
        EXPECT_TRUE(ListEntries(dialog, IdcSlaveAddress).empty());
        EXPECT_EQ(DlgText(dialog, IdcDeviceCount), u"Scan failed");
        EXPECT_EQ(probes(), 0u);

        // A bus held low part-way: the list is emptied, so that it and the count agree.
        Bus().openSucceeds = true;
        Bus().answering = {0x10};
        Bus().onTransfer = [](const i2c_testing::RecordedTransfer& t) {
            if (t.params.slaveAddr == 0x20) Bus().failureCause = I2cFailureCause::BusHeld;
        };
        SetDlgItemTextW(dialog, IdcDeviceCount, u"1 Devices");
        ASSERT_TRUE(CeUiTestClick(dialog, IdcScan));
        ASSERT_TRUE(WaitUntil([&] { return DlgText(dialog, IdcDeviceCount) == u"Scan failed"; }));
        EXPECT_TRUE(ListEntries(dialog, IdcSlaveAddress).empty());
    });
}

TEST_F(MainDialogScan, ScanPressedAgainAbortsAndTheButtonReturnsToScan) {
    holdFirstProbeUntilAbort();
    RunMainDialog([&](HWND dialog) {
        // Twice in quick succession: the abort holds even if it comes before the thread runs.
        ASSERT_TRUE(CeUiTestClick(dialog, IdcScan));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcScan));
        ASSERT_TRUE(scanButtonReads(dialog, u"Scan"));
        ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(GetDlgItem(dialog, IdcRead)) != 0; }));
        EXPECT_LE(probes(), 1u);

        // The next scan starts afresh and runs to its end.
        probing_ = true;
        ASSERT_TRUE(CeUiTestClick(dialog, IdcScan));
        ASSERT_TRUE(WaitUntil([&] { return DlgText(dialog, IdcDeviceCount) == u"112 Devices"; }));
        EXPECT_TRUE(scanButtonReads(dialog, u"Scan"));
    });
}

// While the scan holds the bus, nothing else may use or replace the handle: the instance list,
// Read and Write are disabled until it ends.
TEST_F(MainDialogScan, TransfersAndInstanceChangesWaitForTheScan) {
    StorePins(2, MakePinId(PinTypeSodimm, 10), MakePinId(PinTypeSodimm, 12));
    holdFirstProbeUntilAbort();
    RunMainDialog([&](HWND dialog) {
        ASSERT_TRUE(CeUiTestClick(dialog, IdcScan));
        ASSERT_TRUE(WaitUntil([&] { return probing_.load(); }));
        EXPECT_EQ(DlgText(dialog, IdcScan), u"Abort");
        EXPECT_FALSE(CeUiTestClick(dialog, IdcRead));
        EXPECT_FALSE(CeUiTestClick(dialog, IdcWrite));
        EXPECT_FALSE(CeUiTestSelect(dialog, IdcInstance, 1));
        EXPECT_EQ(g_app.settings.instance, 1);

        ASSERT_TRUE(CeUiTestClick(dialog, IdcScan));
        ASSERT_TRUE(scanButtonReads(dialog, u"Scan"));
        EXPECT_EQ(DlgText(dialog, IdcDeviceCount), u"1 Devices");
        EXPECT_EQ(probes(), 1u);
        ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(GetDlgItem(dialog, IdcInstance)) != 0; }));
        EXPECT_TRUE(CeUiTestClick(dialog, IdcRead));
        EXPECT_TRUE(CeUiTestSelect(dialog, IdcInstance, 1));
        EXPECT_EQ(g_app.settings.instance, 2);
    });
}

// The scan configures the bus with the choices made before it started; choices changed while
// it runs apply from the next transfer on.
TEST_F(MainDialogScan, ChoicesChangedDuringAScanApplyFromTheNextTransfer) {
    std::atomic<bool> changed{false};
    Bus().onTransfer = [&](const i2c_testing::RecordedTransfer& transfer) {
        if (transfer.isRead || transfer.length != 0 || probing_.exchange(true)) return;
        WaitUntil([&] { return changed.load(); });
    };
    RunMainDialog([&](HWND dialog) {
        // The changes follow the scan's start but nothing the scan does after it: the scan may
        // not have configured the bus yet.
        ASSERT_TRUE(CeUiTestClick(dialog, IdcScan));
        ASSERT_TRUE(scanButtonReads(dialog, u"Abort"));
        ASSERT_TRUE(CeUiTestSelect(dialog, IdcSpeed, 1));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcAddress10Bit));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcOffsetLittleEndian));
        changed = true;
        ASSERT_TRUE(WaitUntil([&] { return DlgText(dialog, IdcDeviceCount) == u"112 Devices"; }));
        ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(GetDlgItem(dialog, IdcRead)) != 0; }));
        for (const auto& probe : Bus().transfers) {
            EXPECT_EQ(probe.params.bitRateHz, 100000u);
            EXPECT_EQ(probe.params.slaveAddrSize, 7u);
            EXPECT_EQ(probe.params.registerAddrLE, 0u);
        }
        ASSERT_TRUE(CeUiTestClick(dialog, IdcRead));
        EXPECT_EQ(Bus().transfers.back().params.bitRateHz, 400000u);
        EXPECT_EQ(Bus().transfers.back().params.slaveAddrSize, 10u);
        EXPECT_EQ(Bus().transfers.back().params.registerAddrLE, 1u);
    });
}

TEST_F(MainDialogScan, ClosingDuringAScanStopsItFirst) {
    holdFirstProbeUntilAbort();
    INT_PTR result = RunMainDialog([&](HWND dialog) {
        ASSERT_TRUE(CeUiTestClick(dialog, IdcScan));
        ASSERT_TRUE(WaitUntil([&] { return probing_.load(); }));
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(g_app.scanThread, nullptr);
    EXPECT_EQ(probes(), 1u);
    // The scan had closed the bus before the handle was released.
    EXPECT_THAT(std::vector<std::string>(Bus().calls.end() - 3, Bus().calls.end()),
                ElementsAre("write 0", "close", "release"));
    EXPECT_NE(ReadSettingsFile().find("[i2c]"), std::string::npos);
}

}  // namespace
