// The register-level Tegra controllers: packets on the wire, FIFO refills on the controller's
// interrupt, transfer errors and the recovery after them, the bus clear of a controller's first
// user, and the controller lock between processes.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <random>
#include <string_view>
#include <thread>
#include <vector>

#include "board_fixture.h"
#include "ce/board_support.h"
#include "ce/errors.h"
#include "ce/sync.h"
#include "i2c_failure.h"
#include "i2c_teg.h"
#include "interrupts.h"
#include "kernel_map.h"
#include "probe_cases.h"

namespace {

constexpr std::string_view kBoard = TANDREL_TEST_BOARD;
constexpr bool kTegra2 = kBoard == "tegra2";
// The controller with the camera sensor's register file (0x2A) on I2C3.
constexpr const WCHAR* kRegisterFileInstance = kTegra2 ? u"I2C2" : u"I2C4";

void AfterWriteCycle() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }

// Holds the controller lock "I2C" in a child process until killed.
pid_t StartLockHolder() {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        HANDLE mutex = CreateMutexW(nullptr, FALSE, u"I2C");
        const char status = mutex && WaitForSingleObject(mutex, 1000) == WAIT_OBJECT_0 ? 'H' : 'E';
        if (::write(fds[1], &status, 1) != 1) ::_exit(2);
        for (;;) ::pause();
    }
    ::close(fds[1]);
    char status = 0;
    const bool held = ::read(fds[0], &status, 1) == 1 && status == 'H';
    ::close(fds[0]);
    return held ? pid : -1;
}

