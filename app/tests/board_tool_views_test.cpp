// What tandrel-board shows of the module after the program ran: the registry and the system
// information, each run as the real programs in the test's state folder.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "i2c.h"
#include "state_dir_fixture.h"

namespace {

// The exit code is -1 when the pipe could not be opened or the command did not exit normally.
struct ProgramRun {
    int exitCode;
    std::string output;  // standard output and standard error
};

// Runs a built program with shell words on a board; the module is the test's state folder
// unless `stateDir` names another.
ProgramRun Program(const std::string& program, const std::string& words, const std::string& board,
                   const std::string& stateDir = "") {
    // The board and folder are quoted, but words goes to the shell as it stands, so it splits into
    // arguments and must carry its own quotes where needed. Without a folder, the command inherits
    // the test's environment.
    const std::string command = "TANDREL_BOARD='" + board + "' " +
        (stateDir.empty() ? "" : "TANDREL_STATE_DIR='" + stateDir + "' ") + ce_testing::BinDir() + "/" + program + " " +
        words + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {-1, ""};
    std::string output;
    std::array<char, 4096> chunk{};
    // Output is drained to its end before pclose waits, so a program with much to say cannot block
    // on a full pipe.
    for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;) output.append(chunk.data(), n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// A fresh module for each test matters here, since the registry test first expects a registry
// without keys.
class BoardToolViews : public ce_testing::FreshModuleTest {};

TEST_F(BoardToolViews, RegistryShowsTheBusDriverKeyAndPersistedParameters) {
    // This has to run before the program does: it shows that viewing the registry adds no keys by
    // itself.
    const ProgramRun empty = Program("tandrel-board", "registry", "imx7");
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_EQ(empty.output, "HKEY_LOCAL_MACHINE\n");

    // Besides checking the value read, this run leaves behind the driver keys that the next view
    // expects.
    EXPECT_EQ(Program("tandrel", "/i 1 /a 0x50 /r 0", "imx7").output, "0xff\r\n");
    const ProgramRun drivers = Program("tandrel-board", "registry", "imx7");
    EXPECT_EQ(drivers.exitCode, 0);
    EXPECT_EQ(drivers.output,
              "HKEY_LOCAL_MACHINE\n"
              "  Drivers\n"
              "    BuiltIn\n"
              "      I2C1\n"
              "        Dll = REG_SZ \"i2c_imx7.dll\"\n"
              "        Prefix = REG_SZ \"I2C\"\n"
              "        Instance = REG_DWORD 0x00000000 (0)\n"
              "        Index = REG_DWORD 0x00000001 (1)\n");

    // A library user that stores a parameter (the program itself never does).
    I2cHandle handle = I2cInit(u"I2C1");
    // The library runs inside the test process and the viewer in its own, so the stored parameter
    // is seen only if it reaches the shared state folder.
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(I2cSetParam(handle, I2cParamBitRateHz, 400000, FALSE));
    I2cDeinit(handle);
    // The single quotes are for the shell, which would otherwise swallow the backslash between the
    // key names.
    const ProgramRun parameters = Program("tandrel-board", "registry 'HKEY_LOCAL_MACHINE\\SOFTWARE'", "imx7");
    EXPECT_EQ(parameters.exitCode, 0);
    EXPECT_EQ(parameters.output,
              "HKEY_LOCAL_MACHINE\\SOFTWARE\n"
              "  Velmora\n"
              "    I2C1\n"
              "      BitRateHz = REG_DWORD 0x00061A80 (400000)\n");

    // The key is given with a forward slash and without its root; the message shows it with both
    // the root and backslashes. A missing key gives exit code 1.
    const ProgramRun missing = Program("tandrel-board", "registry Drivers/Nothing", "imx7");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.output, "tandrel-board: no registry key HKEY_LOCAL_MACHINE\\Drivers\\Nothing\n");
}

// Every preset shows its nine rows; the values follow from each preset's board records by hand.
TEST_F(BoardToolViews, SysinfoOnEachPreset) {
    // The fields hold the printed text, not numbers, so padding, letter case and words such as
    // "unavailable" are compared too.
    struct Case {
        const char* board;
        const char* pid8;
        const char* serial;
        const char* pid8Serial8;
        const char* mac;
        const char* eboot;
        const char* buildDate;
        const char* ramMB;
        const char* flashMB;
    };
    // The columns depend on each other. For imx7, the upper half of 0x00271100 is 0x0027, or 39 in
    // decimal, which gives "0039"; then come "1100" and the serial in eight digits, making
    // 0039110000000001. The MAC ends in the same serial, as 000001. A new row has to keep these
    // relations.
    const Case cases[] = {
        {"imx7", "0x00271100", "1", "0039110000000001", "025444000001", "0x0104FF21", "Unknown Date", "1024", "4096"},
        {"imx6", "0x001B1100", "2", "0027110000000002", "025444000002", "0x0104FF21", "Unknown Date", "1024", "4096"},
        {"imx6-ombrel", "0x001B1100", "3", "0027110000000003", "025444000003", "0x0104FF12", "Unknown Date", "1024",
         "4096"},
        {"vybrid", "0x00151100", "4", "0021110000000004", "025444000004", "0x0104FF21", "2024-01-31 17:05:09", "512",
         "1024"},
        {"vybrid-500000", "0x00201100", "5", "0032110000000005", "025444000005", "0x0104FF21", "Unknown Date", "256",
         "512"},
        {"tegra2", "0x00181100", "6", "0024110000000006", "025444000006", "0x0104FF21", "Unknown Date", "256", "512"},
        {"tegra3", "0x00171100", "7", "0023110000000007", "025444000007", "0x0104FF21", "Unknown Date", "1024", "4096"},
        {"tegra3-ombrel", "0x00191100", "8", "0025110000000008", "025444000008", "0x0104FF12", "Unknown Date", "2048",
         "16384"},
        {"pxa", "0x00281100", "9", "0040110000000009", "025444000009", "unavailable", "Unknown Date", "unavailable",
         "unavailable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        // The BSP version is not in the table: it ends in 12 for the presets with "ombrel" in
        // their name and in 21 for the others, pxa included.
        const bool ombrel = std::string(c.board).find("ombrel") != std::string::npos;
        // A module of its own: the image file of one is not the other's.
        const ProgramRun run = Program("tandrel-board", "sysinfo", c.board, state_.path() + "/" + c.board);
        // Neither check ends the loop, so one failing preset does not hide the results of those
        // after it.
        EXPECT_EQ(run.exitCode, 0);
        // Labels are padded so that each value starts after 14 characters, and the whole output is
        // compared at once, so an extra, missing or reordered row fails as well.
        EXPECT_EQ(run.output,
                  std::string("PID8          ") + c.pid8 + "\nSerial8       " + c.serial + "\nPID8Serial8   " +
                      c.pid8Serial8 + "\nMac           " + c.mac + "\nBspVersion    " +
                      (ombrel ? "0x01020312" : "0x01020321") + "\nEbootVersion  " + c.eboot + "\nBuildDate     " +
                      c.buildDate + "\nRamMB         " + c.ramMB + "\nFlashMB       " + c.flashMB + "\n");
    }
}

}  // namespace
