// Random damage to every model's block of the hardware state, on each family: the next open
// finds it, says so and lays the state out anew, or the models work on with what is there. No
// round may crash, hang or overrun (run it under the sanitizers too).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "sim/board.h"
#include "state_dir_fixture.h"

namespace {

constexpr int kRounds = 1000;

struct RegisterWrite {
    std::uint64_t address;
    std::uint32_t value;
};

struct Family {
    const char* preset;
    // What software does first, so that the models answer: clocks on, resets off.
    std::vector<RegisterWrite> bringUp;
};

// Tegra: CLK_ENB_L/H/U/V_SET for every peripheral, RST_DEV_*_CLR for every peripheral.
const std::vector<RegisterWrite> kTegraBringUp{
    {0x60006320, ~0u}, {0x60006328, ~0u}, {0x60006330, ~0u}, {0x60006440, ~0u},
    {0x60006304, ~0u}, {0x6000630C, ~0u}, {0x60006314, ~0u}, {0x60006434, ~0u},
};
// Vybrid: every clock gate of the CCM on (CCGR0-CCGR11).
std::vector<RegisterWrite> VybridBringUp() {
    std::vector<RegisterWrite> writes;
    for (std::uint64_t i = 0; i < 12; ++i) writes.push_back({0x4006B040 + 4 * i, ~0u});
    return writes;
}

class StateCorruptionTest : public ce_testing::FreshModuleTest, public ::testing::WithParamInterface<Family> {};

// Blocks that are memory as far as the models go (any bytes are contents), or the platform's.
bool PlainMemory(const std::string& owner) {
    return owner == "RAM" || owner == "configuration block" || owner == "platform";
}

TEST_P(StateCorruptionTest, EveryModelSurvivesRandomDamageToItsBlock) {
    const Family& family = GetParam();
    std::mt19937_64 random(0x5EED + std::hash<std::string>{}(family.preset));
    std::string error;
    std::unique_ptr<sim::Board> board = sim::Board::Open(state_.path(), family.preset, error);
    ASSERT_TRUE(board) << error;
    std::vector<sim::Board::StateLayoutBlock> blocks;
    for (const auto& block : board->StateLayout()) {
        if (!PlainMemory(block.owner) && block.block.size > 0) blocks.push_back(block);
    }
    const std::vector<sim::Board::RegisterRegion> regions = board->RegisterRegions();
    int laidOutAnew = 0;
    for (int round = 0; round < kRounds; ++round) {
        const auto& target = blocks[static_cast<std::size_t>(round) % blocks.size()];
        SCOPED_TRACE(target.owner + ", round " + std::to_string(round));
        for (const RegisterWrite& write : family.bringUp) board->Write(write.address, write.value, 32);
        // A few words of the block, anywhere in it (an aligned word where the block has one), in
        // the file in place (a damaged one was replaced).
        const int file = ::open((state_.path() + "/hardware.state").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(file, 0);
        for (int words = 1 + static_cast<int>(random() % 4); words > 0; --words) {
            const std::uint64_t size = target.block.size;
            const std::uint64_t at = size >= 4 ? random() % (size / 4) * 4 : 0;
            const auto value = static_cast<std::uint32_t>(random());
            ASSERT_EQ(
                ::pwrite(file, &value, std::min<std::uint64_t>(4, size), static_cast<off_t>(target.block.offset + at)),
                static_cast<ssize_t>(std::min<std::uint64_t>(4, size)));
        }
        ::close(file);
        // Another process starts on it: it checks what it maps.
        board.reset();
        board = sim::Board::Open(state_.path(), family.preset, error);
        ASSERT_TRUE(board) << error;
        if (!board->stateReport().empty()) ++laidOutAnew;
        // And then works on it: every register of every block read, and random words written.
        for (const RegisterWrite& write : family.bringUp) board->Write(write.address, write.value, 32);
        for (const auto& region : regions) {
            if (region.name == "RAM" || region.name == "configuration block") continue;
            const std::uint64_t span = std::min<std::uint64_t>(region.size, 0x1000);
            for (std::uint64_t offset = 0; offset < span; offset += 4) (void)board->Read(region.base + offset, 32);
            for (int writes = 0; writes < 4; ++writes)
                board->Write(region.base + random() % span / 4 * 4, static_cast<std::uint32_t>(random()), 32);
        }
    }
    EXPECT_GT(laidOutAnew, 0) << "some damage is found";
}

INSTANTIATE_TEST_SUITE_P(Families, StateCorruptionTest,
                         ::testing::Values(Family{"imx6", {}}, Family{"imx7", {}}, Family{"vybrid", VybridBringUp()},
                                           Family{"tegra2", kTegraBringUp}, Family{"tegra3", kTegraBringUp}),
                         [](const auto& testInfo) { return std::string(testInfo.param.preset); });

}  // namespace
