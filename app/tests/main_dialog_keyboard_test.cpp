// The main dialog used from the keyboard alone: Tab through its fields and groups, the arrow
// keys through each group of radio buttons, Enter on Read and Write, Escape to close.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app_fixture.h"
#include "main_dialog.h"
#include "main_dialog_driver.h"

namespace {

using namespace main_dialog_testing;
using i2c_testing::Bus;
using ::testing::ElementsAre;

class MainDialogKeyboard : public FreshAppTest {
protected:
    void SetUp() override {
        FreshAppTest::SetUp();
        PrepareProgram();
        StorePins(1, MakePinId(PinTypeSodimm, 194), MakePinId(PinTypeSodimm, 196));
    }
    // Presses Tab until the control has the focus; false when it never gets it.
    static bool tabTo(HWND dialog, int id) {
        for (int presses = 0; presses < 40 && CeUiTestFocus(dialog) != id; ++presses) CeUiTestKey(dialog, VK_TAB);
        return CeUiTestFocus(dialog) == id;
    }
};

// From the instance list, Tab visits every field and each group of radio buttons once (at its
// checked button), skips what is disabled, and comes round again; Shift+Tab goes back.
TEST_F(MainDialogKeyboard, TabVisitsEachFieldAndEachRadioGroupOnce) {
    const std::vector<int> order{
        IdcSpeed, IdcSlaveAddress, IdcAddress7Bit,     IdcScan,          IdcRegister, IdcOffset8Bit, IdcOffsetBigEndian,
        IdcData,  IdcData8Bit,     IdcDataCustomCount, IdcDataBigEndian, IdcRead,     IdcWrite,      IdcInstance};
    RunMainDialog([&](HWND dialog) {
        EXPECT_EQ(CeUiTestFocus(dialog), IdcInstance);
        std::vector<int> forward;
        for (std::size_t i = 0; i < order.size(); ++i) {
            ASSERT_TRUE(CeUiTestKey(dialog, VK_TAB));
            forward.push_back(CeUiTestFocus(dialog));
        }
        EXPECT_EQ(forward, order);
        std::vector<int> backward;
        for (std::size_t i = 0; i < order.size(); ++i) {
            ASSERT_TRUE(CeUiTestKey(dialog, VK_TAB, MOD_SHIFT));
            backward.push_back(CeUiTestFocus(dialog));
        }
        std::vector<int> reversed(order.rbegin() + 1, order.rend());
        reversed.push_back(IdcInstance);
        EXPECT_EQ(backward, reversed);

        // With "None" the register field is disabled and Tab passes it by; the width group's
        // stop is now its checked button.
        ASSERT_TRUE(CeUiTestClick(dialog, IdcOffsetNone));
        ASSERT_TRUE(tabTo(dialog, IdcScan));
        ASSERT_TRUE(CeUiTestKey(dialog, VK_TAB));
        EXPECT_EQ(CeUiTestFocus(dialog), IdcOffsetNone);
    });
}

// The arrow keys run round each group as the clicks would: each button they reach is checked
// and changes the setting it stands for.
TEST_F(MainDialogKeyboard, ArrowKeysChooseEveryButtonOfEachGroup) {
    auto offsetWidth = [] { return g_app.settings.offsetWidth; };
    auto dataWidth = [] { return g_app.settings.dataWidth; };
    auto addressSize = [] { return g_app.settings.slaveAddrSize; };
    auto registerOrder = [] { return static_cast<LONG>(g_app.registerAddrLE); };
    auto dataOrder = [] { return static_cast<LONG>(g_app.dataLE); };
    struct Step {
        UINT key;
        int button;
        LONG setting;
    };
    const struct {
        int first;
        std::function<LONG()> setting;
        std::vector<Step> steps;
    } groups[] = {
        {IdcAddress7Bit,
         addressSize,
         {{VK_DOWN, IdcAddress10Bit, 10}, {VK_DOWN, IdcAddress7Bit, 7}, {VK_UP, IdcAddress10Bit, 10}}},
        {IdcOffset8Bit,
         offsetWidth,
         {{VK_DOWN, IdcOffset16Bit, 2},
          {VK_RIGHT, IdcOffset24Bit, 3},
          {VK_DOWN, IdcOffset32Bit, 4},
          {VK_DOWN, IdcOffsetNone, 0},
          {VK_DOWN, IdcOffset8Bit, 1},
          {VK_UP, IdcOffsetNone, 0}}},
        {IdcOffsetBigEndian, registerOrder, {{VK_DOWN, IdcOffsetLittleEndian, 1}, {VK_DOWN, IdcOffsetBigEndian, 0}}},
        {IdcData8Bit,
         dataWidth,
         {{VK_DOWN, IdcData16Bit, 2},
          {VK_DOWN, IdcData24Bit, 3},
          {VK_DOWN, IdcData32Bit, 4},
          {VK_DOWN, IdcDataString, 255},
          {VK_DOWN, IdcDataCustom, 6},
          {VK_DOWN, IdcData8Bit, 1},
          {VK_LEFT, IdcDataCustom, 6}}},
        {IdcDataBigEndian, dataOrder, {{VK_DOWN, IdcDataLittleEndian, 1}, {VK_UP, IdcDataBigEndian, 0}}},
    };
    RunMainDialog([&](HWND dialog) {
        ASSERT_TRUE(CeUiTestType(dialog, IdcDataCustomCount, u"6"));
        for (const auto& group : groups) {
            SCOPED_TRACE(group.first);
            ASSERT_TRUE(tabTo(dialog, group.first));
            for (const Step& step : group.steps) {
                ASSERT_TRUE(CeUiTestKey(dialog, step.key));
                EXPECT_EQ(CeUiTestFocus(dialog), step.button);
                EXPECT_EQ(IsDlgButtonChecked(dialog, step.button), BST_CHECKED) << step.button;
                EXPECT_EQ(group.setting(), step.setting) << step.button;
            }
        }
        // "None" left the register field disabled, as its click does.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IdcRegister)));
    });
}

// Choices made with the keys reach the bus; Enter presses the focused button, and in a field
// (the dialog has no default button) it does nothing; Escape closes the dialog and saves.
TEST_F(MainDialogKeyboard, ChoicesReachTheBusAndEscapeClosesTheDialog) {
    Bus().readBytes = {0x12, 0x34};
    const INT_PTR result = RunMainDialog([&](HWND dialog) {
        ASSERT_TRUE(CeUiTestType(dialog, IdcSlaveAddress, u"0x2A3"));
        ASSERT_TRUE(CeUiTestType(dialog, IdcRegister, u"0x1234"));
        for (int first : {IdcAddress7Bit, IdcOffset8Bit, IdcOffsetBigEndian, IdcData8Bit}) {
            ASSERT_TRUE(tabTo(dialog, first));
            ASSERT_TRUE(CeUiTestKey(dialog, VK_DOWN));
        }
        ASSERT_TRUE(tabTo(dialog, IdcRead));
        ASSERT_TRUE(CeUiTestKey(dialog, VK_RETURN));
        ASSERT_EQ(Bus().transfers.size(), 1u);
        const i2c_testing::RecordedTransfer read = Bus().transfers.back();
        EXPECT_TRUE(read.isRead);
        EXPECT_EQ(read.params.slaveAddr, 0x2A3u);
        EXPECT_EQ(read.params.slaveAddrSize, 10u);
        EXPECT_EQ(read.params.registerAddr, 0x1234u);
        EXPECT_EQ(read.params.registerAddrSize, 16u);
        EXPECT_EQ(read.params.registerAddrLE, 1u);
        EXPECT_EQ(read.length, 2u);
        EXPECT_EQ(DlgText(dialog, IdcData), u"0x1234");

        ASSERT_TRUE(tabTo(dialog, IdcData));
        ASSERT_TRUE(CeUiTestKey(dialog, VK_RETURN));
        EXPECT_EQ(Bus().transfers.size(), 1u);
        ASSERT_TRUE(tabTo(dialog, IdcWrite));
        ASSERT_TRUE(CeUiTestKey(dialog, VK_SPACE));
        ASSERT_EQ(Bus().transfers.size(), 2u);
        EXPECT_THAT(Bus().transfers.back().BusBytes(), ElementsAre(0x34, 0x12, 0x12, 0x34));

        ASSERT_TRUE(CeUiTestKey(dialog, VK_ESCAPE));
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(g_app.handle, nullptr);
    EXPECT_EQ(ReadSettingsFile(), "[i2c]\ninstance=1\nspeed=100000\nslaveaddrsize=10\noffsetwidth=2\ndatawidth=2\n\n");
}

}  // namespace