// Starts the long reader (long_reader_main.cpp) on I2C1: reads of `length` bytes from `slave`
// at `bitRateHz`, over and over. Returns once its bus is open; -1 when it could not open it.
pid_t StartLongReader(DWORD slave, DWORD bitRateHz, DWORD length) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const std::string program = ce_testing::BinDir() + "/i2c-tegra-long-reader";
    const std::string slaveText = std::to_string(slave), rateText = std::to_string(bitRateHz),
                      lengthText = std::to_string(length);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execl(program.c_str(), program.c_str(), "I2C1", slaveText.c_str(), rateText.c_str(), lengthText.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    char line[8] = {};
    const bool open = pid > 0 && ::read(fds[0], line, 5) == 5 && std::string_view(line, 4) == "open";
    ::close(fds[0]);
    if (!open && pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return open ? pid : -1;
}

// The program on another board than the tests' own: its standard output and exit code.
std::string RunOn(const std::string& board, const std::string& stateDir, const std::string& programAndWords,
                  int* exitCode = nullptr) {
    const std::string command = "TANDREL_BOARD=" + board + " TANDREL_STATE_DIR=" + stateDir + " " +
        ce_testing::BinDir() + "/" + programAndWords + " 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[256];
    std::size_t n;
    while (pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = pipe ? ::pclose(pipe) : -1;
    if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
    return output;
}

}  // namespace

class TegraController : public BoardTest {
protected:
    void Open(const WCHAR* instance = u"I2C1") {
        i2c_.emplace(instance);
        ASSERT_NE(i2c_->get(), nullptr);
        ASSERT_EQ(I2cOpen(i2c_->get()), TRUE);
    }
    void TearDown() override {
        if (i2c_ && i2c_->get()) I2cClose(i2c_->get());
        i2c_.reset();
    }
    void Target(DWORD slave, DWORD registerAddr, DWORD registerBits = 8, DWORD littleEndian = 0) {
        i2c_->Set(u"SlaveAddr", slave);
        i2c_->Set(u"RegisterAddrSize", registerBits);
        i2c_->Set(u"RegisterAddrLE", littleEndian);
        i2c_->Set(u"RegisterAddr", registerAddr);
    }
    LONG Write(std::initializer_list<BYTE> bytes) {
        return I2cWrite(i2c_->get(), bytes.begin(), static_cast<DWORD>(bytes.size()));
    }
    std::optional<ScopedI2c> i2c_;
};

// The words a packet starts with, and the register address as the first payload word.
TEST(TegraPackets, HeaderWordsAndRegisterAddressWord) {
    i2c_teg::Handle handle{};
    I2cBusParams& bus = handle.common.bus;
    handle.defaultControllerIndex = 2;
    bus.slaveAddr = 0x50;
    bus.slaveAddrSize = 7;
    using i2c_teg::PacketKind;
    struct HeaderCase {
        PacketKind kind;
        DWORD bytes;
        std::array<DWORD, 3> words;
    };
    const HeaderCase headers[] = {
        {PacketKind::Write, 3, {0x12010, 2, 0xA0 | 0x20000}},
        {PacketKind::RegisterAddress, 2, {0x12010, 1, 0xA0 | 0x10000}},
        {PacketKind::Read, 64, {0x12011, 63, 0xA0 | 0xA0000}},
    };
    for (const HeaderCase& c : headers) {
        const i2c_teg::PacketHeader header = i2c_teg::MakePacketHeader(handle, c.kind, c.bytes);
        EXPECT_EQ(std::to_array(header.words), c.words) << c.bytes;
    }
    bus.slaveAddrSize = 10;
    bus.slaveAddr = 0x5A5;  // bits above the ten are dropped
    EXPECT_EQ(i2c_teg::MakePacketHeader(handle, PacketKind::Write, 1).words[2], 0x1A5u | 0x40000 | 0x20000);

    struct RegisterCase {
        DWORD bits, littleEndian, address, word;
    };
    const RegisterCase registers[] = {
        {16, 0, 0x1234, 0x3412},  // 0x12 goes out first
        {16, 1, 0x1234, 0x1234},  // 0x34 first
        {8, 0, 0xAB12, 0xAB12},   // one byte: the bytes above stay
        {24, 0, 0x99123456, 0x99563412}, {32, 0, 0x12345678, 0x78563412}, {0, 0, 0x1234, 0x1234},
    };
    for (const RegisterCase& c : registers) {
        bus.registerAddrSize = c.bits;
        bus.registerAddrLE = c.littleEndian;
        bus.registerAddr = c.address;
        EXPECT_EQ(i2c_teg::RegisterAddressWord(bus), c.word) << c.bits << " " << std::hex << c.address;
    }
}

TEST_F(TegraController, ReadsAndWritesWithEitherRegisterWidthAndOrderOnTheWire) {
    Open();
    BYTE value[2] = {};
    Target(0x4C, 0x00);
    ASSERT_EQ(I2cRead(i2c_->get(), value, 2), 2);
    EXPECT_EQ(LastTransaction("I2C1"), "S 4CW A 00 A Sr 4CR A 19 A 00 N P");
    EXPECT_EQ(value[0], 0x19);  // 25.0 degC
    EXPECT_EQ(GetLastError(), 0u);

    // The EEPROM takes the first register byte as its address and the second as data.
    struct Case {
        DWORD littleEndian;
        const char* write;
        const char* read;
    };
    const Case cases[] = {
        // The second register byte moves the EEPROM's address on by one, to where 0xAB went.
        {0, "S 50W A 12 A 34 A AB A P", "S 50W A 12 A 34 A Sr 50R A AB N P"},
        {1, "S 50W A 34 A 12 A AB A P", "S 50W A 34 A 12 A Sr 50R A AB N P"},
    };
    for (const Case& c : cases) {
        Target(0x50, 0x1234, 16, c.littleEndian);
        ASSERT_EQ(Write({0xAB}), 1);
        EXPECT_EQ(LastTransaction("I2C1"), c.write);
        AfterWriteCycle();
        ASSERT_EQ(I2cRead(i2c_->get(), value, 1), 1);
        EXPECT_EQ(LastTransaction("I2C1"), c.read);
        AfterWriteCycle();
    }
}

TEST_F(TegraController, TransfersLongerThanTheFifosRefillOnInterrupts) {
    Open();
    // 64 bytes into the EEPROM a page of eight at a time, back in one read of 16 FIFO words.
    std::vector<BYTE> pattern(64);
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<BYTE>(0xC0 ^ (i * 7));
    for (DWORD page = 0; page < 8; ++page) {
        Target(0x50, 0x40 + page * 8);
        ASSERT_EQ(I2cWrite(i2c_->get(), pattern.data() + page * 8, 8), 8)
            << page << " " << GetLastError() << " " << LastTransaction("I2C1");
        AfterWriteCycle();
    }
    std::vector<BYTE> back(64);
    Target(0x50, 0x40);
    ASSERT_EQ(I2cRead(i2c_->get(), back.data(), 64), 64);
    EXPECT_EQ(back, pattern);
    I2cClose(i2c_->get());

    // 48 bytes after the register byte in one write: thirteen words through an eight-word FIFO.
    Open(kRegisterFileInstance);
    std::vector<BYTE> block(48);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<BYTE>(i + 1);
    Target(0x2A, 0x10);
    ASSERT_EQ(I2cWrite(i2c_->get(), block.data(), 48), 48);
    std::vector<BYTE> read(48);
    ASSERT_EQ(I2cRead(i2c_->get(), read.data(), 48), 48);
    EXPECT_EQ(read, block);
}

TEST_F(TegraController, FailedTransfersGiveTheirErrorAndTheNextOneWorks) {
    Open();
    struct Case {
        const char* fault;  // set with tandrel-board before the transfer, or null
        DWORD slave;
        const char* wire;
        I2cFailureCause cause;
        DWORD byteIndex;
    };
    const Case cases[] = {
        {nullptr, 0x33, "S 33W N P", I2cFailureCause::AddressNack, 0},               // nobody there
        {"nack 0x50 2", 0x50, "S 50W A 10 A 01 N P", I2cFailureCause::DataNack, 0},  // stops acknowledging
        {"nack 0x50 1", 0x50, "S 50W A 10 N P", I2cFailureCause::RegisterNack, 0},   // refuses the register
        {"arbitration 1", 0x50, nullptr, I2cFailureCause::ArbitrationLost, 0},       // another master wins
        {"hold-sda forever", 0x50, nullptr, I2cFailureCause::BusHeld, 0},            // a slave holds SDA
    };
    BYTE value = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault ? c.fault : "no fault");
        if (c.fault) Run(std::string("tandrel-board fault I2C1 ") + c.fault);
        Target(c.slave, 0x10);
        EXPECT_EQ(Write({0x01, 0x02, 0x03}), -1);
        EXPECT_EQ(GetLastError(), 995u);
        EXPECT_EQ(I2cLastFailure().cause, c.cause);
        EXPECT_EQ(I2cLastFailure().byteIndex, c.byteIndex);
        if (c.wire) { EXPECT_EQ(LastTransaction("I2C1"), c.wire); }
        Run("tandrel-board fault I2C1 clear");
        AfterWriteCycle();
        // Without reopening.
        Target(0x4C, 0x00);
        EXPECT_EQ(I2cRead(i2c_->get(), &value, 1), 1);
        EXPECT_EQ(value, 0x19);
    }
    Target(0x33, 0x00);
    EXPECT_EQ(I2cRead(i2c_->get(), &value, 1), -1);
    EXPECT_EQ(GetLastError(), 995u);
    EXPECT_EQ(I2cLastFailure().cause, I2cFailureCause::AddressNack);
    // The register byte of a read refused: the read packet never starts.
    Run("tandrel-board fault I2C1 nack 0x4C 1");
    Target(0x4C, 0x00);
    EXPECT_EQ(I2cRead(i2c_->get(), &value, 1), -1);
    EXPECT_EQ(I2cLastFailure().cause, I2cFailureCause::RegisterNack);
    EXPECT_EQ(I2cLastFailure().byteIndex, 0u);
}

