// The module's own files as a user's machine leaves them: a full disk, files of processes that
// were killed, a state file with garbage in it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim/board.h"
#include "sim/i2c_bus.h"
#include "small_tmpfs.h"
#include "state_dir_fixture.h"
#include "state_file.h"

namespace {

namespace fs = std::filesystem;

using ce_testing::InChildOnSmallTmpfs;
using ce_testing::kNoMountNamespace;

// Opens the board of `folder` and shows the error: 0 when the open failed.
int OpenShowingTheError(const std::string& folder, const std::string& profile, int out) {
    std::string error;
    auto board = sim::Board::Open(folder, profile, error);
    (void)!write(out, error.data(), error.size());
    return board ? 1 : 0;
}

class StateResilienceTest : public ce_testing::FreshModuleTest {
protected:
    std::string dir() const { return state_.path(); }
};

TEST_F(StateResilienceTest, AFullDiskIsAMessageNamingTheFileNotACrash) {
    // A profile beside the folder (not on the small file system) with EEPROMs of 32 and 64 KiB:
    // the first leaves too little room for the second.
    const std::string bigEeprom = dir() + "/big-eeproms.toml";
    std::ofstream profile(bigEeprom);
    profile << "main_id = 0x410FC075\n[[i2c]]\nname = \"I2C1\"\nindex = 0\n";
    for (const char* part : {"address = 0x50\nsize = 32768", "address = 0x51\nsize = 65536"})
        profile << "[[i2c.devices]]\nkind = \"eeprom\"\n" << part << "\naddress_bytes = 2\n";
    profile.close();
    struct Case {
        std::string profile;
        std::string file;  // in the state folder, named in the message
    };
    const Case cases[] = {{"imx7", "hardware.state"}, {bigEeprom, "eeprom-I2C1-51.bin"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        const std::string folder = dir() + "/small";
        fs::create_directories(folder);
        std::string text;
        const int code = InChildOnSmallTmpfs(
            folder, 0, [&](int out) { return OpenShowingTheError(folder, c.profile, out); }, text);
        if (code == kNoMountNamespace) GTEST_SKIP() << "no mount namespace with a tmpfs allowed here";
        EXPECT_EQ(code, 0) << "128 + signal, or 1 when the board opened";
        EXPECT_NE(text.find(folder + "/" + c.file + ": cannot reserve"), std::string::npos) << text;
        EXPECT_NE(text.find(std::strerror(ENOSPC)), std::string::npos) << text;
        EXPECT_EQ(text.find('\n'), std::string::npos) << "one line";
    }
}

TEST_F(StateResilienceTest, AFreshStateFolderOnAReadOnlyMountSaysSo) {
    const std::string mountPoint = dir() + "/read-only";
    fs::create_directories(mountPoint);
    const std::string folder = mountPoint + "/fresh";
    std::string text;
    const int code = InChildOnSmallTmpfs(
        mountPoint, MS_RDONLY, [&](int out) { return OpenShowingTheError(folder, "imx7", out); }, text);
    if (code == kNoMountNamespace) GTEST_SKIP() << "no mount namespace with a tmpfs allowed here";
    EXPECT_EQ(code, 0);
    EXPECT_NE(text.find(folder + ": cannot create the state folder: " + std::strerror(EROFS)), std::string::npos)
        << text;
}

// A transfer of a process that is gone, pointing at a slave the bus does not have.
void DamageBus(sim::Board& board, sim::I2cBus& bus, pid_t gone) {
    sim::Board::Lock lock(board);
    auto& state = const_cast<sim::I2cBusState&>(bus.StateLocked());
    state.phase = sim::I2cPhase::Writing;
    state.selected = 100;
    state.ownerPid = static_cast<std::uint32_t>(gone);
}

pid_t GonePid() {
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    return gone;
}

bool EepromWriteAcked(sim::I2cBus& bus) {
    const bool acked = bus.Start().status == sim::I2cStatus::Ack &&
        bus.Address(0x50 << 1).status == sim::I2cStatus::Ack && bus.WriteByte(0x00).status == sim::I2cStatus::Ack;
    bus.Stop();
    return acked;
}

TEST_F(StateResilienceTest, ADamagedStateIsLaidOutAnewAndDeviceContentsStay) {
    constexpr std::uint64_t kRamMarker = 0x80000040;
    std::string error;
    {
        auto board = sim::Board::Open(dir(), "imx7", error);
        ASSERT_TRUE(board) << error;
        EXPECT_EQ(board->stateReport(), "");
        board->Write(kRamMarker, 0x600D, 32);
        sim::FindI2cBus(*board, "I2C1")->EepromContents(0)[5] = 0x42;
        DamageBus(*board, *sim::FindI2cBus(*board, "I2C1"), GonePid());
    }
    // The next process finds it damaged, says so, and starts from power-up.
    auto board = sim::Board::Open(dir(), "imx7", error);
    ASSERT_TRUE(board) << error;
    EXPECT_EQ(board->stateReport(), dir() + "/hardware.state: the hardware state of I2C1 was damaged; laid out anew");
    EXPECT_EQ(board->Read(kRamMarker, 32), 0u);
    sim::I2cBus& bus = *sim::FindI2cBus(*board, "I2C1");
    EXPECT_EQ(bus.EepromContents(0)[5], 0x42);
    EXPECT_TRUE(EepromWriteAcked(bus));

    // Damage while the board is open: the bus comes back as at power-up at its next step.
    DamageBus(*board, bus, GonePid());
    EXPECT_TRUE(EepromWriteAcked(bus));
}

// A bus time moved ahead of the clock (damage, or a clock that is not the one it was taken on)
// is not waited for: the bus comes back as at power-up at its next step.
TEST_F(StateResilienceTest, ABusTimeAheadOfTheClockIsNotWaitedFor) {
    constexpr std::uint64_t kAheadNs = 20'000'000'000ull;
    std::string error;
    auto board = sim::Board::Open(dir(), "imx7", error);
    ASSERT_TRUE(board) << error;
    sim::I2cBus& bus = *sim::FindI2cBus(*board, "I2C1");
    for (bool cursor : {true, false}) {
        SCOPED_TRACE(cursor ? "cursor" : "free at");
        const std::uint64_t now = sim::Board::NowNs();
        {
            sim::Board::Lock lock(*board);
            auto& state = const_cast<sim::I2cBusState&>(bus.StateLocked());
            (cursor ? state.cursorNs : state.freeAtNs) = now + kAheadNs;
        }
        const sim::I2cStep start = bus.Start();
        EXPECT_EQ(start.status, sim::I2cStatus::Ack);
        EXPECT_LT(start.doneNs, now + kAheadNs / 2);
        bus.Stop();
    }
}

// The board lock's word names a live process that does not hold it (pid 1 here; a reused pid
// in life): it is taken over, with a debug line, and the state stays.
TEST_F(StateResilienceTest, ALockNamingALiveProcessThatDoesNotHoldItIsTakenOver) {
    constexpr std::uint64_t kRamMarker = 0x80000040;
    std::string error;
    auto board = sim::Board::Open(dir(), "imx7", error);
    ASSERT_TRUE(board) << error;
    std::vector<std::string> notices;
    board->SetNoticeSink([&](const std::string& text) { notices.push_back(text); });
    board->Write(kRamMarker, 0x77, 32);
    {
        std::fstream state(dir() + "/hardware.state", std::ios::in | std::ios::out | std::ios::binary);
        state.seekp(
            static_cast<std::streamoff>(offsetof(sim::StateHeader, lock) + offsetof(pthread_mutex_t, __data.__lock)));
        const int initsPid = 1;
        state.write(reinterpret_cast<const char*>(&initsPid), sizeof initsPid);
    }
    EXPECT_EQ(board->Read(kRamMarker, 32), 0x77u);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("the board lock named thread 1, which does not hold it"), std::string::npos)
        << notices[0];
}

// A state file that is a symbolic link (to someone else's file) is not followed: the open fails
// naming it, and the file it points to stays as it was.
TEST_F(StateResilienceTest, StateFilesAreNotOpenedThroughSymbolicLinks) {
    const std::string victim = dir() + "/victims-notes.txt";
    for (const char* name :
         {"hardware.state", "hardware.state.lock", "eeprom-I2C1-50.bin", "eeprom-I2C1-50.bin.lock"}) {
        SCOPED_TRACE(name);
        const std::string folder = dir() + "/" + name + "-linked";
        fs::create_directories(folder);
        std::ofstream(victim) << "notes";
        fs::create_symlink(victim, folder + "/" + name);
        std::string error;
        EXPECT_FALSE(sim::Board::Open(folder, "imx7", error));
        EXPECT_NE(error.find(folder + "/" + name + ": "), std::string::npos) << error;
        EXPECT_NE(error.find(std::strerror(ELOOP)), std::string::npos) << error;
        EXPECT_EQ(fs::file_size(victim), 5u);
    }
}

TEST_F(StateResilienceTest, OnlyTheLayoutsOwnTemporariesAreRemoved) {
    const std::string stale = dir() + "/hardware.state.tandrel-new-Ab3xYz";
    // Files of the user's beside them, some of the old pattern (the state's name and six more).
    const std::string userFiles[] = {dir() + "/hardware.state.backup", dir() + "/hardware.state.notes",
                                     dir() + "/hardware.state.tandrel-new-Ab3xY"};
    const std::string userFolders[] = {dir() + "/hardware.state.folder", dir() + "/hardware.state.tandrel-new-Fold3r"};
    const auto leave = [&] {
        std::ofstream(stale) << "half made";
        for (const std::string& file : userFiles) std::ofstream(file) << "kept";
        for (const std::string& folder : userFolders) fs::create_directories(folder);
    };
    leave();
    std::string error;
    ASSERT_TRUE(sim::Board::Open(dir(), "imx7", error)) << error;  // lays the state out
    EXPECT_FALSE(fs::exists(stale));
    leave();
    ASSERT_TRUE(sim::Board::PowerCycle(dir(), error)) << error;  // what `reset` does
    EXPECT_FALSE(fs::exists(stale));
    for (const std::string& file : userFiles) EXPECT_TRUE(fs::exists(file)) << file;
    for (const std::string& folder : userFolders) EXPECT_TRUE(fs::is_directory(folder)) << folder;
    EXPECT_TRUE(fs::exists(dir() + "/hardware.state.lock"));
}

}  // namespace
