// The resource-manager set-up on a module that is no Tegra (the default board).
#include <gtest/gtest.h>

#include "ce/debug.h"
#include "nv_i2c.h"
#include "state_dir_fixture.h"

TEST(NvI2cSetup, RefusesAProcessorThatIsNoTegra) {
    ce_testing::TempStateDir state;
    DebugCapture debug;
    nv_i2c::Fields fields{};
    EXPECT_EQ(nv_i2c::NvI2cSetup(fields), nv_i2c::kUnknownSoc);
    EXPECT_TRUE(debug.Contains("Unknown CPU ID\n\r"));
    EXPECT_EQ(fields.library, nullptr);
}