TEST_F(TegraController, AControllerThatNeverInterruptsTimesOut) {
    Open();
    ASSERT_TRUE(i2c_->Set(u"Timeout", 20));
    TegraClkHandle* clock = TegraClkOpen();
    ASSERT_NE(clock, nullptr);
    TegraClkEnable(clock, 12, FALSE);  // I2C1 stops answering
    Target(0x4C, 0x00);
    BYTE value = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(I2cRead(i2c_->get(), &value, 1), -1);
    EXPECT_EQ(GetLastError(), 1460u);
    EXPECT_EQ(I2cLastFailure().cause, I2cFailureCause::Timeout);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    EXPECT_EQ(Write({0x01}), -1);
    EXPECT_EQ(GetLastError(), 1460u);
    EXPECT_EQ(I2cLastFailure().cause, I2cFailureCause::Timeout);
    EXPECT_EQ(I2cProbe(i2c_->get()), -1);
    EXPECT_EQ(I2cLastFailure().cause, I2cFailureCause::Timeout);
    TegraClkClose(clock);
}

// A time-out leaves the controller in the middle of its packet; the reset that follows must
// clear it, or the next transfers' header words go out as data of the old packet.
TEST_F(TegraController, ATimeOutInTheMiddleOfALongWriteLeavesTheNextTransfersRight) {
    Open();
    ASSERT_TRUE(i2c_->Set(u"BitRateHz", 10000));
    ASSERT_TRUE(i2c_->Set(u"Timeout", 1));  // a FIFO word takes 3.6 ms at 10 kHz
    Target(0x50, 0x00);
    std::vector<BYTE> block(64, 0x3C);
    EXPECT_EQ(I2cWrite(i2c_->get(), block.data(), 64), -1);
    EXPECT_EQ(GetLastError(), 1460u);
    ASSERT_TRUE(i2c_->Set(u"Timeout", 100));
    ASSERT_TRUE(i2c_->Set(u"BitRateHz", 100000));
    BYTE temperature[2] = {};
    Target(0x4C, 0x00);
    EXPECT_EQ(I2cRead(i2c_->get(), temperature, 2), 2);
    EXPECT_EQ(temperature[0], 0x19);
    EXPECT_EQ(temperature[1], 0x00);
    EXPECT_EQ(LastTransaction("I2C1"), "S 4CW A 00 A Sr 4CR A 19 A 00 N P");
    AfterWriteCycle();
    const std::vector<BYTE> page{1, 2, 3, 4, 5, 6, 7, 8};
    Target(0x50, 0x80);
    ASSERT_EQ(I2cWrite(i2c_->get(), page.data(), 8), 8);
    AfterWriteCycle();
    std::vector<BYTE> back(8);
    ASSERT_EQ(I2cRead(i2c_->get(), back.data(), 8), 8);
    EXPECT_EQ(back, page);
}

