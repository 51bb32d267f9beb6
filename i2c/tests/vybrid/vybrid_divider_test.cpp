// The divider code for a bit rate: the first row of the controller's table whose divider
// reaches the module clock over the rate (rounded up), in the table's own order.
#include <gtest/gtest.h>

#include "i2c_vyb.h"

namespace {

TEST(VybridDivider, FirstSufficientRowInTableOrder) {
    struct Case {
        DWORD moduleClockHz, bitRateHz;
        BYTE code;  // IBFD
    };
    const Case cases[] = {
        {66000000, 100000, 0x2E},  // ratio 660: 768
        {66000000, 400000, 0x1E},  // 165: 192
        {66000000, 10000, 0x7F},   // 6600: 7680
        {83333333, 100000, 0x2F},  // 834: 960
        {50, 1, 0x0E},             // 50: 56 comes before 52 (0x43)
        {52, 1, 0x0E},
        {57, 1, 0x0F},  // 68
        {20, 1, 0x00},
        {7681, 1, 0x7F},            // past the table: its last row
        {83333333, 3400000, 0x03},  // 25: 26
        {66000000, 3400000, 0x00},  // 20 (19.4 rounded up)
    };
    for (const Case& c : cases) {
        EXPECT_EQ(i2c_vyb::VybridI2cDividerCode(c.moduleClockHz, c.bitRateHz), c.code)
            << c.moduleClockHz << " / " << c.bitRateHz;
    }
}

}  // namespace
