// The i.MX6 back-end on a Zentaro module (imx6 board): I2C1 carries an EEPROM at 0x50 and a
// sensor at 0x48, I2C2 a register file at 0x1A and a clock at 0x68.
#include "board_fixture.h"
#include "ce/kernel.h"
#include "kernel_map.h"

using Imx6 = BoardTest;

TEST_F(Imx6, DefaultPinsAndControllersOfTheZentaroTable) {
    struct Case {
        const WCHAR* instance;
        DWORD scl, sda, altPinout;
        const char* scan;
    };
    const Case cases[] = {
        {u"I2C1", Sodimm(196), Sodimm(194), 0, "0x48\r\n0x50\r\n"},
        {u"I2C2", Ext(16), Ext(15), 1, "0x1a\r\n0x68\r\n"},
        {u"I2C9", Gpio(62), Gpio(80), 0, "0x1a\r\n0x68\r\n"},  // the pads of controller 2
    };
    for (const Case& c : cases) {
        ScopedI2c i2c(c.instance);
        ASSERT_NE(i2c.get(), nullptr);
        EXPECT_EQ(i2c.Get(u"IoScl"), c.scl);
        EXPECT_EQ(i2c.Get(u"IoSda"), c.sda);
        EXPECT_EQ(i2c.Get(u"AltPinout"), c.altPinout);
        EXPECT_EQ(I2cOpen(i2c.get()), TRUE);
        I2cClose(i2c.get());
        std::string instance(c.instance, c.instance + 4);
        EXPECT_EQ(Run("tandrel /i " + instance.substr(3) + " /s"), c.scan) << instance;
    }
}

TEST_F(Imx6, PairsOfTwoRowsAndOfTwoControllers) {
    ScopedI2c i2c(u"I2C3");
    // SODIMM 92 stands only in a row of its own, of the same controller as SODIMM 163.
    ASSERT_EQ(i2c.Set(u"IoSda", Sodimm(92)), TRUE);
    EXPECT_EQ(i2c.Set(u"IoScl", Sodimm(92)), FALSE);  // it is no clock pin
    EXPECT_EQ(I2cOpen(i2c.get()), TRUE);
    I2cClose(i2c.get());
    EXPECT_EQ(KeyValues(u"Drivers\\BuiltIn\\I2C3"),
              (std::vector<std::string>{"Dll=i2c.dll", "Prefix=I2C", "Instance=2", "Index=3", "SclPin=163", "SclAf=4",
                                        "SdaPin=92", "SdaAf=1"}));

    ScopedI2c mixed(u"I2C1");
    ASSERT_EQ(mixed.Set(u"IoSda", Ext(15)), TRUE);  // a pin of controller 2
    EXPECT_EQ(I2cOpen(mixed.get()), FALSE);
    EXPECT_TRUE(debug_.Contains(
        "I2C Error: i2c_imx6, 422: Invalid PinMux: ioScl and ioSda belong to 2 different i2c controller\r\n"));
}

// The controller hears its bus through its input selects. I2C1 comes up on GPIO_3 (SODIMM 196)
// in ALT2, I2C3_SCL_IN_SELECT_INPUT (0x020E0878) = 1; with 0 there the SCL input comes from
// EIM_D17, and the controller is deaf to its bus until the pad's function is set again.
TEST_F(Imx6, AControllerWhoseInputIsSelectedFromAnotherPadDoesNotHearItsBus) {
    ScopedI2c i2c(u"I2C1");
    ASSERT_EQ(I2cOpen(i2c.get()), TRUE);
    i2c.Set(u"SlaveAddr", 0x50);
    BYTE value = 0;
    ASSERT_EQ(I2cRead(i2c.get(), &value, 1), 1);

    void* view = MapRegisters(0x020E0000, 0x1000);
    ASSERT_NE(view, nullptr);
    volatile ULONG* scl = reinterpret_cast<volatile ULONG*>(static_cast<BYTE*>(view) + 0x878);
    EXPECT_EQ(READ_REGISTER_ULONG(scl), 1u);
    WRITE_REGISTER_ULONG(scl, 0);
    EXPECT_EQ(I2cRead(i2c.get(), &value, 1), -1);

    GpioHandle gpio = GpioInit(nullptr);
    ASSERT_NE(gpio, nullptr);
    GpioActiveOps().setAltFn(gpio, Sodimm(196), 2);
    GpioDeinit(gpio);
    EXPECT_EQ(READ_REGISTER_ULONG(scl), 1u);
    EXPECT_EQ(I2cRead(i2c.get(), &value, 1), 1);
    Unmap(view);
}
