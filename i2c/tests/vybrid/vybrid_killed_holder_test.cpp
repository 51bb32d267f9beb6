// A tandrel killed in the middle of its transfers on a Vybrid bus (10 kHz, so most kills land
// inside a transfer): the next process reads the right value, and a page write cut short is
// never programmed in part.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "ce/board_access.h"
#include "sim/i2c_bus.h"
#include "vybrid_board.h"

namespace {

constexpr int kRounds = 20;

class VybridKilledHolder : public VybridBoardTest {
protected:
    void SetUp() override { UseBoard(TANDREL_TEST_BOARD, kTestDevices, true); }

    // The command line's settings: the 24C32 on I2C4 with its 16-bit register addresses, at
    // the slowest rate.
    void Settings(int dataWidth) {
        std::filesystem::create_directories(state_.path() + "/fs/Windows");
        std::ofstream(state_.path() + "/fs/Windows/Tandrel.ini")
            << "[i2c]\ninstance=4\nspeed=10000\noffsetwidth=2\ndatawidth=" << dataWidth << "\n";
    }

    // Starts tandrel with `words`, waits until its first step is on the bus, lets it run a
    // little longer and kills it.
    void KillInTheMiddle(const std::vector<std::string>& words) {
        const std::string program = ce_testing::BinDir() + "/tandrel";
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        const int spawned = posix_spawn(&child, program.c_str(), &files, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        ASSERT_EQ(spawned, 0);
        while (!SeenOnTheBus(child) && ::waitpid(child, nullptr, WNOHANG) == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random_)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }

    // Whether the process has put a step on the bus since the last look; counts the
    // transfers ended as abandoned.
    bool SeenOnTheBus(pid_t process) {
        bool seen = false;
        for (const sim::I2cTraceEvent& e : sim::FindI2cTrace(CeBoard())->CopySince(traceFrom_)) {
            seen = seen || static_cast<pid_t>(e.pid) == process;
            if (e.kind == sim::I2cTraceKind::Abandoned) ++abandoned_;
        }
        return seen;
    }

    // The first four bytes of the 24C32, as the EEPROM holds them.
    static std::string Page() {
        sim::Board& board = CeBoard();
        sim::Board::Lock lock(board);
        const std::span<std::uint8_t> contents = sim::FindI2cBus(board, "I2C4")->EepromContents(0);
        char text[16];
        std::snprintf(text, sizeof text, "%02X %02X %02X %02X", contents[0], contents[1], contents[2], contents[3]);
        return text;
    }

    std::uint64_t traceFrom_ = 0;
    int abandoned_ = 0;
    std::mt19937 random_{29};
};

// The value the test writes at register r of the 24C32 before the rounds.
BYTE Pattern(DWORD r) { return static_cast<BYTE>(r * 7 + 3); }

TEST_F(VybridKilledHolder, TheNextReadAfterAKilledReaderReadsTheRightRegister) {
    Settings(1);
    {
        ScopedI2c i2c(u"I2C4");
        ASSERT_EQ(I2cOpen(i2c.get()), TRUE);
        i2c.Set(u"BitRateHz", 400000);
        i2c.Set(u"SlaveAddr", 0x54);
        i2c.Set(u"RegisterAddrSize", 16);
        std::array<BYTE, 32> page{};
        for (DWORD r = 0; r < page.size(); ++r) page[r] = Pattern(r);
        ASSERT_EQ(I2cWrite(i2c.get(), page.data(), page.size()), 32);
    }
    std::vector<std::string> reads{"/a", "0x54"};
    for (int i = 0; i < 200; ++i) {
        reads.push_back("/r");
        reads.push_back(std::to_string(0x10 + i % 16));
    }
    char expected[16];
    std::snprintf(expected, sizeof expected, "0x%x\r\n", Pattern(5));
    for (int round = 0; round < kRounds; ++round) {
        KillInTheMiddle(reads);
        EXPECT_EQ(Run("tandrel /a 0x54 /r 5"), expected) << "round " << round;
        SeenOnTheBus(0);
    }
    EXPECT_GT(abandoned_, 0) << "no kill landed inside a transfer";
    // The reset of a controller whose transfer was abandoned sends no STOP of its own.
    const std::vector<std::string> transfers = Trace("I2C4");
    EXPECT_EQ(std::count(transfers.begin(), transfers.end(), "P"), 0);
}

TEST_F(VybridKilledHolder, AKilledWritersPartialPageIsNeverProgrammed) {
    Settings(4);
    // Whole pages alternate between two values: any other value is a page programmed in part.
    std::vector<std::string> writes{"/a", "0x54"};
    for (int i = 0; i < 100; ++i) { writes.insert(writes.end(), {"/w", "0", i % 2 ? "0x55667788" : "0x11223344"}); }
    Run("tandrel /a 0x54 /w 0 0x55667788");
    for (int round = 0; round < kRounds; ++round) {
        KillInTheMiddle(writes);
        Run("tandrel /a 0x54 /r 0");  // the next user of the bus
        const std::string page = Page();
        EXPECT_TRUE(page == "11 22 33 44" || page == "55 66 77 88") << "round " << round << ": " << page;
        SeenOnTheBus(0);
    }
    EXPECT_GT(abandoned_, 0) << "no kill landed inside a transfer";
}

}  // namespace
