// The i.MX7 back-end on the imx7 board: its I2C1 carries an EEPROM at 0x50, a temperature
// sensor at 0x48 and a clock at 0x68, I2C2 a register file at 0x1A, I2C3 nothing.
#include <chrono>
#include <fstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "board_fixture.h"
#include "ce/files.h"
#include "ce/kernel.h"
#include "ce/i2c_sdk.h"
#include "i2c_failure.h"
#include "ce/modules.h"
#include "ce/registry.h"
#include "param.h"
#include "sim/board.h"
#include "ce/module_state.h"
#include "gpio.h"
#include "kernel_map.h"

namespace {

// Past the EEPROM's write cycle (5 ms) before the next run.
void AfterWriteCycle() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }

}  // namespace

using Imx7 = BoardTest;

TEST_F(Imx7, DefaultPinsAndControllersOfTheInstances) {
    struct Case {
        const WCHAR* instance;
        DWORD scl, sda, altPinout;
        const WCHAR* device;  // the controller's bus driver, loaded by the first open
    };
    const Case cases[] = {
        {u"I2C1", Sodimm(196), Sodimm(194), 0, u"I2C1:"},
        {u"I2C2", Sodimm(37), Sodimm(29), 1, u"I2C2:"},
        {u"I2C3", Sodimm(140), Sodimm(142), 0, u"I2C3:"},
        {u"I2C9", Gpio(4), Gpio(5), 0, u"I2C4:"},
    };
    for (const Case& c : cases) {
        ScopedI2c i2c(c.instance);
        ASSERT_NE(i2c.get(), nullptr);
        EXPECT_EQ(i2c.Get(u"IoScl"), c.scl);
        EXPECT_EQ(i2c.Get(u"IoSda"), c.sda);
        EXPECT_EQ(i2c.Get(u"AltPinout"), c.altPinout);
        EXPECT_EQ(i2c.Get(u"BitRateHz"), 100000u);
        EXPECT_EQ(i2c.Get(u"Timeout"), 100u);
        EXPECT_EQ(I2cOpen(i2c.get()), TRUE);
        EXPECT_TRUE(DeviceActive(c.device));
        EXPECT_EQ(I2cClose(i2c.get()), TRUE);
    }
    // An instance without a pin pair has no pins and does not open some other controller.
    ScopedI2c none(u"I2C4");
    ASSERT_NE(none.get(), nullptr);
    EXPECT_EQ(none.Get(u"IoScl"), 0u);
    EXPECT_EQ(I2cOpen(none.get()), FALSE);
}

TEST_F(Imx7, PinChecksAndTheirLimits) {
    ScopedI2c i2c(u"I2C1");
    // Pins of two controllers pass the row checks but not the open.
    EXPECT_EQ(i2c.Set(u"IoScl", Sodimm(196)), TRUE);
    EXPECT_EQ(i2c.Set(u"IoSda", Sodimm(29)), TRUE);
    EXPECT_EQ(I2cOpen(i2c.get()), FALSE);
    EXPECT_TRUE(debug_.Contains(
        "I2C Error: i2c_imx7, 400: Invalid PinMux: ioScl and ioSda belong to 2 different i2c controller\r\n"));
    // A pin of no row, or one that names no pin at all, is refused and the old value stays.
    for (DWORD refused : {Sodimm(3), Sodimm(250), 0x00400001u, 0xFFFFFFFFu}) {
        EXPECT_EQ(i2c.Set(u"IoSda", refused), FALSE) << std::hex << refused;
        EXPECT_EQ(i2c.Get(u"IoSda"), Sodimm(29));
    }
    // The same SoC pad given by its GPIO number is accepted.
    EXPECT_EQ(i2c.Set(u"IoSda", Gpio(7)), TRUE);
    EXPECT_EQ(i2c.Set(u"SlaveAddrSize", 10), FALSE);
    EXPECT_EQ(i2c.Get(u"SlaveAddrSize"), 7u);
    EXPECT_EQ(i2c.Set(u"SlaveAddrSize", 7), TRUE);
    EXPECT_EQ(i2c.Set(u"RegisterAddrSize", 33), FALSE);
    EXPECT_EQ(i2c.Set(u"RegisterAddrSize", 32), TRUE);
    EXPECT_EQ(i2c.Set(u"BitRateHz", 0), FALSE);
    EXPECT_EQ(i2c.Set(u"BitRateHz", 400000), TRUE);
}

