// End-to-end: the built tandrel, each run in a fresh state folder.
#include <gtest/gtest.h>
#include <link.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "built_program.h"
#include "ce/files.h"
#include "ce/module_state.h"
#include "ce/registry.h"
#include "command_line.h"
#include "cpu_id.h"
#include "i2c_backend.h"
#include "state_dir_fixture.h"

namespace {

using ce_testing::ProcessResult;

// Reads in binary mode so that the \r\n line ends stay as written. A file that cannot be opened
// gives an empty string.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class TandrelCli : public ce_testing::FreshModuleTest {
protected:
    ProcessResult run(const std::vector<std::string>& words, const std::vector<std::string>& extra = {},
                      const std::vector<std::string>& wrapper = {}) {
        return ce_testing::RunBuiltProgram(state_.path(), "tandrel", words, extra, wrapper);
    }
};

TEST_F(TandrelCli, HelpInAnySpellingPrintsTheUsageByteForByte) {
    ProcessResult r = run({"/H", "/help", "/hx"});
    std::string usage = "Tandrel V1.3\r\n\r\nUsage:\r\n"
                        "/i[nstance] Instance\tSet I2C Instance to use\r\n"
                        "/a[ddress] Address\tSet I2C Slave Address to use\r\n"
                        "/s[can]\t\tScan I2C Bus for Slaves\r\n"
                        "/r[ead] Register\tI2C Read of Register\r\n"
                        "/w[rite] Register Data\tI2C Write of Register with Data memory\r\n"
                        "/h[elp]\t\tThis help\r\n";
    EXPECT_EQ(r.out, usage + usage + usage);
    EXPECT_EQ(r.exitCode, 1);
}

TEST_F(TandrelCli, QuotedValueStaysOneWordAndQuotesVanishInsideWords) {
    // Split at its blank, the value would make /h a word of its own.
    EXPECT_EQ(run({"/a", "1 /h"}).out, "");
    // No shell is involved, so these quotes reach the program as characters. Dropping them turns
    // /"h"x into /hx, which counts as help.
    EXPECT_EQ(run({"/\"h\"x"}).out, kUsageText);
    EXPECT_EQ(run({"\"/h\"", ""}).out, kUsageText);
}