// A holder killed while the controller holds the bus for its read (receive FIFO full) or sits
// between the packets of a read: the next process's first read gives the right bytes.
TEST_F(TegraController, AHolderKilledInTheMiddleOfAReadLeavesTheNextReadRight) {
    if (kTegra2) GTEST_SKIP() << "the same controller model on both boards; the kill rounds run once";
    std::vector<BYTE> pattern(64);
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<BYTE>(0x41 + i * 3);
    Open();
    for (DWORD page = 0; page < 8; ++page) {
        Target(0x50, page * 8);
        ASSERT_EQ(I2cWrite(i2c_->get(), pattern.data() + page * 8, 8), 8);
        AfterWriteCycle();
    }
    I2cClose(i2c_->get());
    std::mt19937 random(6);
    int wrong = 0;
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        // 64 bytes at 10 kHz: about 60 ms a read.
        const pid_t holder = StartLongReader(0x50, 10000, 64);
        ASSERT_GT(holder, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 60000)(random)));
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
        ScopedI2c next(u"I2C1");
        ASSERT_EQ(I2cOpen(next.get()), TRUE);
        next.Set(u"SlaveAddr", 0x50);
        next.Set(u"RegisterAddrSize", 8);
        next.Set(u"RegisterAddr", 0x05);
        std::vector<BYTE> bytes(5);
        const bool right =
            I2cRead(next.get(), bytes.data(), 5) == 5 && std::equal(bytes.begin(), bytes.end(), pattern.begin() + 5);
        if (!right) ++wrong;
        I2cClose(next.get());
    }
    EXPECT_EQ(wrong, 0) << "of " << kRounds << " rounds";
}