TEST_F(Imx7, ActivationWritesTheRoutingOnlyWhenItIsNotTheDriversOwn) {
    {
        ScopedI2c defaultRouting(u"I2C2");  // row 5 is the driver's own routing
        ASSERT_EQ(I2cOpen(defaultRouting.get()), TRUE);
        ScopedI2c otherRouting(u"I2C3");  // row 8 is not
        ASSERT_EQ(I2cOpen(otherRouting.get()), TRUE);
    }
    EXPECT_EQ(KeyValues(u"Drivers\\BuiltIn\\I2C2"),
              (std::vector<std::string>{"Dll=i2c_imx7.dll", "Prefix=I2C", "Instance=1", "Index=2"}));
    EXPECT_EQ(KeyValues(u"Drivers\\BuiltIn\\I2C3"),
              (std::vector<std::string>{"Dll=i2c_imx7.dll", "Prefix=I2C", "Instance=2", "Index=3", "SclPin=140",
                                        "SclAf=6", "SdaPin=142", "SdaAf=6"}));
}

TEST_F(Imx7, ADriverLoadedWithOtherPinsStaysAndRefusesTheOpenUntilThePinsMatch) {
    int code = 0;
    Run("tandrel /i 3 /s", &code);  // another process loads I2C3's driver with row 8's pins
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(DeviceActive(u"I2C3:"));

    ScopedI2c i2c(u"I2C3");
    ASSERT_EQ(i2c.Set(u"IoScl", Sodimm(59)), TRUE);  // row 9, same controller
    ASSERT_EQ(i2c.Set(u"IoSda", Sodimm(28)), TRUE);
    EXPECT_EQ(I2cOpen(i2c.get()), FALSE);
    EXPECT_EQ(I2cOpen(i2c.get()), FALSE);  // still pending, tried again
    ASSERT_EQ(i2c.Set(u"IoScl", Sodimm(140)), TRUE);
    ASSERT_EQ(i2c.Set(u"IoSda", Sodimm(142)), TRUE);
    EXPECT_EQ(I2cOpen(i2c.get()), TRUE);
}

TEST_F(Imx7, PacketsOfReadsAndWritesOnTheBus) {
    ScopedI2c i2c(u"I2C2");
    ASSERT_EQ(I2cOpen(i2c.get()), TRUE);
    i2c.Set(u"SlaveAddr", 0x1A);

    // A 3-byte write behind the 16-bit register 0xABCD: one packet of five bytes.
    i2c.Set(u"RegisterAddrSize", 16);
    i2c.Set(u"RegisterAddr", 0xABCD);
    const BYTE three[] = {0x01, 0x02, 0x03};
    EXPECT_EQ(I2cWrite(i2c.get(), three, 3), 3);
    EXPECT_EQ(LastTransaction("I2C2"), "S 1AW A AB A CD A 01 A 02 A 03 A P");

    // A 2-byte read from register 0x10: a send packet, then a receive packet after a repeated START.
    i2c.Set(u"RegisterAddrSize", 8);
    i2c.Set(u"RegisterAddr", 0x10);
    BYTE two[2] = {0xEE, 0xEE};
    EXPECT_EQ(I2cRead(i2c.get(), two, 2), 2);
    EXPECT_EQ(LastTransaction("I2C2"), "S 1AW A 10 A Sr 1AR A 00 A 00 N P");

    // Little-endian register addresses go out least significant byte first.
    i2c.Set(u"RegisterAddrSize", 16);
    i2c.Set(u"RegisterAddrLE", 1);
    i2c.Set(u"RegisterAddr", 0x1234);
    EXPECT_EQ(I2cRead(i2c.get(), two, 1), 1);
    EXPECT_EQ(LastTransaction("I2C2"), "S 1AW A 34 A 12 A Sr 1AR A 00 N P");

    // A write of no bytes and no register: the address alone.
    i2c.Set(u"RegisterAddrSize", 0);
    EXPECT_EQ(I2cWrite(i2c.get(), nullptr, 0), 0);
    EXPECT_EQ(LastTransaction("I2C2"), "S 1AW A P");

    // Nobody at 0x1B: the transfer fails, in both directions.
    i2c.Set(u"SlaveAddr", 0x1B);
    EXPECT_EQ(I2cWrite(i2c.get(), nullptr, 0), -1);
    EXPECT_EQ(I2cRead(i2c.get(), two, 1), -1);
    EXPECT_EQ(LastTransaction("I2C2"), "S 1BR N P");
}

