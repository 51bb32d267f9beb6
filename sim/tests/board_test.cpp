#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

#include "sim/board.h"
#include "sim/component.h"
#include "state_dir_fixture.h"
#include "state_file.h"

namespace {

// ---- A small register block, present only on boards of the profile "test-registers" ----

constexpr std::uint64_t kWordBlock = 0x50000000;  // DATA, STATUS (write 1 to clear), LAST_MASK
constexpr std::uint64_t kByteBlock = 0x50001000;  // four plain 8-bit registers
constexpr std::uint64_t kRamBase = 0x80000000;

struct TestBlockState {
    std::uint32_t data;
    std::uint32_t status;
    std::uint32_t lastMask;
    std::uint8_t bytes[4];
};

class TestWordBlock final : public sim::WordRegisterDevice {
public:
    TestWordBlock(const sim::HardwareState& state, sim::StateRef<TestBlockState> ref) : state_(state), ref_(ref) {}

protected:
    std::uint32_t ReadWord(std::uint64_t offset) override {
        auto& s = state_.At(ref_);
        return offset == 0 ? s.data : offset == 4 ? s.status : s.lastMask;
    }
    void WriteWord(std::uint64_t offset, std::uint32_t value, std::uint32_t mask) override {
        auto& s = state_.At(ref_);
        s.lastMask = mask;
        if (offset == 0) s.data = (s.data & ~mask) | value;
        if (offset == 4) s.status &= ~value;
    }

private:
    const sim::HardwareState& state_;
    sim::StateRef<TestBlockState> ref_;
};

class TestByteBlock final : public sim::ByteRegisterDevice {
public:
    TestByteBlock(const sim::HardwareState& state, sim::StateRef<TestBlockState> ref) : state_(state), ref_(ref) {}

protected:
    std::uint8_t ReadByte(std::uint64_t offset) override { return state_.At(ref_).bytes[offset]; }
    void WriteByte(std::uint64_t offset, std::uint8_t value) override { state_.At(ref_).bytes[offset] = value; }

private:
    const sim::HardwareState& state_;
    sim::StateRef<TestBlockState> ref_;
};

class TestBlock final : public sim::Component {
public:
    TestBlock(const sim::HardwareState& state, sim::StateRef<TestBlockState> ref)
        : state_(state), ref_(ref), words(state, ref), bytes(state, ref) {}
    void PowerOn() override { state_.At(ref_).status = 0xFF; }

private:
    const sim::HardwareState& state_;
    sim::StateRef<TestBlockState> ref_;

public:
    TestWordBlock words;
    TestByteBlock bytes;
};

void InstallTestBlock(sim::BoardAssembly& assembly) {
    if (assembly.profile().name != "test-registers") return;
    auto block = std::make_unique<TestBlock>(assembly.state(), assembly.Reserve<TestBlockState>("test block"));
    assembly.Attach("test words", kWordBlock, 12, block->words);
    assembly.Attach("test bytes", kByteBlock, 4, block->bytes);
    assembly.Add("TEST", std::move(block));
}
SIM_COMPONENT_INSTALLER(sim::kInstallOrderLate, InstallTestBlock);

class BoardTest : public ce_testing::FreshModuleTest {
protected:
    std::string dir() const { return state_.path(); }
    std::string TestProfile() {
        const std::string path = dir() + "/test-registers.toml";
        std::ofstream(path) << "main_id = 0x410FC075\n[ram]\nbase = 0x80000000\nsize = 0x100000\n";
        return path;
    }
    std::unique_ptr<sim::Board> Open(const std::string& selection) {
        std::string error;
        auto board = sim::Board::Open(dir(), selection, error);
        EXPECT_TRUE(board) << error;
        return board;
    }
};

TEST_F(BoardTest, RegistersAnswerEightSixteenAndThirtyTwoBitAccesses) {
    auto board = Open(TestProfile());
    ASSERT_TRUE(board);
    board->Write(kWordBlock, 0x11223344, 32);
    EXPECT_EQ(board->Read(kWordBlock + 8, 32), 0xFFFFFFFFu);
    const std::uint32_t bytes[] = {0x44, 0x33, 0x22, 0x11};  // little-endian lanes
    for (unsigned lane = 0; lane < 4; ++lane) EXPECT_EQ(board->Read(kWordBlock + lane, 8), bytes[lane]);
    EXPECT_EQ(board->Read(kWordBlock + 2, 16), 0x1122u);

    // A narrow write reaches the register with the lanes it changes.
    board->Write(kWordBlock + 1, 0xAB, 8);
    EXPECT_EQ(board->Read(kWordBlock, 32), 0x1122AB44u);
    EXPECT_EQ(board->Read(kWordBlock + 8, 32), 0x0000FF00u);
    board->Write(kWordBlock + 2, 0xBEEF, 16);
    EXPECT_EQ(board->Read(kWordBlock, 32), 0xBEEFAB44u);
    EXPECT_EQ(board->Read(kWordBlock + 8, 32), 0xFFFF0000u);

    // Side effects: the status register clears the bits written as 1, from its power-up 0xFF.
    board->Write(kWordBlock + 4, 0x0F, 32);
    EXPECT_EQ(board->Read(kWordBlock + 4, 32), 0xF0u);
    board->Write(kWordBlock + 4, 0x10, 8);
    EXPECT_EQ(board->Read(kWordBlock + 4, 32), 0xE0u);

    // An 8-bit block takes wide accesses byte by byte.
    board->Write(kByteBlock, 0x04030201, 32);
    EXPECT_EQ(board->Read(kByteBlock + 3, 8), 0x04u);
    EXPECT_EQ(board->Read(kByteBlock + 1, 16), 0x0302u);
}

TEST_F(BoardTest, AccessesNoDeviceAnswersReadZeroAndAreReported) {
    auto board = Open(TestProfile());
    ASSERT_TRUE(board);
    std::vector<std::tuple<std::uint64_t, unsigned, bool>> reported;
    board->SetUnmappedAccessSink(
        [&](std::uint64_t address, unsigned width, bool write) { reported.emplace_back(address, width, write); });
    board->Write(kWordBlock, 0x5A5A5A5A, 32);

    EXPECT_EQ(board->Read(0x12345678, 32), 0u);
    board->Write(0x60000000, 0xFFFFFFFF, 16);
    EXPECT_EQ(board->Read(kWordBlock, 24), 0u);      // no such width, even where a device is
    EXPECT_EQ(board->Read(kByteBlock + 2, 32), 0u);  // runs past the end of the block
    board->Write(0xFFFFFFFFFFFFFFFFull, 1, 32);      // wraps around the address space
    const std::vector<std::tuple<std::uint64_t, unsigned, bool>> expected{{0x12345678, 32, false},
                                                                          {0x60000000, 16, true},
                                                                          {kWordBlock, 24, false},
                                                                          {kByteBlock + 2, 32, false},
                                                                          {0xFFFFFFFFFFFFFFFFull, 32, true}};
    EXPECT_EQ(reported, expected);
    EXPECT_EQ(board->Read(kWordBlock, 32), 0x5A5A5A5Au);  // a refused access changes nothing

    EXPECT_TRUE(board->Covers(kWordBlock, 12));
    EXPECT_FALSE(board->Covers(kWordBlock, 13));
    EXPECT_TRUE(board->Covers(kRamBase + 0x1000, 0xFF000));
    EXPECT_FALSE(board->Covers(kRamBase, 0x100001));
}

TEST_F(BoardTest, RamIsAllocatedContiguousAlignedAndGivenBack) {
    auto board = Open(TestProfile());  // 1 MiB of RAM at 0x80000000
    ASSERT_TRUE(board);
    const std::uint64_t first = board->AllocRam(100, 0);
    EXPECT_EQ(first, kRamBase);
    const std::uint64_t second = board->AllocRam(0x2000, 4);
    EXPECT_EQ(second, kRamBase + 0x1000);  // the first took one whole page
    const std::uint64_t aligned = board->AllocRam(0x1000, 0x10000);
    EXPECT_EQ(aligned, kRamBase + 0x10000);
    EXPECT_EQ(board->AllocRam(0x100000, 0), 0u);  // more than is left
    EXPECT_EQ(board->AllocRam(0x1000, 3), 0u);    // no power of two
    // Below 0x80010000 there is no aligned room; behind the aligned page the next 64 KiB boundary.
    EXPECT_EQ(board->AllocRam(0xE0000, 0x10000), kRamBase + 0x20000);

    board->Write(second + 0x1FFC, 0xCAFEF00D, 32);
    EXPECT_EQ(board->Read(second + 0x1FFC, 32), 0xCAFEF00Du);
    EXPECT_TRUE(board->FreeRam(second));
    EXPECT_FALSE(board->FreeRam(second));
    EXPECT_FALSE(board->FreeRam(second + 0x1000));  // not the start of an allocation
    EXPECT_EQ(board->AllocRam(0x2000, 0), second);  // the gap is used again

    std::string file;
    std::uint64_t offset = 0;
    EXPECT_TRUE(board->RamBacking(second, 0x2000, file, offset));
    EXPECT_EQ(file, dir() + "/hardware.state");
    EXPECT_EQ(offset % 4096, 0u);
    EXPECT_FALSE(board->RamBacking(kRamBase + 0xFF000, 0x2000, file, offset));
}

TEST_F(BoardTest, Imx6ConfigurationBlockIsMemoryAt0x10001000) {
    auto zentaro = Open("imx6");
    ASSERT_TRUE(zentaro);
    EXPECT_EQ(zentaro->Read(sim::kConfigBlockPhysical, 32), 27u);
    EXPECT_EQ(zentaro->Read(sim::kConfigBlockPhysical + 4, 16), 0u);
    EXPECT_TRUE(zentaro->Covers(sim::kConfigBlockPhysical, 16));
    zentaro.reset();
    auto ombrel = Open("imx6-ombrel");  // another profile: laid out anew
    ASSERT_TRUE(ombrel);
    EXPECT_EQ(ombrel->Read(sim::kConfigBlockPhysical + 4, 16), 1u);
    EXPECT_EQ(ombrel->Read(sim::kConfigBlockPhysical + 6, 16), 0u);
    auto imx7 = Open("imx7");
    ASSERT_TRUE(imx7);
    EXPECT_FALSE(imx7->Covers(sim::kConfigBlockPhysical, 16));
}

// Runs `child` in a forked process and returns its exit status (or -1 when it had to be killed
// because it did not finish: a wedged lock).
int RunInChild(const std::function<int()>& child) {
    const pid_t pid = fork();
    if (pid == 0) _exit(child());
    for (int waited = 0; waited < 1000; ++waited) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

TEST_F(BoardTest, TwoProcessesOnOneStateFolderSeeOneBoard) {
    auto board = Open("imx7");
    ASSERT_TRUE(board);
    board->Write(kRamBase + 0x40, 0x600DF00D, 32);
    const std::string folder = dir();
    const int status = RunInChild([&] {
        std::string error;
        auto other = sim::Board::Open(folder, "imx7", error);
        if (!other || other->Read(kRamBase + 0x40, 32) != 0x600DF00D) return 1;
        other->Write(kRamBase + 0x44, 0x12345678, 32);
        return other->AllocRam(0x1000, 0) == kRamBase ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(board->Read(kRamBase + 0x44, 32), 0x12345678u);
    EXPECT_EQ(board->AllocRam(0x1000, 0), kRamBase + 0x1000);  // the other's allocation is seen
}

TEST_F(BoardTest, TheBoardLockExcludesOtherProcessesAndThreads) {
    auto board = Open("imx7");
    ASSERT_TRUE(board);
    constexpr std::uint64_t kCounter = kRamBase + 0x80;
    constexpr int kRounds = 20000;
    // Read-modify-write under the lock: any overlap would lose increments.
    const auto count = [](sim::Board& on) {
        for (int i = 0; i < kRounds; ++i) {
            sim::Board::Lock lock(on);
            on.Write(kCounter, on.Read(kCounter, 32) + 1, 32);
        }
    };
    const std::string folder = dir();
    const pid_t other = fork();
    if (other == 0) {
        std::string error;
        auto theirs = sim::Board::Open(folder, "imx7", error);
        if (!theirs) _exit(1);
        count(*theirs);
        _exit(0);
    }
    std::thread second([&] { count(*board); });
    count(*board);
    second.join();
    int status = 0;
    waitpid(other, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(board->Read(kCounter, 32), 3u * kRounds);
}

TEST_F(BoardTest, PowerCycleClearsTheStateForEveryProcess) {
    auto board = Open(TestProfile());
    ASSERT_TRUE(board);
    board->Write(kWordBlock, 0x11111111, 32);
    board->Write(kWordBlock + 4, 0xFF, 32);
    board->PlatformRegion()[10] = std::byte{7};
    ASSERT_NE(board->AllocRam(0x1000, 0), 0u);

    std::string error;
    ASSERT_TRUE(sim::Board::PowerCycle(dir(), error)) << error;
    // The open board follows onto the new state: registers at their power-up values.
    EXPECT_EQ(board->Read(kWordBlock, 32), 0u);
    EXPECT_EQ(board->Read(kWordBlock + 4, 32), 0xFFu);
    EXPECT_EQ(board->PlatformRegion()[10], std::byte{0});
    EXPECT_EQ(board->AllocRam(0x1000, 0), kRamBase);
    EXPECT_TRUE(std::filesystem::exists(dir() + "/hardware.state"));
    // A power cycle of a board that never ran is no error.
    ce_testing::TempStateDir empty;
    EXPECT_TRUE(sim::Board::PowerCycle(empty.path(), error)) << error;
}

TEST_F(BoardTest, AStateFileOfAnotherProfileIsLaidOutAnew) {
    auto imx7 = Open("imx7");
    ASSERT_TRUE(imx7);
    imx7->Write(kRamBase, 0xAAAA5555, 32);
    imx7.reset();
    auto imx6 = Open("imx6");
    ASSERT_TRUE(imx6);
    EXPECT_EQ(imx6->Read(kRamBase, 32), 0u);
    imx6->Write(kRamBase, 0x1234, 32);
    imx6.reset();
    EXPECT_EQ(Open("imx6")->Read(kRamBase, 32), 0x1234u);  // the same profile keeps it
    // A file cut short is not trusted either.
    std::filesystem::resize_file(dir() + "/hardware.state", 4096);
    EXPECT_EQ(Open("imx6")->Read(kRamBase, 32), 0u);
}

TEST_F(BoardTest, AProcessKilledHoldingTheLockDoesNotWedgeTheNext) {
    auto board = Open("imx7");
    ASSERT_TRUE(board);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const std::string folder = dir();
    const pid_t holder = fork();
    if (holder == 0) {
        std::string error;
        auto mine = sim::Board::Open(folder, "imx7", error);
        if (!mine) _exit(1);
        sim::Board::Lock lock(*mine);
        mine->Write(kRamBase + 8, 0xDEAD, 32);  // inside the lock, as a model would
        (void)!write(ready[1], "x", 1);
        pause();
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    close(ready[0]);
    close(ready[1]);

    // Another process, and this one, go on with the state as the dead one left it.
    EXPECT_EQ(RunInChild([&] {
                  std::string error;
                  auto next = sim::Board::Open(folder, "imx7", error);
                  return next && next->Read(kRamBase + 8, 32) == 0xDEAD ? 0 : 1;
              }),
              0);
    EXPECT_EQ(board->Read(kRamBase + 8, 32), 0xDEADu);
}

// The board lock as a process leaves it that died where the kernel's robust list did not cover
// it, or as a damaged file has it: held by a thread that no longer exists.
void LeaveLockWithVanishedHolder(const std::string& statePath) {
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    const int fd = open(statePath.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    void* mapped = mmap(nullptr, sizeof(sim::StateHeader), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    ASSERT_NE(mapped, MAP_FAILED);
    pthread_mutex_t& lock = static_cast<sim::StateHeader*>(mapped)->lock;
    lock.__data.__lock = gone;
    lock.__data.__owner = gone;
    lock.__data.__count = 1;
    munmap(mapped, sizeof(sim::StateHeader));
}

TEST_F(BoardTest, ALockHeldByAThreadThatNoLongerExistsIsTakenOver) {
    auto board = Open("imx7");
    ASSERT_TRUE(board);
    board->Write(kRamBase + 12, 0xBEEF, 32);
    const std::string folder = dir();
    LeaveLockWithVanishedHolder(folder + "/hardware.state");
    EXPECT_EQ(RunInChild([&] {
                  std::string error;
                  auto next = sim::Board::Open(folder, "imx7", error);
                  return next && next->Read(kRamBase + 12, 32) == 0xBEEF ? 0 : 1;
              }),
              0);
    EXPECT_EQ(board->Read(kRamBase + 12, 32), 0xBEEFu);

    // A power cycle (tandrel-board reset) does not wait for the lock of the state it removes.
    LeaveLockWithVanishedHolder(folder + "/hardware.state");
    EXPECT_EQ(RunInChild([&] {
                  std::string error;
                  return sim::Board::PowerCycle(folder, error) ? 0 : 1;
              }),
              0);
    EXPECT_EQ(board->Read(kRamBase + 12, 32), 0u);  // this process follows onto the new state
}

TEST_F(BoardTest, ProfileErrorsStopTheOpen) {
    const std::string path = dir() + "/broken.toml";
    std::ofstream(path) << "main_id = 0x410FC075\nfrequency = 3\n";
    std::string error;
    EXPECT_FALSE(sim::Board::Open(dir(), path, error));
    EXPECT_EQ(error, path + ":2: frequency: unknown key");
    EXPECT_FALSE(std::filesystem::exists(dir() + "/hardware.state"));  // nothing half-made
}

// Register ranges that overlap are refused, the later one named first, wherever they lie in
// the profile's order; ranges side by side are not.
TEST_F(BoardTest, OverlappingRegisterRangesAreRefused) {
    const auto devices = [](std::initializer_list<const char*> bases) {
        std::string text = "main_id = 0x410FC075\n";
        for (const char* base : bases)
            text += std::string("[[interrupt_test_devices]]\nbase = ") + base + "\nirq = 100\n";
        return text;
    };
    struct Case {
        std::string text;
        std::string error;  // after the profile's path
    };
    const Case cases[] = {
        {devices({"0x90003000", "0x90001000", "0x90002000", "0x90001000"}),
         ": interrupt test device 4 at 0x90001000 overlaps interrupt test device 2 at 0x90001000"},
        {devices({"0x90001000", "0x90000000"}), ""},
    };
    for (const Case& c : cases) {
        const std::string path = dir() + "/devices.toml";
        std::ofstream(path) << c.text;
        std::string error;
        const bool opened = sim::Board::Open(dir(), path, error) != nullptr;
        EXPECT_EQ(opened, c.error.empty()) << error;
        EXPECT_EQ(error, c.error.empty() ? "" : path + c.error);
    }
}

}  // namespace