TEST_F(TegraController, SizesBeyondTheControllersAndTheEmptyWrite) {
    Open();
    Target(0x4C, 0x00);
    std::vector<BYTE> big(4096);
    const std::size_t before = Trace("I2C1").size();
    EXPECT_EQ(I2cRead(i2c_->get(), big.data(), 4096), -1);
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_EQ(I2cWrite(i2c_->get(), big.data(), 4096), 0);
    EXPECT_EQ(GetLastError(), 87u);
    debug_.Clear();
    EXPECT_EQ(I2cWrite(i2c_->get(), big.data(), 0), -1);
    EXPECT_TRUE(debug_.Contains("I2C Error: LibCmnFn, 212: Size is 0\r\n"));
    EXPECT_EQ(Trace("I2C1").size(), before);
}

// The controllers send no empty packet: a write of length 0 is refused first, whatever the
// handle, and the scan probes with a one-byte read instead, so it never meets that refusal.
TEST_F(TegraController, AnEmptyWriteIsRefusedFirstAndTheProbeReadsOneByte) {
    BYTE byte = 0;
    struct Case {
        const char* name;
        I2cHandle handle;
    };
    ScopedI2c closed(u"I2C1");
    ScopedI2c closedNine(u"I2C9");
    for (const Case& c : {Case{"null", nullptr}, Case{"closed", closed.get()}, Case{"closed nine", closedNine.get()}}) {
        SCOPED_TRACE(c.name);
        debug_.Clear();
        EXPECT_EQ(I2cWrite(c.handle, &byte, 0), -1);
        EXPECT_EQ(debug_.Lines(), std::vector<std::string>{"I2C Error: LibCmnFn, 212: Size is 0\r\n"});
        EXPECT_EQ(I2cLastFailure().cause, I2cFailureCause::BadRequest);
    }
    Open();
    debug_.Clear();
    ExpectProbes(i2c_->get(), "I2C1",
                 {{0x4C, 1, "S 4CR A 19 N P"}, {0x33, 0, "S 33R N P"}, {0x50, 1, "S 50R A FF N P"}});
    EXPECT_FALSE(debug_.Contains("Size is 0"));
    // After a missing acknowledge the controller takes the next transfer as it is.
    BYTE value = 0;
    Target(0x4C, 0x00);
    EXPECT_EQ(I2cRead(i2c_->get(), &value, 1), 1);
    EXPECT_EQ(value, 0x19);
}

// The packet header counts the register bytes with the data, 4096 bytes at most: a write that
// needs more is refused before anything is sent.
TEST_F(TegraController, AWriteWhosePacketExceedsTheHeadersPayloadFieldIsRefused) {
    Open();
    ASSERT_TRUE(i2c_->Set(u"BitRateHz", 1000000));
    std::vector<BYTE> data(4095, 0x01);
    const std::size_t before = Trace("I2C1").size();
    Target(0x50, 0x0000, 16);
    SetLastError(0);
    EXPECT_EQ(I2cWrite(i2c_->get(), data.data(), 4095), -1);
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_EQ(I2cLastFailure().cause, I2cFailureCause::BadRequest);
    EXPECT_EQ(Trace("I2C1").size(), before);
    // One register byte and 4095 data bytes fill the field exactly.
    Target(0x50, 0x00, 8);
    EXPECT_EQ(I2cWrite(i2c_->get(), data.data(), 4095), 4095);
    EXPECT_EQ(Trace("I2C1").size(), before + 1);
}

TEST_F(TegraController, FirstUserOfTheControllerClearsTheBus) {
    // A slave holding SDA for three clocks: the bus clear pulses SCL until it lets go.
    Run("tandrel-board fault I2C1 hold-sda 3");
    Open();
    const std::vector<std::string> first = Trace("I2C1");
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first.back().find("SCL"), std::string::npos) << first.back();
    EXPECT_NE(first.back().find(" P"), std::string::npos) << first.back();
    EXPECT_EQ(i2c_->Get(u"BusResetOnOpen"), 0u);
    I2cClose(i2c_->get());
    // The lock now exists in this process: the next open leaves the bus alone.
    ASSERT_EQ(I2cOpen(i2c_->get()), TRUE);
    EXPECT_EQ(Trace("I2C1").size(), first.size());
    BYTE value = 0;
    Target(0x4C, 0x00);
    EXPECT_EQ(I2cRead(i2c_->get(), &value, 1), 1);
}

