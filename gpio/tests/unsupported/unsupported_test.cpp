// The front-end on a processor the library does not support. The processor family is decided
// once per process, so this program runs on its own, on the pxa board.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ce/debug.h"
#include "gpio.h"
#include "state_dir_fixture.h"

namespace {

constexpr const char* ProcessorMessage = "ERROR: GPIOLib: This processor is not supported (procID: 1)\n\r";

class UnsupportedProcessor : public ce_testing::FreshModuleTest {
protected:
    // The processor message was printed exactly once since the last call, or not at all.
    void ExpectMessage(bool expected) {
        const auto lines = debug_.Lines();
        EXPECT_EQ(lines.size(), expected ? 1u : 0u);
        if (expected && !lines.empty()) { EXPECT_EQ(lines[0], ProcessorMessage); }
        debug_.Clear();
    }
    DebugCapture debug_;
};

TEST_F(UnsupportedProcessor, DispatchedOperationsGiveTheirResultsAndMessages) {
    // Any pointer will do: it is never looked at.
    auto* handle = reinterpret_cast<GpioHandle>(static_cast<std::uintptr_t>(0x1000));
    EXPECT_EQ(GpioInit(u"SOFTWARE\\Velmora\\I2C1"), nullptr);
    ExpectMessage(true);
    EXPECT_FALSE(GpioDeinit(handle));
    ExpectMessage(false);
    EXPECT_FALSE(GpioLoadFromRegistry(handle));
    ExpectMessage(true);
    EXPECT_FALSE(GpioNoOp());
    ExpectMessage(true);
    EXPECT_EQ(GpioGetDir(handle, 0x100001), 0);
    ExpectMessage(true);
    GpioSetDir(handle, 0x100001, 1);
    ExpectMessage(true);
    EXPECT_EQ(GpioGetLevel(handle, 0x100001), 0);
    ExpectMessage(true);
    GpioSetLevel(handle, 0x100001, 1);
    ExpectMessage(true);
    GpioSetAsGpio(handle, 0x100001);
    ExpectMessage(true);
    EXPECT_EQ(GpioMapPin(handle, 0x200010), 0x200010u);
    ExpectMessage(true);
    EXPECT_FALSE(GpioSetConfig(handle, 0x100001, 0, u"dir=out", FALSE));
    ExpectMessage(false);
    WCHAR buffer[16] = {u'x'};
    EXPECT_EQ(GpioGetConfig(handle, 0x100001, nullptr, buffer, sizeof buffer), 0u);
    EXPECT_EQ(buffer[0], u'x');
    INT value = 5;
    EXPECT_EQ(GpioGetConfigValue(handle, 0x100001, u"dir", &value), 0u);
    EXPECT_EQ(value, 5);
    ExpectMessage(false);
}

TEST_F(UnsupportedProcessor, ActiveOpsKeepTheirStubs) {
    EXPECT_EQ(GpioInit(nullptr), nullptr);
    const GpioOps& ops = GpioActiveOps();
    EXPECT_EQ(ops.init(nullptr), nullptr);
    EXPECT_FALSE(ops.noOp());
    EXPECT_EQ(ops.mapPin(nullptr, 0x200010), InvalidPinId);
    EXPECT_FALSE(ops.setConfig(nullptr, 0x100001, 0, u"dir=out", TRUE));
    GpioVersion version{7, 7, 7};
    ops.getVersion(&version);
    EXPECT_EQ(version.major, 7u);
    ops.setAltFn(nullptr, 0x100001, -1);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("TANDREL_BOARD", "pxa", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
