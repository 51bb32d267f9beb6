// A process killed while it fills a Tegra I2C controller's packet FIFO with a page write: the
// next user's bus clear switches the pads away from the dead controller, and no part of the
// page may be programmed. Register offsets and header fields are the reference manual's.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>

#include "board_register_test.h"
#include "sim/i2c_bus.h"

namespace {

constexpr std::uint64_t kI2c1 = 0x7000C000;
constexpr std::uint64_t kCar = 0x60006000;
constexpr std::uint32_t kI2c1Bit = 1u << 12;  // peripheral 12, group L
constexpr std::uint32_t kCnfg = 0x00, kTxFifo = 0x50;
constexpr std::uint32_t kPacketMode = 0x2C00;
constexpr std::uint32_t kHeader0 = 1u << 16 | 1u << 4;  // protocol I2C, packet id 1

class TegraDeadMaster : public BoardRegisterTest {
protected:
    // In another process: the controller set up, then the first `words` words of a write
    // packet to the EEPROM at 0x50 (register 0x10, then `page`), and the process killed.
    void KilledAfter(unsigned words, const std::array<std::uint8_t, 4>& page) {
        const std::uint32_t firstPayload =
            0x10u | std::uint32_t{page[0]} << 8 | std::uint32_t{page[1]} << 16 | std::uint32_t{page[2]} << 24;
        const std::array<std::uint32_t, 5> packet{kHeader0, 5 - 1, 0x50 << 1, firstPayload, page[3]};
        const pid_t child = ::fork();
        if (child == 0) {
            std::string error;
            auto own = sim::Board::Open(state_.path(), "tegra3", error);
            if (!own) ::_exit(1);
            own->Write(kCar + 0x320, kI2c1Bit, 32);  // CLK_ENB_L_SET
            own->Write(kCar + 0x304, kI2c1Bit, 32);  // RST_DEV_L_CLR
            own->Write(kCar + 0x124, 509, 32);       // CLK_SOURCE_I2C1
            own->Write(kI2c1 + kCnfg, kPacketMode, 32);
            for (unsigned i = 0; i < words; ++i) own->Write(kI2c1 + kTxFifo, packet[i], 32);
            ::raise(SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    std::array<std::uint8_t, 4> Page() {
        sim::Board::Lock lock(*board_);
        const auto contents = sim::FindI2cBus(*board_, "I2C1")->EepromContents(0);
        return {contents[0x10], contents[0x11], contents[0x12], contents[0x13]};
    }
};

TEST_F(TegraDeadMaster, APageCutShortIsNeverProgrammed) {
    sim::Board& board = Open("tegra3");
    sim::I2cBus& bus = *sim::FindI2cBus(board, "I2C1");
    std::array<std::uint8_t, 4> expected{0xFF, 0xFF, 0xFF, 0xFF};
    std::uint64_t from = 0;
    for (unsigned round = 0; round < 21; ++round) {
        // Killed with the header alone in the FIFO, in the middle of the page, or after it.
        const unsigned words = 3 + round % 3;
        const auto base = static_cast<std::uint8_t>(round * 4 + 1);
        std::array<std::uint8_t, 4> page{};
        for (unsigned i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(base + i);
        std::string error;
        ASSERT_TRUE(sim::Board::PowerCycle(state_.path(), error)) << error;  // a controller as after reset
        bus.SetPacing(false);
        sim::FindI2cTrace(board)->CopySince(from);
        KilledAfter(words, page);
        bus.ConnectController(false);  // what the next user's bus clear does first
        bus.ConnectController(true);
        if (words == 5) expected = page;
        EXPECT_EQ(Page(), expected) << "round " << round << ", killed after " << words << " words";
        const auto events = sim::FindI2cTrace(board)->CopySince(from);
        const bool abandoned = std::any_of(events.begin(), events.end(),
                                           [](const auto& e) { return e.kind == sim::I2cTraceKind::Abandoned; });
        EXPECT_EQ(abandoned, words == 4) << "round " << round;
    }
}

}  // namespace