TEST_F(Imx7, CommandLineScansReadsAndWritesTheBoard) {
    int code = 0;
    EXPECT_EQ(Run("tandrel /s /a 0x50 /r 0x00", &code), "0x48\r\n0x50\r\n0x68\r\n0xff\r\n");
    EXPECT_EQ(code, 1);
    Run("tandrel /a 0x50 /w 0x10 0xAB");
    AfterWriteCycle();
    EXPECT_EQ(Run("tandrel /a 0x50 /r 0x10"), "0xab\r\n");
    EXPECT_EQ(Run("tandrel /i 3 /s"), "");  // a bus without devices
    EXPECT_EQ(Run("tandrel /i 2 /s"), "0x1a\r\n");
}

TEST_F(Imx7, TwoByteValuesGoOutMostSignificantByteFirst) {
    std::FILE* settings = CeOpenModuleFile("\\Windows\\Tandrel.ini", "w");
    ASSERT_NE(settings, nullptr);
    std::fputs("[i2c]\ndatawidth=2\n", settings);
    std::fclose(settings);
    Run("tandrel /a 0x50 /w 0x20 0x1234");
    EXPECT_EQ(LastTransaction("I2C1"), "S 50W A 20 A 12 A 34 A P");
    AfterWriteCycle();
    EXPECT_EQ(Run("tandrel /a 0x50 /r 0x20"), "0x1234\r\n");
    EXPECT_EQ(LastTransaction("I2C1"), "S 50W A 20 A Sr 50R A 12 A 34 N P");
}

TEST_F(Imx7, ScanResultsWithFaultySlaves) {
    // A slave that acknowledges nothing is not found; one that stops after its address byte is.
    Run("tandrel-board fault I2C1 nack 0x48 0");
    Run("tandrel-board fault I2C1 nack 0x68 1");
    EXPECT_EQ(Run("tandrel /s"), "0x50\r\n0x68\r\n");
}

// Each failed transfer leaves why it failed for the thread: the SDK's packet results say where
// the transfer stopped (a fault "nack A N" acknowledges the address and N - 1 bytes).
TEST_F(Imx7, EachFailedTransferNamesItsCause) {
    struct Case {
        const char* fault;  // the words of tandrel-board fault I2C1, or none
        DWORD slaveAddr;
        bool read;
        I2cFailureCause cause;
        DWORD byteIndex;
    };
    const Case cases[] = {
        {nullptr, 0x51, false, I2cFailureCause::AddressNack, 0},
        {nullptr, 0x51, true, I2cFailureCause::AddressNack, 0},
        {"nack 0x50 2", 0x50, false, I2cFailureCause::DataNack, 0},     // the first data byte
        {"nack 0x50 1", 0x50, true, I2cFailureCause::RegisterNack, 0},  // at the register byte
        {"arbitration 1", 0x50, false, I2cFailureCause::ArbitrationLost, 0},
        {"stuck sda", 0x50, true, I2cFailureCause::BusHeld, 0},
        {nullptr, 0x50, true, I2cFailureCause::None, 0},
    };
    ScopedI2c i2c(u"I2C1");
    ASSERT_EQ(I2cOpen(i2c.get()), TRUE);
    i2c.Set(u"RegisterAddrSize", 8);
    i2c.Set(u"RegisterAddr", 0x20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault ? c.fault : "no fault");
        if (c.fault) Run(std::string("tandrel-board fault I2C1 ") + c.fault);
        i2c.Set(u"SlaveAddr", c.slaveAddr);
        BYTE bytes[2] = {0x12, 0x34};
        const LONG result = c.read ? I2cRead(i2c.get(), bytes, 2) : I2cWrite(i2c.get(), bytes, 2);
        EXPECT_EQ(result, c.cause == I2cFailureCause::None ? 2 : -1);
        EXPECT_EQ(I2cLastFailure().cause, c.cause);
        EXPECT_EQ(I2cLastFailure().byteIndex, c.byteIndex);
        Run("tandrel-board fault I2C1 clear");
        AfterWriteCycle();
    }
}