TEST_F(TandrelCli, UnknownWordPrintsNothing) {
    ProcessResult r = run({"hello"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 1);
}

// Presets of families for which this build has no I2C back-end: no handle, so the scan
// prints nothing, a read prints 0x0 and a write does nothing; standard error says why.
TEST_F(TandrelCli, FamiliesWithoutBackEndScanNothingAndReadZero) {
    struct Preset {
        const char* board;
        int family;
    };
    constexpr std::array<Preset, 5> presets = {{{"pxa", CpuFamilyPxa},
                                                {"tegra2", CpuFamilyTegra},
                                                {"vybrid", CpuFamilyVybrid},
                                                {"imx6", CpuFamilyImx6},
                                                {"imx7", CpuFamilyImx7}}};
    std::vector<std::string> boards;
    for (const Preset& preset : presets) {
        if (preset.family == CpuFamilyPxa || !I2cBackendForFamily(preset.family)) boards.push_back(preset.board);
    }
    // A processor the platform does not recognise (family -1).
    std::string unknownProfile = state_.path() + "/unknown-soc.toml";
    std::ofstream(unknownProfile) << "module_type = \"zentaro\"\nmain_id = 0x41123450\nlibraries = [\"coredll.dll\"]\n";
    boards.push_back(unknownProfile);

    for (const std::string& board : boards) {
        ce_testing::TempStateDir fresh;
        ProcessResult r =
            run({"/s", "/a", "0x50", "/r", "0", "/w", "1", "2", "/i", "3", "/r", "1"}, {"TANDREL_BOARD=" + board});
        EXPECT_EQ(r.out, "0x0\r\n0x0\r\n") << board << ": " << r.err;
        // The board itself was fine: what failed are the operations, each in its line.
        EXPECT_EQ(r.err,
                  "tandrel: I2C1: scan failed: no such instance\n"
                  "tandrel: I2C1: read of register 0x0 failed: no such instance\n"
                  "tandrel: I2C1: write of 0x2 to register 0x1 failed: no such instance\n"
                  "tandrel: I2C3: read of register 0x1 failed: no such instance\n")
            << board;
        EXPECT_EQ(r.exitCode, 1) << board;
    }
}

TEST_F(TandrelCli, ADamagedHardwareStateIsReportedOnceAndLaidOutAnew) {
    const ProcessResult healthy = run({"/s"});
    // With an empty reference the comparisons below would also hold for a program that prints
    // nothing.
    ASSERT_NE(healthy.out, "");
    // Everything after the header's page as a disk error might leave it.
    {
        // Opening for both reading and writing keeps the existing content; std::ios::out alone
        // would empty the file.
        std::fstream state(state_.path() + "/hardware.state", std::ios::in | std::ios::out | std::ios::binary);
        state.seekg(0, std::ios::end);
        const std::streamoff size = state.tellg();
        // Must hold before the subtraction below: a smaller file would give a negative count,
        // which becomes a huge size after the cast.
        ASSERT_GT(size, 4096);
        state.seekp(4096);
        const std::string junk(static_cast<std::size_t>(size - 4096), '\xFF');
        state.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    const ProcessResult after = run({"/s"});
    EXPECT_EQ(after.out, healthy.out);
    EXPECT_EQ(after.exitCode, 1);
    // A third run shows that the new layout was really saved; the log check below then shows that
    // it caused no second report.
    EXPECT_EQ(run({"/s"}).out, healthy.out);
    const std::string log = readAll(state_.path() + "/debug.log");
    const std::string report = state_.path() + "/hardware.state: the hardware state of ";
    const std::size_t at = log.find(report);
    EXPECT_NE(at, std::string::npos) << log;
    // The search resumes one character after the first hit, so it finds only a further report.
    EXPECT_EQ(log.find(report, at + 1), std::string::npos) << "reported once: " << log;
    EXPECT_NE(log.find("was damaged; laid out anew"), std::string::npos) << log;
}

TEST_F(TandrelCli, BadWordsAreHandled) {
    std::vector<std::string> words;
    for (int i = 0; i < 10000; ++i) words.push_back(i % 2 ? "word" : "");
    words.push_back("/h");
    EXPECT_EQ(run(words).out, kUsageText);

    ProcessResult huge = run(
        {"/a", std::string(100000, '9'), "/r", "-" + std::string(100000, '1'), "/i", "0x", std::string(100000, 'x')},
        {"TANDREL_BOARD=pxa"});
    EXPECT_EQ(huge.out, "0x0\r\n");
    EXPECT_EQ(huge.exitCode, 1);
}

TEST_F(TandrelCli, JunkSettingsFileIsReadAndLeftAlone) {
    std::string junk = "[i2c]\n" + std::string(5000, 'k') + "=" + std::string(5000, 'v') + "\ndatawidth=";
    // The explicit length 6 is needed because the bytes begin with a NUL, at which a plain literal
    // would end.
    junk += std::string("\0\xff\x01=\n[", 6) + std::string(3000, '[') + "\ninstance=7\n";
    std::FILE* file = CeOpenModuleFile("\\Windows\\Tandrel.ini", "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(junk.data(), 1, junk.size(), file);
    std::fclose(file);
    ProcessResult r = run({"/h"});
    EXPECT_EQ(r.out, kUsageText);
    EXPECT_EQ(r.exitCode, 1);
    // Compares every byte, so a program that rewrites or tidies its settings on the way out fails
    // here.
    EXPECT_EQ(readAll(CeModulePathToHost("\\Windows\\Tandrel.ini")), junk);
}

TEST_F(TandrelCli, UsageNeedsNoStateFolder) {
    // A state folder below a plain file cannot be made.
    std::ofstream(state_.path() + "/plain") << "x";
    const std::string folder = state_.path() + "/plain/state";
    for (const char* board : {"imx7", "imx6", "vybrid"}) {
        SCOPED_TRACE(board);
        const std::vector<std::string> environment{"TANDREL_STATE_DIR=" + folder,
                                                   std::string("TANDREL_BOARD=") + board};
        ProcessResult help = run({"/h"}, environment);
        EXPECT_EQ(help.out, kUsageText);
        EXPECT_EQ(help.exitCode, 1);
        // What needs the module fails, and says why.
        ProcessResult scan = run({"/h", "/s", "/a", "0x50", "/w", "0", "1"}, environment);
        EXPECT_EQ(scan.out, kUsageText);
        EXPECT_NE(scan.err.find("cannot create the state folder " + folder), std::string::npos) << scan.err;
    }
}

TEST_F(TandrelCli, ATracerThatIsNoDebuggerNeverStopsTheProgram) {
    // A read of no data bytes fails with an Error line, which asks for a debug break.
    std::FILE* file = CeOpenModuleFile("\\Windows\\Tandrel.ini", "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("[i2c]\ndatawidth=0\n", file);
    std::fclose(file);
    // (A leak check cannot run in a traced process: in a sanitizer build it would end the run.)
    ProcessResult r =
        run({"/a", "0x50", "/r", "0"}, {"ASAN_OPTIONS=detect_leaks=0"}, {"strace", "-f", "-o", "/dev/null"});
    if (r.err.find("strace:") != std::string::npos && r.out.empty())
        GTEST_SKIP() << "strace cannot trace here: " << r.err;
    EXPECT_EQ(r.out, "0x0\r\n");
    EXPECT_EQ(r.exitCode, 1) << r.err;
}

TEST_F(TandrelCli, ARunAppliesTheStoredParametersWhileAnotherProcessHoldsTheRegistrysWriteLock) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Velmora\\I2C1", 0, nullptr, 0, 0, nullptr, &key, nullptr),
              static_cast<LONG>(ERROR_SUCCESS));
    const char16_t marker[] = u"fast";  // a text where a number belongs: said at level Info
    ASSERT_EQ(RegSetValueExW(key, u"BitRateHz", 0, REG_SZ, reinterpret_cast<const BYTE*>(marker), sizeof marker),
              static_cast<LONG>(ERROR_SUCCESS));
    RegCloseKey(key);
    run({"/a", "0x50", "/r", "0"});  // powers the module on: its boot drivers' keys are written then

    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(CeStatePath("registry.db").c_str(), &writer), SQLITE_OK);
    // IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first write.
    // Other connections can still read.
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto start = std::chrono::steady_clock::now();
    ProcessResult r = run({"/a", "0x50", "/r", "0"}, {"TANDREL_DEBUG=stderr"});
    const auto took = std::chrono::steady_clock::now() - start;
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);

    // A run takes milliseconds; waiting for the lock would take the registry's whole busy time (5 s).
    EXPECT_LT(took, std::chrono::milliseconds(2500));
    EXPECT_EQ(r.out, "0xff\r\n");  // the EEPROM as it comes
    EXPECT_EQ(r.exitCode, 1);
    // Proves that the stored parameters were read while the lock was held; a run that skipped the
    // registry would be just as quick. The line reaches standard error because of
    // TANDREL_DEBUG=stderr.
    EXPECT_NE(r.err.find("I2C Info: config_parser, 118: Wrong Registry Data Type for BitRateHz, expected REG_DWORD"),
              std::string::npos)
        << r.err;
}

