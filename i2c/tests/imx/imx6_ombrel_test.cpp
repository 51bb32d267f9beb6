// The i.MX6 back-end on an Ombrel module (imx6-ombrel board): the MXM pin-pair table.
#include "board_fixture.h"

using Imx6Ombrel = BoardTest;

TEST_F(Imx6Ombrel, DefaultPinsOfTheMxmTable) {
    struct Case {
        const WCHAR* instance;
        DWORD scl, sda;
    };
    const Case cases[] = {
        {u"I2C1", Mxm(211), Mxm(209)},
        {u"I2C2", Mxm(207), Mxm(205)},
        {u"I2C3", Mxm(203), Mxm(201)},
        {u"I2C9", Gpio(108), Gpio(109)},
    };
    for (const Case& c : cases) {
        ScopedI2c i2c(c.instance);
        ASSERT_NE(i2c.get(), nullptr);
        EXPECT_EQ(i2c.Get(u"IoScl"), c.scl);
        EXPECT_EQ(i2c.Get(u"IoSda"), c.sda);
        EXPECT_EQ(I2cOpen(i2c.get()), TRUE);
    }
    EXPECT_EQ(Run("tandrel /s /i 9 /s"), "0x48\r\n0x50\r\n0x1a\r\n0x68\r\n");
}

TEST_F(Imx6Ombrel, ZentaroPinsAreNoPinsHere) {
    ScopedI2c i2c(u"I2C2");
    EXPECT_EQ(i2c.Set(u"IoScl", Ext(16)), FALSE);
    EXPECT_EQ(i2c.Set(u"IoSda", Ext(15)), FALSE);
    EXPECT_EQ(i2c.Get(u"IoScl"), Mxm(207));
    EXPECT_EQ(i2c.Set(u"IoScl", Mxm(96)), TRUE);  // the clock pin of row 4, controller 3
    EXPECT_EQ(I2cOpen(i2c.get()), FALSE);         // with the data pin of controller 2
    EXPECT_TRUE(debug_.Contains("I2C Error: i2c_imx6, 422: Invalid PinMux"));
    EXPECT_EQ(i2c.Set(u"IoSda", Mxm(17)), TRUE);  // row 4's data pin
    EXPECT_EQ(I2cOpen(i2c.get()), TRUE);
}