TEST_F(TegraController, TheClockRunsAtEightTimesTheBitRateWhileOpenAndStopsAtClose) {
    TegraClkHandle* clock = TegraClkOpen();
    ASSERT_NE(clock, nullptr);
    constexpr DWORD kI2c1Clock = 12;
    const DWORD sourceBefore = TegraClkGetSourceReg(clock, kI2c1Clock);
    Open();
    // 720-800 kHz, the upper end preferred: PLL P divided by 270 (Tegra 2) or 510 (Tegra 3).
    EXPECT_EQ(TegraClkGetRate(clock, kI2c1Clock), 800000u);
    EXPECT_TRUE(TegraClkIsEnabled(clock, kI2c1Clock));
    // 2.88-3.2 MHz: 216 MHz / 68 on Tegra 2, 408 MHz / 128 on Tegra 3.
    EXPECT_TRUE(i2c_->Set(u"BitRateHz", 400000));
    EXPECT_EQ(TegraClkGetRate(clock, kI2c1Clock), kTegra2 ? 3176470u : 3187500u);
    BYTE value = 0;
    Target(0x4C, 0x00);
    EXPECT_EQ(I2cRead(i2c_->get(), &value, 1), 1);
    I2cClose(i2c_->get());
    EXPECT_FALSE(TegraClkIsEnabled(clock, kI2c1Clock));
    EXPECT_EQ(TegraClkGetSourceReg(clock, kI2c1Clock), sourceBefore);
    TegraClkClose(clock);
}

TEST_F(TegraController, ASecondProcessWaitsForTheLockAndAKilledHolderLeavesTheBusUsable) {
    if (kTegra2) GTEST_SKIP() << "the lock is the same on both boards; its five-second wait runs once";
    ScopedI2c i2c(u"I2C1");
    const pid_t holder = StartLockHolder();
    ASSERT_GT(holder, 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(I2cOpen(i2c.get()), FALSE);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(5000));
    EXPECT_LT(waited, std::chrono::milliseconds(7000));
    EXPECT_TRUE(debug_.Contains("I2C Error: i2c_teg, 887: TimeOut waiting for Mutex\r\n"));

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ASSERT_EQ(I2cOpen(i2c.get()), TRUE);
    BYTE value = 0;
    i2c.Set(u"SlaveAddr", 0x4C);
    i2c.Set(u"RegisterAddrSize", 8);
    i2c.Set(u"RegisterAddr", 0);
    EXPECT_EQ(I2cRead(i2c.get(), &value, 1), 1);
    I2cClose(i2c.get());
}

TEST_F(TegraController, AnInterruptThatCannotBeWiredFailsTheOpenAndFreesTheLock) {
    // Every system interrupt id of the board taken and bound, for IRQs of other devices.
    std::vector<std::pair<DWORD, HANDLE>> taken;
    KernelContext* context = KernelContextCreate();
    ASSERT_NE(context, nullptr);
    for (DWORD id; taken.size() <= kSysIntrCount &&
         (id = RequestSysIntr(context, 300 + static_cast<DWORD>(taken.size()))) != 0;) {
        HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        ASSERT_TRUE(IntrInitialize(context, id, event, nullptr, 0));
        taken.emplace_back(id, event);
    }
    ASSERT_EQ(taken.size(), kSysIntrCount);
    ScopedI2c i2c(u"I2C1");
    SetLastError(0);
    EXPECT_EQ(I2cOpen(i2c.get()), FALSE);
    EXPECT_EQ(GetLastError(), 1450u);
    EXPECT_TRUE(debug_.Contains("I2C Error: i2c_teg, 887: TimeOut waiting for Mutex\r\n"));
    // Another thread gets the lock at once.
    std::thread other([] {
        HANDLE mutex = CreateMutexW(nullptr, FALSE, u"I2C");
        EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    });
    other.join();
    for (auto [id, event] : taken) {
        IntrDisable(context, id);
        ReleaseSysIntr(context, id);
        CloseHandle(event);
    }
    KernelContextFree(context);
    EXPECT_EQ(I2cOpen(i2c.get()), TRUE);
    I2cClose(i2c.get());
}