namespace {

// A variant of this board's profile, as a file of the state folder.
std::string WriteProfile(const std::string& from, const std::string& to) {
    std::string text = BoardTest::Run("tandrel-board presets --toml imx7");
    std::size_t at = text.find(from);
    if (at == std::string::npos) return {};
    text.replace(at, from.size(), to);
    std::string path = CeStatePath("variant.toml");
    std::ofstream(path) << text;
    return path;
}

}  // namespace

TEST_F(Imx7, TheSdkLibraryAndItsEntryPointsDecideWhetherAHandleIsMade) {
    struct Case {
        const char* from;
        const char* to;
        bool made;
    };
    const Case cases[] = {
        {"\"i2csdk_imx7.dll\", ", "", false},
        {"libraries = ", "missing_exports = [\"i2csdk_imx7.dll:I2CReset\"]\nlibraries = ", false},
        {"libraries = ", "missing_exports = [\"i2csdk_imx7.dll:I2CSetTimeout\"]\nlibraries = ", true},
    };
    for (const Case& c : cases) {
        ce_testing::TempStateDir dir;
        std::string profile = WriteProfile(c.from, c.to);
        ASSERT_FALSE(profile.empty()) << c.from;
        ::setenv("TANDREL_BOARD", profile.c_str(), 1);
        CeUseStateDir(dir.path());
        {
            ScopedI2c i2c(u"I2C1");
            EXPECT_EQ(i2c.get() != nullptr, c.made) << c.to;
            if (i2c.get()) {
                EXPECT_EQ(I2cOpen(i2c.get()), TRUE);
                i2c.Set(u"SlaveAddr", 0x50);
                EXPECT_EQ(I2cWrite(i2c.get(), nullptr, 0), 0);
            }
        }
        ::setenv("TANDREL_BOARD", TANDREL_TEST_BOARD, 1);
    }
}

TEST_F(Imx7, TheBusDriverMultiplexesThePadsOfItsRouting) {
    ScopedI2c i2c(u"I2C2");
    ASSERT_EQ(i2c.Set(u"IoScl", Sodimm(38)), TRUE);  // row 6: GPIO 98 and 99 in function 1
    ASSERT_EQ(i2c.Set(u"IoSda", Sodimm(36)), TRUE);
    ASSERT_EQ(I2cOpen(i2c.get()), TRUE);
    GpioHandle gpio = GpioInit(nullptr);
    ASSERT_NE(gpio, nullptr);
    EXPECT_EQ(GpioActiveOps().getAltFn(gpio, Gpio(98)), 1);
    EXPECT_EQ(GpioActiveOps().getAltFn(gpio, Gpio(99)), 1);
    GpioDeinit(gpio);
    // ...and selects the controller's inputs from them: I2C2_SCL and I2C2_SDA SELECT_INPUT
    // (0x303305DC, 0x303305E0) = 0, where the boot routing (GPIO 6 and 7) had 2.
    void* view = MapRegisters(0x30330000, 0x1000);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(READ_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(static_cast<BYTE*>(view) + 0x5DC)), 0u);
    EXPECT_EQ(READ_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(static_cast<BYTE*>(view) + 0x5E0)), 0u);
    Unmap(view);
    i2c.Set(u"SlaveAddr", 0x1A);
    EXPECT_EQ(I2cWrite(i2c.get(), nullptr, 0), 0);
}

