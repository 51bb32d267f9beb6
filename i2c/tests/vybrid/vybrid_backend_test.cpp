// The Vybrid back-end through the library's operations: defaults and pins, parameter checks,
// the divider in the controller's register, the bus lock across handles and processes, and
// the bus clear against a slave holding SDA.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "ce/sync.h"
#include "kernel_map.h"
#include "vybrid_board.h"

namespace {

using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;

constexpr bool kSlowModuleClock = std::string_view(TANDREL_TEST_BOARD) == "vybrid-500000";  // 66 MHz

long MillisecondsSince(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// IBFD of controller 0, read through a view of its own.
DWORD Ibfd() {
    void* view = MapRegisters(0x40066000, 7);
    const DWORD value = RegisterRead(static_cast<BYTE*>(view) + 1, 8);
    Unmap(view);
    return value;
}

std::string SlaveHoldingSda(const std::string& clocks) {
    return "[[i2c.faults]]\nkind = \"hold-sda-until-clocks\"\nclocks = " + clocks + "\n";
}

using VybridBackend = VybridBoardTest;

TEST_F(VybridBackend, DefaultsAndPinsOfTheInstances) {
    struct Case {
        const WCHAR* instance;
        DWORD scl, sda;
    };
    const Case cases[] = {{u"I2C1", Sodimm(196), Sodimm(194)},
                          {u"I2C2", Sodimm(63), Sodimm(55)},
                          {u"I2C3", Sodimm(104), Sodimm(107)},
                          {u"I2C4", Sodimm(37), Sodimm(29)}};
    for (const Case& c : cases) {
        ScopedI2c first(c.instance);
        ASSERT_NE(first.get(), nullptr);
        EXPECT_EQ(first.Get(u"IoScl"), c.scl);
        EXPECT_EQ(first.Get(u"IoSda"), c.sda);
        EXPECT_EQ(first.Get(u"BitRateHz"), 100000u);
        EXPECT_EQ(first.Get(u"Timeout"), 100u);
        EXPECT_EQ(first.Get(u"SlaveAddrSize"), 7u);
        EXPECT_EQ(first.Get(u"RegisterAddrSize"), 0u);
        // The first handle of the bus in the system clears it; the next one does not.
        EXPECT_EQ(first.Get(u"BusResetOnOpen"), 1u);
        ScopedI2c second(c.instance);
        EXPECT_EQ(second.Get(u"BusResetOnOpen"), 0u);
    }
    EXPECT_EQ(I2cInit(u"I2C5"), nullptr);
    EXPECT_TRUE(debug_.Contains("I2C Info: i2c_vyb, 669: Could not find default pin configuration for instance 5\r\n"));
    EXPECT_EQ(I2cInit(u"I2C0"), nullptr);
}

TEST_F(VybridBackend, ParameterChecks) {
    ScopedI2c i2c(u"I2C1");
    debug_.Clear();
    struct Case {
        const WCHAR* name;
        DWORD value;
        BOOL accepted;
    };
    const Case cases[] = {
        {u"BitRateHz", 9999, FALSE},     {u"BitRateHz", 3400001, FALSE}, {u"BitRateHz", 10000, TRUE},
        {u"BitRateHz", 3400000, TRUE},   {u"SlaveAddrSize", 10, TRUE},   {u"SlaveAddrSize", 7, TRUE},
        {u"RegisterAddrSize", 32, TRUE}, {u"IoScl", Sodimm(102), TRUE},  {u"IoSda", Sodimm(50), TRUE},
        {u"IoScl", Sodimm(3), FALSE},    {u"IoSda", Sodimm(196), FALSE}, {u"IoScl", 0xFFFFFFFF, FALSE},
    };
    for (const Case& c : cases) EXPECT_EQ(i2c.Set(c.name, c.value), c.accepted) << c.value;
    EXPECT_EQ(debug_.Lines(), Lines{});  // refused silently
    EXPECT_EQ(i2c.Set(u"SlaveAddrSize", 8), FALSE);
    EXPECT_TRUE(
        debug_.Contains("I2C Error: i2c_vyb, 615: Invalid size, only 7 and 10 bits addresses are supported\r\n"));
    EXPECT_EQ(i2c.Set(u"RegisterAddrSize", 40), FALSE);
    EXPECT_TRUE(debug_.Contains("I2C Error: i2c_vyb, 621: Invalid size, size range is 0-32\r\n"));
    EXPECT_EQ(i2c.Get(u"SlaveAddrSize"), 7u);
    EXPECT_EQ(i2c.Get(u"IoScl"), Sodimm(102));
    // The pins and the bus clear request stay as they are while the bus is open.
    ASSERT_EQ(I2cOpen(i2c.get()), TRUE);
    EXPECT_EQ(i2c.Set(u"IoScl", Sodimm(196)), FALSE);
    EXPECT_EQ(i2c.Set(u"BusResetOnOpen", 1), FALSE);
}

TEST_F(VybridBackend, DividerProgrammedAtOpenAndAtOnceWhileOpen) {
    ScopedI2c i2c(u"I2C1");
    EXPECT_EQ(i2c.Set(u"BitRateHz", 400000), TRUE);
    EXPECT_EQ(Ibfd(), 0u);  // nothing written before the open
    ASSERT_EQ(I2cOpen(i2c.get()), TRUE);
    // 66 MHz: ratio 165 -> 192; 83.3 MHz: ratio 209 -> 240.
    EXPECT_EQ(Ibfd(), kSlowModuleClock ? 0x1Eu : 0x1Fu);
    EXPECT_EQ(i2c.Set(u"BitRateHz", 100000), TRUE);
    EXPECT_EQ(Ibfd(), kSlowModuleClock ? 0x2Eu : 0x2Fu);  // ratios 660 and 834: 768 and 960
    EXPECT_EQ(i2c.Set(u"BitRateHz", 10000), TRUE);
    EXPECT_EQ(Ibfd(), 0x7Fu);  // 6600 -> 7680; 8334 is past the table
    EXPECT_EQ(i2c.Set(u"BitRateHz", 9999), FALSE);
    EXPECT_EQ(Ibfd(), 0x7Fu);
}

TEST_F(VybridBackend, BusTimeFollowsTheDivider) {
    UseBoard(TANDREL_TEST_BOARD, "", true);
    ScopedI2c i2c(u"I2C1");
    ASSERT_EQ(I2cOpen(i2c.get()), TRUE);
    // At 100 kHz the divider is 768 (66 MHz) or 960 (83.3 MHz): nine bits of an address byte
    // take 9 x 11.64 us or 9 x 11.52 us on the wire, where 100 kHz itself would be 90 us.
    const double bitUs = (kSlowModuleClock ? 768.0 / 66.0 : 960.0 / 83.333333);
    const auto start = Clock::now();
    constexpr int kProbes = 40;
    for (int i = 0; i < kProbes; ++i) {
        i2c.Set(u"SlaveAddr", 0x10 + i);
        I2cWrite(i2c.get(), nullptr, 0);
    }
    const double tookUs = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    EXPECT_GE(tookUs, kProbes * 9 * bitUs);
}

TEST_F(VybridBackend, BusClearFreesASlaveHoldingSda) {
    UseBoard(TANDREL_TEST_BOARD, "", false, false, SlaveHoldingSda("5"));
    ScopedI2c i2c(u"I2C1");
    ASSERT_EQ(I2cOpen(i2c.get()), TRUE);
    EXPECT_EQ(i2c.Get(u"BusResetOnOpen"), 0u);
    // Five clocks free SDA, a STOP follows; then the pins are the controller's again.
    i2c.Set(u"SlaveAddr", 0x68);
    i2c.Set(u"RegisterAddrSize", 8);
    BYTE seconds = 0;
    EXPECT_EQ(I2cRead(i2c.get(), &seconds, 1), 1);
    EXPECT_EQ(seconds, 0x80);  // a new DS1307: clock halted
    EXPECT_EQ(Trace("I2C1"),
              (Lines{"SDA=0 S SCL=0 SCL=1 SCL=0 SCL=1 SCL=0 SCL=1 SCL=0 SCL=1 SCL=0 SDA=1 SCL=1 "
                     "SCL=0 SDA=0 SCL=1 SDA=1 P",
                     "S 68W A 00 A Sr 68R A 80 N P"}));
    // One-shot: the next open leaves the bus alone.
    ASSERT_EQ(I2cClose(i2c.get()), TRUE);
    ASSERT_EQ(I2cOpen(i2c.get()), TRUE);
    EXPECT_EQ(Trace("I2C1").size(), 2u);
}

TEST_F(VybridBackend, BusHeldForEverFailsTheOpenAndFreesTheLock) {
    UseBoard(TANDREL_TEST_BOARD, "", false, false, SlaveHoldingSda("\"forever\""));
    ScopedI2c i2c(u"I2C1");
    const auto start = Clock::now();
    EXPECT_EQ(I2cOpen(i2c.get()), FALSE);
    EXPECT_GE(MillisecondsSince(start), 500);
    EXPECT_TRUE(debug_.Contains("I2C Warning: i2c_vyb, 804: I2CClearBusy() Failed\r\n"));
    EXPECT_EQ(i2c.Get(u"BusResetOnOpen"), 1u);
    DWORD waited = WAIT_FAILED;
    std::thread other([&] {
        HANDLE lock = CreateMutexW(nullptr, FALSE, u"I2C1");
        waited = WaitForSingleObject(lock, 0);
        ReleaseMutex(lock);
        CloseHandle(lock);
    });
    other.join();
    EXPECT_EQ(waited, WAIT_OBJECT_0);
}

TEST_F(VybridBackend, SecondProcessWaitsForTheBusThenGivesUp) {
    ScopedI2c i2c(u"I2C1");
    ASSERT_EQ(I2cOpen(i2c.get()), TRUE);
    const auto start = Clock::now();
    EXPECT_EQ(Run("tandrel /a 0x50 /r 0x00"), "0x0\r\n");
    EXPECT_GE(MillisecondsSince(start), 5000);
    std::ifstream log(state_.path() + "/debug.log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("I2C Warning: i2c_vyb, 793: GetI2CLock() Timeout\r\n"), std::string::npos);
    ASSERT_EQ(I2cClose(i2c.get()), TRUE);
    EXPECT_EQ(Run("tandrel /a 0x50 /r 0x00"), "0xff\r\n");
}

TEST_F(VybridBackend, ProcessKilledHoldingTheBusLeavesItUsable) {
    const pid_t child = ::fork();
    if (child == 0) {
        I2cHandle held = I2cInit(u"I2C1");
        if (held && I2cOpen(held)) ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ScopedI2c i2c(u"I2C1");
    const auto start = Clock::now();
    ASSERT_EQ(I2cOpen(i2c.get()), TRUE);
    EXPECT_LT(MillisecondsSince(start), 5000);
    i2c.Set(u"SlaveAddr", 0x50);
    EXPECT_EQ(I2cWrite(i2c.get(), nullptr, 0), 0);
}

TEST_F(VybridBackend, CloseFromAThreadThatDoesNotHoldTheLockKeepsTheBusOpen) {
    ScopedI2c i2c(u"I2C1");
    ASSERT_EQ(I2cOpen(i2c.get()), TRUE);
    BOOL closed = TRUE;
    std::thread other([&] { closed = I2cClose(i2c.get()); });
    other.join();
    EXPECT_EQ(closed, FALSE);
    EXPECT_TRUE(debug_.Contains("I2C Warning: i2c_vyb, 823: ReleaseI2CLock() Failed\r\n"));
    i2c.Set(u"SlaveAddr", 0x50);
    EXPECT_EQ(I2cWrite(i2c.get(), nullptr, 0), 0);  // still open
    EXPECT_EQ(I2cClose(i2c.get()), TRUE);
    EXPECT_TRUE(debug_.Contains("I2C Info: i2c_vyb, 139: ReleaseI2cLock: hI2CMutex="));
}

TEST_F(VybridBackend, CommandLineOnTheBuses) {
    EXPECT_EQ(Run("tandrel /s /a 0x68 /r 0 /i 2 /s /i 4 /s"), "0x50\r\n0x68\r\n0x80\r\n0x49\r\n0x54\r\n");
    // I2C3's pads are in the controller's function after the first open's bus clear, and stay so.
    EXPECT_EQ(Run("tandrel /i 3 /s"), "0x20\r\n");
    EXPECT_EQ(Run("tandrel /i 3 /s"), "0x20\r\n");
    // With 16-bit register addresses from the settings, a write read back from the 24C32.
    std::filesystem::create_directories(state_.path() + "/fs/Windows");
    std::ofstream(state_.path() + "/fs/Windows/Tandrel.ini") << "[i2c]\noffsetwidth=2\n";
    EXPECT_EQ(Run("tandrel /a 0x54 /i 4 /w 0x0102 0x5a /r 0x0102"), "0x5a\r\n");
    EXPECT_EQ(LastTransaction("I2C4"), "S 54W A 01 A 02 A Sr 54R A 5A N P");
}

}  // namespace