TEST_F(TegraController, OtherPinsSelectTheirControllerAndTheResourceManagerPinsFailTheOpen) {
    i2c_.emplace(u"I2C1");
    // The second controller's pins on instance 1.
    ASSERT_TRUE(i2c_->Set(u"IoScl", Gpio(157)));
    ASSERT_TRUE(i2c_->Set(u"IoSda", Gpio(158)));
    ASSERT_EQ(I2cOpen(i2c_->get()), TRUE);
    // The lock is the second controller's ("I2C1"), which every handle of that controller
    // takes, not the one of instance 1's own controller ("I2C").
    std::thread other([] {
        for (const auto& [name, held] : {std::pair{u"I2C1", true}, std::pair{u"I2C", false}}) {
            HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
            const DWORD waited = WaitForSingleObject(mutex, 0);
            EXPECT_EQ(waited, held ? WAIT_TIMEOUT : WAIT_OBJECT_0) << held;
            if (waited == WAIT_OBJECT_0) ReleaseMutex(mutex);
            CloseHandle(mutex);
        }
    });
    other.join();
    BYTE value = 0;
    Target(0x68, 0x00);  // the real-time clock on I2C2
    EXPECT_EQ(I2cRead(i2c_->get(), &value, 1), 1);
    EXPECT_NE(LastTransaction("I2C2").find("S 68W A 00 A Sr 68R A"), std::string::npos);
    I2cClose(i2c_->get());
    EXPECT_FALSE(i2c_->Set(u"IoScl", Gpio(12)));  // on no row: refused
    ASSERT_TRUE(i2c_->Set(u"IoScl", Gpio(206)));
    ASSERT_TRUE(i2c_->Set(u"IoSda", Gpio(207)));
    debug_.Clear();
    EXPECT_EQ(I2cOpen(i2c_->get()), FALSE);
    EXPECT_TRUE(debug_.Contains("I2C Error: i2c_teg, 645: Illegal Io configuration\r\n"));
    i2c_.reset();
}

// Instance 3 of a Tegra 2 Zentaro names the extension connector's pins 15 and 16, which carry
// the second controller's lines (GPIO 157 and 158).
TEST_F(TegraController, Tegra2InstanceThreeIsTheSecondControllerOnTheExtensionConnector) {
    if (!kTegra2) GTEST_SKIP() << "a row of the Tegra 2 Zentaro table";
    Open(u"I2C3");
    EXPECT_EQ(i2c_->Get(u"IoScl"), Ext(15));
    EXPECT_EQ(i2c_->Get(u"IoSda"), Ext(16));
    BYTE seconds = 0xFF;
    Target(0x68, 0x00);  // the real-time clock on I2C2: clock halted, 0 seconds
    EXPECT_EQ(I2cRead(i2c_->get(), &seconds, 1), 1);
    EXPECT_EQ(seconds, 0x80);
    EXPECT_EQ(LastTransaction("I2C2"), "S 68W A 00 A Sr 68R A 80 N P");
}

TEST_F(TegraController, TheThirdControllerOfATegra3ZentaroTakesItsSharedPadsOffTheBus) {
    if (kTegra2) GTEST_SKIP() << "a rule of Tegra 3 Zentaro modules";
    GpioHandle gpio = GpioInit(nullptr);
    ASSERT_NE(gpio, nullptr);
    const GpioOps& ops = GpioActiveOps();
    for (DWORD number : {149u, 150u}) {
        ops.setAltFn(gpio, Gpio(number), 0);
        GpioSetDir(gpio, Gpio(number), 1);
    }
    Open(u"I2C4");  // GPIO 217/218: the third controller
    for (DWORD number : {149u, 150u}) {
        EXPECT_EQ(ops.getAltFn(gpio, Gpio(number)), -1) << number;  // a GPIO
        EXPECT_EQ(GpioGetDir(gpio, Gpio(number)), 0) << number;     // an input
    }
    GpioDeinit(gpio);
}