TEST_F(Imx7, TheBusDriverTakesThePadOfTheNamedPinWhereTwoShareAFunction) {
    // Without a driver loaded at boot, I2C1's first open activates one with SODIMM 196 (GPIO 200)
    // for SCL and SODIMM 24 (GPIO 177) for SDA, both in function 3, which GPIO 176 also has.
    ce_testing::TempStateDir dir;
    std::string profile = WriteProfile("[[bus_drivers]]\ncontroller = \"I2C1\"\ndll = \"i2c_imx7.dll\"\n", "");
    ASSERT_FALSE(profile.empty());
    ::setenv("TANDREL_BOARD", profile.c_str(), 1);
    CeUseStateDir(dir.path());
    {
        GpioHandle gpio = GpioInit(nullptr);
        ASSERT_NE(gpio, nullptr);
        const INT sharedBefore = GpioActiveOps().getAltFn(gpio, Gpio(176));
        ScopedI2c i2c(u"I2C1");
        ASSERT_EQ(i2c.Set(u"IoSda", Sodimm(24)), TRUE);
        ASSERT_EQ(I2cOpen(i2c.get()), TRUE);
        EXPECT_EQ(GpioActiveOps().getAltFn(gpio, Gpio(200)), 3);
        EXPECT_EQ(GpioActiveOps().getAltFn(gpio, Gpio(177)), 3);
        EXPECT_EQ(GpioActiveOps().getAltFn(gpio, Gpio(176)), sharedBefore);
        GpioDeinit(gpio);
    }
    ::setenv("TANDREL_BOARD", TANDREL_TEST_BOARD, 1);
}

namespace {

std::uint64_t ThreadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1'000'000'000ull + static_cast<std::uint64_t>(t.tv_nsec);
}

}  // namespace

TEST_F(Imx7, WaitingOnAHeldBusLeavesTheProcessorFree) {
    Run("tandrel-board fault I2C2 hold-sda forever");
    ScopedI2c i2c(u"I2C2");
    ASSERT_EQ(I2cOpen(i2c.get()), TRUE);
    i2c.Set(u"SlaveAddr", 0x1A);
    const auto begin = std::chrono::steady_clock::now();
    const std::uint64_t cpuBefore = ThreadCpuNs();
    EXPECT_EQ(I2cWrite(i2c.get(), nullptr, 0), -1);  // the bus stays busy for the 100 ms time-out
    const std::uint64_t cpuNs = ThreadCpuNs() - cpuBefore;
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(100));
    EXPECT_LT(cpuNs, 20'000'000u) << "of 100 ms waited";
}

TEST_F(Imx7, AnAddressAboveSevenBitsReachesNoSlave) {
    // 0xD0 and 0xC8 cut to seven bits after the shift would be the EEPROM (0x50) and the sensor (0x48).
    ScopedI2c i2c(u"I2C1");
    ASSERT_EQ(I2cOpen(i2c.get()), TRUE);
    i2c.Set(u"RegisterAddrSize", 8);
    i2c.Set(u"RegisterAddr", 0x20);
    const BYTE value = 0x5A;
    i2c.Set(u"SlaveAddr", 0xD0);
    EXPECT_EQ(I2cWrite(i2c.get(), &value, 1), -1);
    EXPECT_TRUE(debug_.Contains("Slave address 0xD0 does not fit 7 bits")) << ::testing::PrintToString(debug_.Lines());
    i2c.Set(u"SlaveAddr", 0xC8);
    BYTE read = 0;
    EXPECT_EQ(I2cRead(i2c.get(), &read, 1), -1);
    EXPECT_TRUE(debug_.Contains("Slave address 0xC8 does not fit 7 bits"));
    EXPECT_TRUE(Trace("I2C1").empty());

    // The library refuses such an address before the SDK sees it; the SDK refuses it as well.
    // Its answer: the packet's result word says why, and no packet was carried out.
    HMODULE sdk = LoadLibraryW(u"i2csdk_imx7.dll");
    ASSERT_NE(sdk, nullptr);
    auto open = reinterpret_cast<PFN_I2COpenHandle>(GetProcAddressW(sdk, u"I2COpenHandle"));
    auto transfer = reinterpret_cast<PFN_I2CTransfer>(GetProcAddressW(sdk, u"I2CTransfer"));
    auto close = reinterpret_cast<PFN_I2CCloseHandle>(GetProcAddressW(sdk, u"I2CCloseHandle"));
    HANDLE handle = open(u"I2C1:");
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    BYTE registerByte = 0x00;
    LONG results[2] = {0, 0};
    I2C_PACKET packets[2] = {{0x50, I2C_RW_WRITE, 0, &registerByte, 1, 0, &results[0]},
                             {0x80, I2C_RW_READ, 0, &read, 1, 0, &results[1]}};
    I2C_TRANSFER_BLOCK block{packets, 2};
    EXPECT_EQ(transfer(handle, &block), FALSE);
    EXPECT_EQ(results[0], I2C_RESULT_NOT_CARRIED_OUT);
    EXPECT_EQ(results[1], I2C_RESULT_BAD_ADDRESS);
    EXPECT_TRUE(Trace("I2C1").empty());
    packets[1].byAddr = 0x7F;  // the highest 7-bit address goes out (nobody answers)
    EXPECT_EQ(transfer(handle, &block), FALSE);
    EXPECT_EQ(LastTransaction("I2C1"), "S 50W A 00 A Sr 7FR N P");
    close(handle);
    FreeLibrary(sdk);
}

