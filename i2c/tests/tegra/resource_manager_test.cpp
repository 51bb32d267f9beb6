// The resource-manager bus of the Tegra modules (instance 9): its power I2C bus carries a
// power-management register file at 0x34 and an EEPROM at 0x56.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string_view>
#include <sys/wait.h>
#include <thread>

#include "board_fixture.h"
#include "ce/modules.h"
#include "ce/nvrm.h"
#include "i2c_failure.h"
#include "nv_i2c.h"
#include "probe_cases.h"

namespace {

// Drives the resource-manager transfers in three ways: through an opened library handle, through
// entry points looked up in libnvrm.dll, and through the tandrel program as a separate process.
// The fixture opens instance 9 and aims it at the EEPROM; its Read and Write then set the register
// address and transfer. Results are checked against return values, the recorded wire transactions
// and captured debug lines. The tests on plain BoardTest open what they need themselves. Writes
// that are read back from the EEPROM are followed by a wait for its write cycle.
constexpr std::string_view kBoard = TANDREL_TEST_BOARD;
constexpr bool kTegra2 = kBoard == "tegra2";
// Names the trace that Trace and LastTransaction read for instance 9.
constexpr const char* kBus = "I2C9";

// Past the EEPROM's write cycle (5 ms).
void AfterWriteCycle() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }

// A command line's standard output and error together, and its exit code.
std::string RunWithStderr(const std::string& command, int* exitCode) {
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    std::string output;
    char buffer[4096];
    std::size_t n;
    while (pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    int status = pipe ? ::pclose(pipe) : -1;
    *exitCode = WIFEXITED(status) ? static_cast<signed char>(WEXITSTATUS(status)) : -1000;
    return output;
}

// The search resumes one character after the last match, so overlapping matches count too: "aa"
// occurs twice in "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

}  // namespace

// The handle is built with the fixture, before SetUp opens it. Settings stay on the handle between
// transfers, so a test that changes the slave address or a width changes it for the rest of that
// test.
class ResourceManagerBus : public BoardTest {
protected:
    void SetUp() override {
        ASSERT_NE(i2c_.get(), nullptr);
        ASSERT_EQ(I2cOpen(i2c_.get()), TRUE);
        i2c_.Set(u"SlaveAddr", 0x56);
    }
    void TearDown() override { I2cClose(i2c_.get()); }
    // Sets the register address first, as I2cRead takes it from the handle and not as an argument.
    // Returns the count of bytes read, or -1.
    LONG Read(DWORD registerAddr, BYTE* bytes, DWORD length) {
        i2c_.Set(u"RegisterAddr", registerAddr);
        return I2cRead(i2c_.get(), bytes, length);
    }
    LONG Write(DWORD registerAddr, std::initializer_list<BYTE> bytes) {
        i2c_.Set(u"RegisterAddr", registerAddr);
        return I2cWrite(i2c_.get(), bytes.begin(), static_cast<DWORD>(bytes.size()));
    }
    ScopedI2c i2c_{u"I2C9"};
};

TEST_F(ResourceManagerBus, InstanceNineIsTheResourceManagerPins) {
    EXPECT_EQ(i2c_.Get(u"IoScl"), Gpio(206));
    EXPECT_EQ(i2c_.Get(u"IoSda"), Gpio(207));
    EXPECT_EQ(i2c_.Get(u"BitRateHz"), 100000u);
    // Still the initial value, because SetUp sets just the slave address; a Read or Write before
    // this line would replace it.
    EXPECT_EQ(i2c_.Get(u"RegisterAddr"), 0xFFFFFFFFu);
}

TEST_F(ResourceManagerBus, WriteIsOneRecordAndReadTwoJoinedByARepeatedStart) {
    ASSERT_EQ(Write(0x10, {0xAB, 0xCD}), 2);
    EXPECT_EQ(LastTransaction(kBus), "S 56W A 10 A AB A CD A P");
    // The EEPROM may still be busy storing the two bytes and would then not acknowledge the read.
    AfterWriteCycle();
    BYTE bytes[2] = {};
    ASSERT_EQ(Read(0x10, bytes, 2), 2);
    EXPECT_EQ(LastTransaction(kBus), "S 56W A 10 A Sr 56R A AB A CD N P");
    EXPECT_EQ(bytes[0], 0xAB);
    EXPECT_EQ(bytes[1], 0xCD);
}