// The program on each Tegra board: reads and writes go through the packets.
TEST_F(BoardTest, CommandLineReadsAndWritesOnEveryTegraBoard) {
    if (kTegra2) GTEST_SKIP() << "runs the three boards from the tegra3 tests";
    for (const std::string board : {"tegra2", "tegra3", "tegra3-ombrel"}) {
        SCOPED_TRACE(board);
        const auto run = [&](const std::string& words, int* exitCode = nullptr) {
            return RunOn(board, state_.path() + "/" + board, "tandrel " + words, exitCode);
        };
        int exitCode = 0;
        EXPECT_EQ(run("/i 1 /a 0x4C /r 0x00"), "0x19\r\n");
        run("/i 1 /a 0x50 /w 0x20 0xA5");
        AfterWriteCycle();
        EXPECT_EQ(run("/i 1 /a 0x50 /r 0x20"), "0xa5\r\n");
        EXPECT_EQ(run("/i 1 /a 0x33 /r 0x00", &exitCode), "0x0\r\n");
        EXPECT_EQ(exitCode, 1);
    }
}

namespace {

// The addresses each controller's slaves answer at, as `tandrel-board devices` lists them: a
// 24Cxx with one address byte larger than 256 bytes answers at one address per 256-byte block.
std::map<std::string, std::string> ScanOutputByController(const std::string& devices) {
    std::map<std::string, std::vector<unsigned>> addresses;
    std::string controller;
    std::istringstream lines(devices);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("I2C", 0) == 0) {
            controller = line.substr(0, line.find(' '));
            addresses[controller];
            continue;
        }
        unsigned address = 0, bytes = 0;
        char kind[16] = {};
        if (std::sscanf(line.c_str(), " 0x%x %15s %u bytes", &address, kind, &bytes) < 2) continue;
        const bool blocks = std::string_view(kind) == "eeprom" && line.find("1 address byte") != std::string::npos;
        for (unsigned block = 0; block < (blocks && bytes > 256 ? bytes / 256 : 1); ++block) {
            addresses[controller].push_back(address + block);
        }
    }
    std::map<std::string, std::string> output;
    for (auto& [name, list] : addresses) {
        std::sort(list.begin(), list.end());
        for (unsigned address : list) {
            char text[8];
            std::snprintf(text, sizeof text, "0x%02x\r\n", address);
            output[name] += text;
        }
    }
    return output;
}

}  // namespace

// The scan on every instance of each Tegra board lists exactly the slaves of the controller the
// instance's pins drive; the resource manager's bus is probed with reads only.
TEST_F(BoardTest, ScanOfEveryInstanceListsTheSlavesOfItsController) {
    if (kTegra2) GTEST_SKIP() << "runs the three boards from the tegra3 tests";
    struct Board {
        const char* name;
        std::array<const char*, 5> controllers;  // of instances 1, 2, 3, 4 and 9 (null: none)
    };
    const Board boards[] = {
        {"tegra2", {"I2C1", "I2C3", "I2C2", nullptr, "I2C9"}},
        {"tegra3", {"I2C1", "I2C2", "I2C4", "I2C3", "I2C9"}},
        {"tegra3-ombrel", {"I2C1", "I2C4", "I2C3", "I2C2", "I2C9"}},
    };
    constexpr std::array<int, 5> kInstances{1, 2, 3, 4, 9};
    for (const Board& board : boards) {
        SCOPED_TRACE(board.name);
        const std::string stateDir = state_.path() + "/" + board.name;
        const std::map<std::string, std::string> expected =
            ScanOutputByController(RunOn(board.name, stateDir, "tandrel-board devices"));
        for (std::size_t i = 0; i < kInstances.size(); ++i) {
            SCOPED_TRACE(kInstances[i]);
            const std::string scan = RunOn(board.name, stateDir, "tandrel /i " + std::to_string(kInstances[i]) + " /s");
            if (!board.controllers[i]) {
                EXPECT_EQ(scan, "");
                continue;
            }
            ASSERT_TRUE(expected.count(board.controllers[i]));
            EXPECT_FALSE(expected.at(board.controllers[i]).empty());
            EXPECT_EQ(scan, expected.at(board.controllers[i]));
        }
        const std::string trace = RunOn(board.name, stateDir, "tandrel-board trace I2C9");
        EXPECT_NE(trace.find("S 08R N P"), std::string::npos) << trace;
        EXPECT_NE(trace.find("S 34R A"), std::string::npos) << trace;
        EXPECT_EQ(trace.find("W "), std::string::npos) << trace;
    }
}
