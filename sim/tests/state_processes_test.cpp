// The module shared by processes that are stopped, killed in their first start, or run on
// another clock.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "layout_files.h"
#include "sim/board.h"
#include "command_run.h"
#include "state_dir_fixture.h"

namespace {

namespace fs = std::filesystem;

using ProcessRun = ce_testing::CommandRun;

// `command` with standard output and standard error, or what `redirect` leaves.
ProcessRun Shell(const std::string& command, const std::string& redirect = " 2>&1") {
    return ce_testing::RunCommand(command + redirect);
}

std::string Tandrel(const std::string& board, const std::string& words) {
    return "TANDREL_BOARD=" + board + " " + ce_testing::BinDir() + "/tandrel " + words;
}

// A child that does `hold` and then stops itself; resumed and ended by the destructor.
class StoppedChild {
public:
    explicit StoppedChild(const std::function<void()>& hold) {
        pid_ = fork();
        if (pid_ == 0) {
            hold();
            raise(SIGSTOP);
            _exit(0);
        }
        int status = 0;
        stopped_ = pid_ > 0 && waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status);
    }
    ~StoppedChild() { Resume(); }
    // Lets it go on to its end.
    void Resume() {
        if (pid_ <= 0) return;
        kill(pid_, SIGCONT);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    bool stopped() const { return stopped_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool stopped_ = false;
};

constexpr std::uint64_t kRamMarker = 0x80000040;

struct HeldLock {
    const char* name;
    // In the child: takes a lock of the module in `folder` and keeps it.
    void (*hold)(const std::string& folder);
    const char* command;  // tandrel or tandrel-board words, run while it is held
};

void HoldBoardLock(const std::string& folder) {
    std::string error;
    static std::unique_ptr<sim::Board> board;  // kept for the stop
    board = sim::Board::Open(folder, "imx7", error);
    static std::optional<sim::Board::Lock> lock;
    if (board) lock.emplace(*board);
}
void HoldStateLayoutLock(const std::string& folder) {
    std::string error;
    static std::optional<sim::LayoutLock> lock;
    lock.emplace(folder + "/hardware.state.lock", error);
}
void HoldEepromLayoutLock(const std::string& folder) {
    std::string error;
    static std::optional<sim::LayoutLock> lock;
    lock.emplace(folder + "/eeprom-I2C1-50.bin.lock", error);
}

class StoppedHolderTest : public ce_testing::FreshModuleTest, public ::testing::WithParamInterface<HeldLock> {};

TEST_P(StoppedHolderTest, TheOthersGiveUpNamingItAndTheModuleStaysAsItWas) {
    const HeldLock& held = GetParam();
    const std::string folder = state_.path();
    std::string error;
    auto board = sim::Board::Open(folder, "imx7", error);
    ASSERT_TRUE(board) << error;
    board->Write(kRamMarker, 0x77, 32);
    if (std::string(held.name) != "board") fs::remove(folder + "/eeprom-I2C1-50.bin");  // to be made again
    if (std::string(held.name) == "layout") { ASSERT_TRUE(sim::Board::PowerCycle(folder, error)) << error; }

    StoppedChild holder([&] { held.hold(folder); });
    ASSERT_TRUE(holder.stopped());
    const pid_t holderPid = holder.pid();
    const ProcessRun run = Shell("TANDREL_BOARD=imx7 " + ce_testing::BinDir() + "/" + held.command, " 2>&1 >/dev/null");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.output.find("process " + std::to_string(holderPid) + " holds the module"), std::string::npos)
        << run.output;
    // One line of the module's own; a program that goes on may add its line for what then failed.
    const std::string first = run.output.substr(0, run.output.find('\n') + 1);
    const std::string rest = run.output.substr(first.size());
    EXPECT_NE(first.find("holds the module"), std::string::npos) << run.output;
    EXPECT_TRUE(rest.empty() || (rest.find(" failed: ") != std::string::npos && rest.find('\n') == rest.size() - 1))
        << run.output;
    holder.Resume();
    if (std::string(held.name) == "board") { EXPECT_EQ(board->Read(kRamMarker, 32), 0x77u) << "no power cycle"; }
}

INSTANTIATE_TEST_SUITE_P(Locks, StoppedHolderTest,
                         ::testing::Values(HeldLock{"board", HoldBoardLock, "tandrel /a 0x50 /r 0"},
                                           HeldLock{"layout", HoldStateLayoutLock, "tandrel-board reset"},
                                           HeldLock{"eeprom", HoldEepromLayoutLock, "tandrel /a 0x50 /r 0"}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

class StateProcessesTest : public ce_testing::FreshModuleTest {};

// The process id of the one child of `parent`, or 0.
pid_t OnlyChildOf(pid_t parent) {
    std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    pid_t child = 0;
    children >> child;
    return child;
}

// A first start killed just after it has taken the room for an EEPROM image (the tracer holds
// it there): the next start reads the part as erased, never as zeros.
TEST_F(StateProcessesTest, AKillInTheFirstStartLeavesNoHalfMadeEeprom) {
    if (Shell("strace -V").exitCode != 0) GTEST_SKIP() << "no strace";
    const std::string folder = state_.path();
    const pid_t tracer = fork();
    if (tracer == 0) {
        const std::string tandrel = ce_testing::BinDir() + "/tandrel";
        execlp("strace", "strace", "-f", "-qq", "-o", "/dev/null", "-e", "inject=fallocate:delay_exit=20000000",
               tandrel.c_str(), "/a", "0x50", "/r", "0", nullptr);
        _exit(127);
    }
    // Until a file of the image's name and size is there: its room is taken (256 bytes).
    bool reserved = false;
    for (int look = 0; look < 2000 && !reserved; ++look) {
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(folder, ignored)) {
            reserved |= entry.path().filename().string().starts_with("eeprom-I2C1-50.bin") && entry.is_regular_file() &&
                entry.file_size() == 256;
        }
        if (!reserved) usleep(5000);
    }
    const pid_t tandrel = OnlyChildOf(tracer);
    if (tandrel > 0) kill(tandrel, SIGKILL);
    kill(tracer, SIGKILL);
    waitpid(tracer, nullptr, 0);
    ASSERT_TRUE(reserved) << "the first start never took the image's room";
    ASSERT_GT(tandrel, 0);
    EXPECT_EQ(Shell(Tandrel("imx7", "/a 0x50 /r 0")).output, "0xff\r\n");
}

// A state kept across a reboot, as a time namespace shows it: the stored times lie ahead of the
// clock. The module is laid out anew (EEPROM contents kept) instead of waiting for them.
TEST_F(StateProcessesTest, AStateOfAnotherClockIsLaidOutAnew) {
    double uptime = 0;
    std::ifstream("/proc/uptime") >> uptime;
    const int back = std::min(3000, static_cast<int>(uptime) - 30);
    if (back < 60) GTEST_SKIP() << "the machine has not been up long enough to set its clock back";
    if (Shell("unshare --time --monotonic -" + std::to_string(back) + " true").exitCode != 0)
        GTEST_SKIP() << "no time namespace here";
    for (const char* board : {"imx7", "vybrid", "tegra3"}) {
        SCOPED_TRACE(board);
        const std::string folder = state_.path() + "/" + board;
        const std::string inFolder = "TANDREL_STATE_DIR=" + folder + " ";
        ASSERT_EQ(Shell(inFolder + Tandrel(board, "/a 0x50 /w 0 0x5a")).exitCode, 1);
        const ProcessRun earlier = Shell(
            inFolder + "TANDREL_BOARD=" + board + " timeout 40 unshare --time --monotonic -" + std::to_string(back) +
            " --boottime -" + std::to_string(back) + " " + ce_testing::BinDir() + "/tandrel /a 0x50 /r 0");
        EXPECT_EQ(earlier.exitCode, 1);
        EXPECT_EQ(earlier.output, "0x5a\r\n");
    }
}

}  // namespace