namespace {

// A power cycle of the module, as another process makes it.
void PowerCycle() { BoardTest::Run("tandrel-board reset"); }

INT AltFn(DWORD gpio) {
    GpioHandle handle = GpioInit(nullptr);
    const INT function = handle ? GpioActiveOps().getAltFn(handle, Gpio(gpio)) : -1;
    if (handle) GpioDeinit(handle);
    return function;
}

}  // namespace

TEST_F(Imx7, ADriverActivatedBeforeAPowerCycleIsActiveAfterItWithItsRouting) {
    {
        ScopedI2c i2c(u"I2C2");
        ASSERT_EQ(i2c.Set(u"IoScl", Sodimm(38)), TRUE);  // row 6: GPIO 98 and 99 in function 1
        ASSERT_EQ(i2c.Set(u"IoSda", Sodimm(36)), TRUE);
        ASSERT_EQ(I2cOpen(i2c.get()), TRUE);
        ScopedI2c other(u"I2C3");  // row 8, its own routing too
        ASSERT_EQ(I2cOpen(other.get()), TRUE);
    }
    PowerCycle();
    EXPECT_TRUE(DeviceActive(u"I2C2:"));
    EXPECT_TRUE(DeviceActive(u"I2C3:"));
    EXPECT_EQ(AltFn(98), 1);
    EXPECT_EQ(AltFn(99), 1);
    // The driver has the pins of its key: the default pair of I2C2 is refused, row 6 opens and
    // reaches the wires.
    ScopedI2c byDefault(u"I2C2");
    EXPECT_EQ(I2cOpen(byDefault.get()), FALSE);
    ScopedI2c routed(u"I2C2");
    ASSERT_EQ(routed.Set(u"IoScl", Sodimm(38)), TRUE);
    ASSERT_EQ(routed.Set(u"IoSda", Sodimm(36)), TRUE);
    ASSERT_EQ(I2cOpen(routed.get()), TRUE);
    routed.Set(u"SlaveAddr", 0x1A);
    EXPECT_EQ(I2cWrite(routed.get(), nullptr, 0), 0);
    EXPECT_EQ(Run("tandrel /i 3 /s", nullptr), "");
    EXPECT_EQ(LastTransaction("I2C3"), "S 77W N P");
}

TEST_F(Imx7, TheDefaultRoutingRemovesARoutingLeftInTheKey) {
    ASSERT_FALSE(DeviceActive(u"I2C2:"));
    // What a process that wrote row 6's routing and died before loading the driver leaves.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn\\I2C2", 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    for (auto [name, value] : {std::pair{"SclPin", 38u}, {"SclAf", 1u}, {"SdaPin", 36u}, {"SdaAf", 1u}}) {
        ASSERT_EQ(RegWriteDword(key, name, value), TRUE);
    }
    RegCloseKey(key);
    const INT sclBefore = AltFn(98);

    ScopedI2c i2c(u"I2C2");
    ASSERT_EQ(I2cOpen(i2c.get()), TRUE);
    EXPECT_EQ(KeyValues(u"Drivers\\BuiltIn\\I2C2"),
              (std::vector<std::string>{"Dll=i2c_imx7.dll", "Prefix=I2C", "Instance=1", "Index=2"}));
    EXPECT_EQ(AltFn(98), sclBefore);  // row 6's pads were not taken
    EXPECT_EQ(Run("tandrel /i 2 /s"), "0x1a\r\n");
    PowerCycle();
    EXPECT_EQ(Run("tandrel /i 2 /s"), "0x1a\r\n");
}