TEST_F(ResourceManagerBus, OneRegisterByteWhateverTheAddressWidths) {
    // Only the low byte of the register address goes out, and the widths do not apply.
    i2c_.Set(u"SlaveAddr", 0x34);
    // On the register-level controllers these two settings would send two bytes, 0x34 then 0x12.
    // Here the trace shows 0x34 alone.
    i2c_.Set(u"RegisterAddrSize", 16);
    i2c_.Set(u"RegisterAddrLE", 1);
    ASSERT_EQ(Write(0x1234, {0x5A}), 1);
    EXPECT_EQ(LastTransaction(kBus), "S 34W A 34 A 5A A P");
    // A size of 0 does not drop the register byte either: the read finds the 0x5A just written at
    // 0x34.
    i2c_.Set(u"RegisterAddrSize", 0);
    BYTE value = 0;
    ASSERT_EQ(Read(0x34, &value, 1), 1);
    EXPECT_EQ(value, 0x5A);
    // A 10-bit slave address goes out shifted as a 7-bit one: 0x1B4 becomes 0x368, which cut
    // to a byte would address the register file at 0x34, so the library refuses it.
    i2c_.Set(u"SlaveAddrSize", 10);
    i2c_.Set(u"SlaveAddr", 0x1B4);
    // The trace length tells a refusal from a failed transfer: both return -1, but a refused one
    // adds no transaction. Cut to a byte, 0x368 would be 0x68, which is 0x34 shifted left by one.
    std::size_t before = Trace(kBus).size();
    EXPECT_EQ(Read(0x00, &value, 1), -1);
    EXPECT_EQ(Trace(kBus).size(), before);
}

TEST_F(ResourceManagerBus, NineBytesAtMostAndNothingSentBeyond) {
    BYTE bytes[10] = {};
    EXPECT_EQ(Read(0x00, bytes, 9), 9);
    // Taken after the nine-byte read so that its transaction is not counted. Of the three calls
    // that follow, the two with ten bytes add nothing and the nine-byte write adds one.
    std::size_t before = Trace(kBus).size();
    EXPECT_EQ(Read(0x00, bytes, 10), -1);
    EXPECT_EQ(I2cWrite(i2c_.get(), bytes, 10), -1);
    EXPECT_EQ(Write(0x00, {1, 2, 3, 4, 5, 6, 7, 8, 9}), 9);
    EXPECT_EQ(Trace(kBus).size(), before + 1);
}

TEST_F(ResourceManagerBus, FailedTransfersNameTheirCause) {
    struct Case {
        const char* fault;  // set with tandrel-board before the transfer, or null
        DWORD slave;
        bool read;
        const char* wire;
        I2cFailureCause cause;
    };
    const Case cases[] = {
        {nullptr, 0x22, true, "S 22W N P", I2cFailureCause::AddressNack},
        {nullptr, 0x22, false, "S 22W N P", I2cFailureCause::AddressNack},
        {"nack 0x56 1", 0x56, true, "S 56W A 10 N P", I2cFailureCause::DataNack},  // its register byte
        {"arbitration 1", 0x56, true, nullptr, I2cFailureCause::ArbitrationLost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault ? c.fault : "no fault");
        if (c.fault) Run(std::string("tandrel-board fault I2C9 ") + c.fault);
        i2c_.Set(u"SlaveAddr", c.slave);
        BYTE value = 0;
        EXPECT_EQ(c.read ? Read(0x10, &value, 1) : Write(0x10, {1}), -1);
        EXPECT_EQ(I2cLastFailure().cause, c.cause);
        EXPECT_EQ(I2cLastFailure().byteIndex, 0u);
        if (c.wire) { EXPECT_EQ(LastTransaction(kBus), c.wire); }
        Run("tandrel-board fault I2C9 clear");
    }
}

