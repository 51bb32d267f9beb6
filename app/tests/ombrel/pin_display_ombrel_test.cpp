// The pin display on an Ombrel module, in a process of its own: the module is identified once
// per process, and these tests need the imx6-ombrel module from the start.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app_fixture.h"
#include "cpu_id.h"
#include "main_dialog.h"
#include "main_dialog_driver.h"

namespace {

using namespace main_dialog_testing;

const bool kOmbrelBoard = ::setenv("TANDREL_BOARD", "imx6-ombrel", 1) == 0;

class OmbrelPinDisplay : public FreshAppTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(kOmbrelBoard);
        FreshAppTest::SetUp();
        PrepareProgram();
    }
};

TEST_F(OmbrelPinDisplay, GpioPinShowsAsTheMxmPinThatCarriesIt) {
    ASSERT_EQ(IsOmbrelModule(), 1);
    GpioHandle gpio = GpioInit(nullptr);
    if (!gpio) GTEST_SKIP() << "this build has no GPIO back-end for the i.MX6 yet (GpioInit gives no handle)";
    const PinId clockGpio = GpioMapPin(gpio, MakePinId(PinTypeMxm, 211));
    GpioDeinit(gpio);
    ASSERT_EQ(PinIdType(clockGpio), PinTypeGpio);

    // A GPIO number no edge-connector pin carries stays as it is.
    StorePins(1, clockGpio, MakePinId(PinTypeGpio, 4000));
    RunMainDialog(
        [](HWND dialog) { EXPECT_EQ(DlgText(dialog, IdcPinMapping), u"PinsMapping:\nSCL:MXM211\nSDA:GPIO4000"); });
}

}  // namespace