namespace {

// Processes that open I2C2 (its driver not loaded yet) at the same moment and probe its
// register file; true when every one of them succeeded.
bool ConcurrentFirstUsers(int users) {
    int release[2];
    if (::pipe(release) != 0) return false;
    std::vector<pid_t> children;
    for (int i = 0; i < users; ++i) {
        pid_t child = ::fork();
        if (child == 0) {
            ::close(release[1]);
            char byte;
            (void)!::read(release[0], &byte, 1);  // returns when the parent closes its end
            I2cHandle i2c = I2cInit(u"I2C2");
            bool ok = i2c && I2cOpen(i2c) == TRUE && I2cSetParam(i2c, u"SlaveAddr", 0x1A, TRUE) == TRUE &&
                I2cWrite(i2c, nullptr, 0) == 0;
            ::_exit(ok ? 0 : 1);
        }
        if (child > 0) children.push_back(child);
    }
    ::close(release[0]);
    ::close(release[1]);
    bool all = children.size() == static_cast<std::size_t>(users);
    for (pid_t child : children) {
        int status = 0;
        all = ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && all;
    }
    return all;
}

}  // namespace

TEST_F(Imx7, ConcurrentFirstUsersOfABusAllSucceed) {
    const std::string profile = WriteProfile("module_type", "pacing = false\nmodule_type");
    ASSERT_FALSE(profile.empty());
    ::setenv("TANDREL_BOARD", profile.c_str(), 1);
    ce_testing::TempStateDir dir;  // the first round also has a new registry to make
    bool first = true;
    for (int users : {2, 3}) {
        int failed = 0;
        for (int round = 0; round < 50; ++round, first = false) {
            if (!first) {
                // A power cycle with I2C2's key gone: its driver is not loaded again.
                RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn\\I2C2");
                std::string error;
                ASSERT_TRUE(sim::Board::PowerCycle(dir.path(), error)) << error;
            }
            if (!ConcurrentFirstUsers(users)) ++failed;
        }
        EXPECT_EQ(failed, 0) << "rounds of " << users << " users that failed";
    }
    ::setenv("TANDREL_BOARD", TANDREL_TEST_BOARD, 1);
}

TEST_F(Imx7, AControllerWhosePadsAreSwitchedAwayLeavesNothingInTheTrace) {
    ScopedI2c i2c(u"I2C1");
    ASSERT_EQ(I2cOpen(i2c.get()), TRUE);
    i2c.Set(u"SlaveAddr", 0x50);
    GpioHandle gpio = GpioInit(nullptr);
    ASSERT_NE(gpio, nullptr);
    GpioSetAsGpio(gpio, Sodimm(196));  // SCL and SDA of I2C1 become GPIOs
    GpioSetAsGpio(gpio, Sodimm(194));
    EXPECT_EQ(I2cWrite(i2c.get(), nullptr, 0), -1);  // no slave sees the address
    EXPECT_TRUE(Trace("I2C1").empty());
    EXPECT_TRUE(debug_.Contains("I2CTransfer: I2C1: the controller's pads are not connected to it"));
    GpioActiveOps().setAltFn(gpio, Sodimm(196), 3);  // back to the controller
    GpioActiveOps().setAltFn(gpio, Sodimm(194), 3);
    EXPECT_EQ(I2cWrite(i2c.get(), nullptr, 0), 0);
    EXPECT_EQ(Trace("I2C1"), (std::vector<std::string>{"S 50W A P"}));
    GpioDeinit(gpio);
}