// The scan's probe is a one-byte read: nothing is written to the power-management chip.
TEST_F(ResourceManagerBus, TheProbeReadsOneByteAndWritesNothing) {
    ExpectProbes(i2c_.get(), kBus, {{0x34, 1, "S 34R A 00 N P"}, {0x22, 0, "S 22R N P"}, {0x56, 1, "S 56R A FF N P"}});
}

TEST_F(BoardTest, TheLibrarysResultsAndTheirTexts) {
    HMODULE library = LoadLibraryW(u"libnvrm.dll");
    ASSERT_NE(library, nullptr);
    auto open = reinterpret_cast<PFN_NvRmOpen>(GetProcAddressW(library, u"NvRmOpen"));
    auto i2cOpen = reinterpret_cast<PFN_NvRmI2cOpen>(GetProcAddressW(library, u"NvRmI2cOpen"));
    auto transaction = reinterpret_cast<PFN_NvRmI2cTransaction>(GetProcAddressW(library, u"NvRmI2cTransaction"));
    ASSERT_TRUE(open && i2cOpen && transaction);
    NvRmDeviceHandle device = nullptr;
    ASSERT_EQ(open(&device, 0), 0u);
    NvRmI2cHandle i2c = nullptr;
    // The other SoC's module and instance are not this module's.
    EXPECT_EQ(i2cOpen(device, kTegra2 ? 12 : 13, kTegra2 ? 4 : 0, &i2c), NVRM_ERR_BAD_PARAMETER);
    ASSERT_EQ(i2cOpen(device, kTegra2 ? 13 : 12, kTegra2 ? 0 : 4, &i2c), 0u);

    BYTE data[2] = {0x00, 0x00};
    NvRmI2cTransactionInfo probe{NVRM_I2C_WRITE, 1, 0x22 << 1, 0};
    DWORD notFound = transaction(i2c, 0, 1000, 100, data, 1, &probe, 1);
    EXPECT_EQ(notFound, NVRM_ERR_I2C_SLAVE_NOT_FOUND);
    NvRmI2cTransactionInfo tooLong{NVRM_I2C_WRITE, 2, 0x56 << 1, 0};
    EXPECT_EQ(transaction(i2c, 0, 1000, 100, data, 1, &tooLong, 1), NVRM_ERR_BAD_PARAMETER);
    EXPECT_EQ(transaction(nullptr, 0, 1000, 100, data, 1, &probe, 1), NVRM_ERR_BAD_PARAMETER);

    struct Text {
        DWORD code;
        const char* line;
    };
    const Text texts[] = {
        {notFound, "\r\nNvI2C:Error: I2C Slave not found"},     {0, "\r\nNvI2C:Error: no error"},
        {2, "\r\nNvI2C:Error: parameter values violated"},      {5, "\r\nNvI2C:Error: timeout"},
        {8, "\r\nNvI2C:Error: last read call is notcompleted"}, {0x45000, "\r\nNvI2C:Error: I2C read failed"},
        {0x45001, "\r\nNvI2C:Error: I2C write failed"},         {0x45004, "\r\nNvI2C:Error: I2C internal error"},
        {0x45005, "\r\nNvI2C:Error: I2C arbitration failed"},   {0x45002, "\r\nNvI2C:Error unknown"},
    };
    for (const Text& text : texts) {
        DebugCapture capture;
        nv_i2c::NvI2cErrorText(text.code);
        EXPECT_EQ(capture.Lines(), std::vector<std::string>{text.line}) << std::hex << text.code;
    }
    FreeLibrary(library);
}

TEST_F(BoardTest, CommandLineScansReadsAndWritesThePowerBus) {
    // The scan finds both devices of the bus, in ascending order of address.
    EXPECT_EQ(Run("tandrel /i 9 /s"), "0x34\r\n0x56\r\n");
    Run("tandrel /i 9 /a 0x56 /w 0x20 0x5A");
    AfterWriteCycle();
    // This is a new process, so the value has to come from the EEPROM and not from memory of the
    // write. The transaction below confirms the read on the wire.
    EXPECT_EQ(Run("tandrel /i 9 /a 0x56 /r 0x20"), "0x5a\r\n");
    EXPECT_EQ(LastTransaction(kBus), "S 56W A 20 A Sr 56R A 5A N P");
}

