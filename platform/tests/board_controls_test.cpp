// The board-control wrappers on the default board (imx7).
#include <gtest/gtest.h>

#include <array>

#include "board_controls.h"
#include "board_selection.h"
#include "ce/board_support.h"
#include "state_dir_fixture.h"

namespace {
// Calls the board-control wrappers in the test process itself and checks both the returned success
// and what comes back through the output pointers. No profile is chosen, so the expected values
// belong to the default board. Ids and triggers stay on the board side between calls, which makes
// the order of the steps within a test matter.
class BoardControls : public ce_testing::FreshModuleTest {};
}  // namespace

TEST_F(BoardControls, BoardDataAndVersion) {
    std::array<BYTE, 8> mac{};
    DWORD returned = 0;
    ASSERT_TRUE(BoardReadData(kBoardDataMac, mac.data(), &returned));
    EXPECT_EQ(returned, 8u);
    // The plain read leaves a gap after three bytes: 02 54 44 sit in bytes 0 to 2 and 00 00 01 in
    // bytes 4 to 6, while the buffer form packs all six together.
    EXPECT_EQ(mac, (std::array<BYTE, 8>{0x02, 0x54, 0x44, 0, 0x00, 0x00, 0x01, 0}));
    std::array<BYTE, 8> inOrder{};
    ASSERT_TRUE(BoardReadDataToBuffer(kBoardDataMac, inOrder.data(), 8, &returned));
    EXPECT_EQ(inOrder, (std::array<BYTE, 8>{0x02, 0x54, 0x44, 0x00, 0x00, 0x01, 0, 0}));

    DWORD version[5] = {};
    EXPECT_TRUE(BoardReadVersion(version, kBoardVersionLongBytes));
    EXPECT_EQ(version[0], 0x20001u);  // version 1 of a family-2 (Zentaro) module
    DWORD socId = 0;
    EXPECT_TRUE(BoardQuerySocId(&socId));
    EXPECT_EQ(socId, 0x700000u);
}

TEST_F(BoardControls, SystemInterruptsInBothRequestForms) {
    DWORD first = 0, again = 0, legacy = 0;
    ASSERT_TRUE(BoardRequestSysIntr(70, &first));
    ASSERT_TRUE(BoardRequestSysIntr(70, &again));
    EXPECT_EQ(again, first);
    ASSERT_TRUE(BoardRequestSysIntrLegacy(70, &legacy));
    // The older form hands out a second id for the same IRQ, so each id needs its own release.
    EXPECT_NE(legacy, first);
    EXPECT_TRUE(BoardReleaseSysIntr(first));
    EXPECT_FALSE(BoardReleaseSysIntr(first));
    EXPECT_TRUE(BoardReleaseSysIntr(legacy));
}

TEST_F(BoardControls, GpioInterruptRouting) {
    EXPECT_EQ(BoardGetGpioIrq(12), kGpioIrqBase + 12);
    EXPECT_EQ(BoardGetGpioIrq(kGpioCount), 0xFFFFFFFFu);
    EXPECT_TRUE(BoardSetGpioIrqTrigger(0x10000 | 12, 3));  // only the low 16 bits name the GPIO
    DWORD trigger = 0;
    ASSERT_TRUE(CeGpioRecordedTrigger(12, trigger));
    EXPECT_EQ(trigger, 3u);

    BYTE irq = 0;
    ASSERT_TRUE(BoardTegraGpioToIrq(200, &irq));
    EXPECT_EQ(irq, kTegraGpioIrqBase + 200);
    EXPECT_TRUE(BoardTegraSetIrqTrigger(irq, 6));
    // The trigger was set by IRQ but is recorded under the GPIO number.
    ASSERT_TRUE(CeGpioRecordedTrigger(200, trigger));
    EXPECT_EQ(trigger, 6u);
}