// Whether the program file asks for a dynamic loader: one that does not maps no library when it
// starts (linked statically), and the loader's trace is then empty.
bool NamesALoader(const std::string& path) {
    const std::string image = readAll(path);
    ElfW(Ehdr) header{};
    if (image.size() < sizeof header) return false;
    std::memcpy(&header, image.data(), sizeof header);
    for (std::size_t i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        const std::size_t at = header.e_phoff + i * header.e_phentsize;
        if (at + sizeof segment > image.size()) return false;
        std::memcpy(&segment, image.data() + at, sizeof segment);
        if (segment.p_type == PT_INTERP) return true;
    }
    return false;
}

TEST_F(TandrelCli, CommandLineRunLoadsNoGuiLibrary) {
    ProcessResult r = run({"/a", "0x50", "/r", "0"}, {"LD_DEBUG=libs"});
    EXPECT_EQ(r.exitCode, 1);
    if (NamesALoader(ce_testing::BinDir() + "/tandrel")) {
        ASSERT_NE(r.err.find("calling init"), std::string::npos) << "no loader trace";
    }
    for (const char* gui : {"libQt", "libX11", "libxcb", "libwayland", "libGL", "qt6", "platforms/"}) {
        EXPECT_EQ(r.err.find(gui), std::string::npos) << gui;
    }
}

}  // namespace