// A module whose system lacks the library, or one of its entry points: instance 9 still gets
// a handle, names what is missing and fails its transfers.
TEST_F(BoardTest, WithoutTheLibraryInstanceNineFailsVisibly) {
    std::string preset = Run(std::string("tandrel-board presets --toml ") + TANDREL_TEST_BOARD);
    ASSERT_NE(preset.find("\"libnvrm.dll\""), std::string::npos);
    struct Case {
        std::string from, to;
        std::vector<const char*> missing;
    };
    const Case cases[] = {
        {", \"libnvrm.dll\"", "", {"NvRmOpen", "NvRmClose", "NvRmI2cOpen", "NvRmI2cClose", "NvRmI2cTransaction"}},
        {"libraries = [",
         "missing_exports = [\"libnvrm.dll:NvRmI2cTransaction\"]\nlibraries = [",
         {"NvRmI2cTransaction"}},
    };
    for (const Case& c : cases) {
        std::string profile = preset;
        profile.replace(profile.find(c.from), c.from.size(), c.to);
        std::string path = state_.path() + "/lacking.toml";
        std::ofstream(path) << profile;
        int exitCode = 0;
        std::string output =
            RunWithStderr("TANDREL_BOARD=" + path + " TANDREL_STATE_DIR=" + state_.path() +
                              "/lacking TANDREL_DEBUG=stderr " + ce_testing::BinDir() + "/tandrel /i 9 /a 0x56 /r 0",
                          &exitCode);
        EXPECT_EQ(exitCode, 1);
        EXPECT_NE(output.find("0x0\r\n"), std::string::npos) << output;
        // Once for the handle of the saved instance the program starts with, once for /i 9.
        EXPECT_EQ(Count(output, "Failed to get address of"), 2 * c.missing.size()) << output;
        for (const char* entry : c.missing) {
            EXPECT_NE(output.find(std::string("I2C Error: NvI2C, 36: Failed to get address of ") + entry),
                      std::string::npos)
                << entry;
        }
    }
}

TEST_F(BoardTest, DefaultsAndParameterChecksOfTheTegraHandles) {
    {
        // I2C0 has no row: its pins stay unset and its open fails.
        ScopedI2c none(u"I2C0");
        ASSERT_NE(none.get(), nullptr);
        EXPECT_TRUE(
            debug_.Contains("I2C Info: i2c_teg, 777: Could not find default pin configuration for instance 0\r\n"));
        EXPECT_EQ(none.Get(u"IoScl"), 0xFFFF0000u);
        EXPECT_EQ(I2cOpen(none.get()), FALSE);
        EXPECT_TRUE(debug_.Contains("I2C Error: i2c_teg, 645: Illegal Io configuration\r\n"));
    }
    ScopedI2c i2c(u"I2C9");
    struct Case {
        const WCHAR* name;
        DWORD value;
        BOOL accepted;
        const char* line;  // logged on refusal, or null
    };
    const Case cases[] = {
        {u"BitRateHz", 9999, FALSE, nullptr},
        {u"BitRateHz", 3400001, FALSE, nullptr},
        {u"BitRateHz", 10000, TRUE, nullptr},
        {u"BitRateHz", 3400000, TRUE, nullptr},
        {u"SlaveAddrSize", 8, FALSE,
         "I2C Error: i2c_teg, 718: Invalid size, only 7 and 10 bits addresses are supported\r\n"},
        {u"SlaveAddrSize", 10, TRUE, nullptr},
        {u"RegisterAddrSize", 33, FALSE, "I2C Error: i2c_teg, 724: Invalid size, size range is 0-32\r\n"},
        {u"RegisterAddrSize", 32, TRUE, nullptr},
    };
    for (const Case& c : cases) {
        DebugCapture capture;
        EXPECT_EQ(i2c.Set(c.name, c.value), c.accepted) << c.value;
        if (c.line)
            EXPECT_TRUE(capture.Contains(c.line)) << c.line;
        else
            EXPECT_TRUE(capture.Lines().empty()) << c.value;
    }
}
