// The records that cross from the libraries to the board support, the kernel-mode service and
// the outside libraries, at the word size of the build. On the modules' 32-bit platform they
// are exactly the platform's byte counts; on a 64-bit build every word that carries an address
// widens to a pointer and nothing else does.
#include <gtest/gtest.h>

#include "ce/board_ioctl.h"
#include "ce/i2c_sdk.h"
#include "ce/nvrm.h"
#include "kernel_map.h"

namespace {

constexpr bool k32Bit = sizeof(void*) == 4;

TEST(RecordSizes, FollowTheWordSizeOfTheBuild) {
    // A kernel-mode call: sub-code, function address and up to seven argument words.
    for (int arguments = 0; arguments <= 7; ++arguments) {
        EXPECT_EQ(KernelCallRequestBytes(arguments), k32Bit ? 8u + 4u * arguments : 16u + 8u * arguments) << arguments;
    }
    EXPECT_EQ(sizeof(KernelCallRequest), KernelCallRequestBytes(7));
    EXPECT_EQ(sizeof(BspVirtualCopyRequest), k32Bit ? 20u : 32u);
    EXPECT_EQ(sizeof(BspSetAttributesRequest), k32Bit ? 24u : 40u);
    EXPECT_EQ(kKernelFunctionTableBytes, k32Bit ? 200u : 400u);
    EXPECT_EQ(sizeof(BspBoardDataRequest), k32Bit ? 12u : 24u);
    // Records without addresses keep their size everywhere.
    EXPECT_EQ(sizeof(BspSysIntrRequest), 12u);
    EXPECT_EQ(sizeof(BspGpioTriggerRequest), 8u);
    EXPECT_EQ(kBoardVersionLongBytes, 20u);
    EXPECT_EQ(kBoardVersionShortBytes, 12u);
    EXPECT_EQ(sizeof(NvRmI2cTransactionInfo), 16u);
    // The SDK's packet: address, direction, buffer, length and result pointer.
    EXPECT_EQ(sizeof(I2C_PACKET), k32Bit ? 16u : 32u);
    EXPECT_EQ(sizeof(I2C_TRANSFER_BLOCK), k32Bit ? 8u : 16u);
}

}  // namespace
