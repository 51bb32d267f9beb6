// tandrel on boards whose controllers are the machine's own adapters, where the adapter cannot
// be had: no adapters at all, a node that does not exist, a node the user may not open. (The
// transfers on real adapters run in a virtual machine: make test-host.)
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "sim/host_adapters.h"
#include "sim/profile.h"
#include "state_dir_fixture.h"

namespace {

struct Outcome {
    int exitCode = -1000;
    std::string out;
    std::string err;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class HostAdapterCli : public ce_testing::FreshModuleTest {
protected:
    // Runs tandrel through the shell; `prefix` comes before the program (environment, setpriv).
    Outcome Run(const std::string& prefix, const std::string& words, const std::string& program = "tandrel") {
        const std::string err = state_.path() + "/stderr.txt";
        std::string command = prefix + " " + ce_testing::BinDir() + "/" + program + " " + words + " 2>" + err;
        std::FILE* pipe = ::popen(command.c_str(), "r");
        Outcome outcome;
        char buffer[4096];
        std::size_t n;
        while (pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.out.append(buffer, n);
        int status = pipe ? ::pclose(pipe) : -1;
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
        outcome.err = ReadAll(err);
        return outcome;
    }
    // A board profile of the imx7 kind whose I2C1 is the adapter node given.
    std::string ProfileOnAdapter(const std::string& node) {
        std::string text = sim::PresetText("imx7").value_or("");
        // I2C1's devices go: a controller on a host adapter has none.
        std::size_t first = text.find("[[i2c]]");
        std::size_t second = text.find("[[i2c]]", first + 1);
        std::string controller = text.substr(first, second - first);
        std::string kept;
        std::istringstream lines(controller);
        bool inDevice = false;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("[[", 0) == 0) inDevice = line == "[[i2c.devices]]";
            if (!inDevice) kept += line + "\n";
        }
        kept.insert(kept.find('\n') + 1, "adapter = \"" + node + "\"\n");
        text.replace(first, second - first, kept);
        std::string path = state_.path() + "/on-adapter.toml";
        std::ofstream(path) << text;
        return path;
    }
};

TEST_F(HostAdapterCli, AMachineWithoutAdaptersHasNoHostBoard) {
    if (!sim::ListHostAdapters().empty()) GTEST_SKIP() << "this machine has I2C adapters";
    Outcome outcome = Run("TANDREL_BOARD=host", "/s");
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err,
              "tandrel: board \"host\": this machine has no I2C adapters (/sys/class/i2c-adapter lists none)\n");
}

TEST_F(HostAdapterCli, AnAdapterThatCannotBeOpenedFailsTheOpenInOneLine) {
    const std::string missing = state_.path() + "/i2c-77";
    Outcome outcome = Run("TANDREL_BOARD=" + ProfileOnAdapter(missing), "/a 0x50 /r 0 /r 1");
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.out, "0x0\r\n0x0\r\n");
    // One line a run, however often the bus is opened, and one for each read that failed.
    EXPECT_EQ(outcome.err,
              "tandrel: I2C1: cannot open " + missing +
                  ": No such file or directory (is the adapter's driver and i2c-dev loaded?)\n"
                  "tandrel: I2C1: read of register 0x0 failed: no such instance\n"
                  "tandrel: I2C1: read of register 0x1 failed: no such instance\n");
}

// The program's own line for the read that could not be made, after the open's reason.
const std::string kReadFailed = "tandrel: I2C1: read of register 0x0 failed: ";

// Permission failures need a real i2c-dev node that the user may not open: made with mknod,
// and tandrel run as nobody.
TEST_F(HostAdapterCli, APermissionErrorSaysWhoMayOpenTheNode) {
    if (::geteuid() != 0) GTEST_SKIP() << "mknod needs root";
    if (std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "setpriv is missing";
    // Root opens any node: run as nobody, in a state folder of nobody's own.
    const std::string nobodysFolder = state_.path() + "/nobody";
    ASSERT_EQ(::mkdir(nobodysFolder.c_str(), 0700), 0);
    ASSERT_EQ(::chown(nobodysFolder.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(state_.path().c_str(), 0711), 0);
    struct Case {
        mode_t mode;
        std::string reason;
    };
    const Case cases[] = {
        // devtmpfs's own nodes: the group has no rights, so naming it would mislead.
        {0600, "(only its owner root may use it: its group has no rights on it)"},
        {0660, "(membership of the group root that owns it is needed)"},
    };
    for (const Case& c : cases) {
        const std::string node = state_.path() + "/i2c-77";
        ::unlink(node.c_str());
        ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | c.mode, makedev(89, 77)), 0);
        ASSERT_EQ(::chmod(node.c_str(), c.mode), 0);
        Outcome outcome =
            Run("setpriv --reuid=65534 --regid=65534 --clear-groups env TANDREL_STATE_DIR=" + nobodysFolder +
                    " TANDREL_BOARD=" + ProfileOnAdapter(node),
                "/a 0x50 /r 0");
        EXPECT_EQ(outcome.out, "0x0\r\n");
        EXPECT_EQ(outcome.err,
                  "tandrel: I2C1: cannot open " + node + ": Permission denied " + c.reason + "\n" + kReadFailed +
                      "the bus could not be opened\n");
    }
}

TEST_F(HostAdapterCli, WhatIsNoI2cDevNodeIsRefusedWithoutBeingOpened) {
    const std::string folder = state_.path() + "/folder";
    const std::string fifo = state_.path() + "/fifo";
    const std::string file = state_.path() + "/file";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    std::ofstream(file) << "";
    for (const std::string& node : {std::string("/dev/null"), folder, fifo, file}) {
        Outcome outcome = Run("TANDREL_BOARD=" + ProfileOnAdapter(node), "/a 0x50 /r 0");
        EXPECT_EQ(outcome.out, "0x0\r\n");
        EXPECT_EQ(outcome.err,
                  "tandrel: I2C1: " + node +
                      " is no I2C adapter (not a character device of i2c-dev, major 89); not opened\n" + kReadFailed +
                      "no such instance\n");
    }
}

// The adapter value of a profile: a relative path starts from the profile's folder, anything
// that is not a path is an adapter's name even with a '/' in it, and what goes into a message
// has its control characters escaped.
TEST_F(HostAdapterCli, AdapterValuesArePathsFromTheProfilesFolderOrNames) {
    const std::string profiles = state_.path() + "/profiles";
    ASSERT_EQ(::mkdir(profiles.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((profiles + "/boards").c_str(), 0755), 0);
    struct Case {
        std::string value;  // as the profile's basic string holds it
        std::string message;
    };
    const Case cases[] = {
        {"../i2c-9",
         "cannot open " + profiles + "/i2c-9: No such file or directory (is the adapter's driver and i2c-dev loaded?)"},
        {"./../../../../../../../../../../etc/passwd",
         "/etc/passwd is no I2C adapter (not a character device of i2c-dev, major 89); not opened"},
        {"AUX A/DDI A/PHY A", "no I2C adapter of this machine is named \"AUX A/DDI A/PHY A\""},
        {"/tmp/x\\u001b[2Jy",
         "cannot open /tmp/x\\x1B[2Jy: No such file or directory (is the adapter's driver and i2c-dev loaded?)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string profile = profiles + "/boards/board.toml";
        ::rename(ProfileOnAdapter(c.value).c_str(), profile.c_str());
        // From another folder than the profile's.
        Outcome outcome = Run("cd / && TANDREL_BOARD=" + profile, "/a 0x50 /r 0");
        EXPECT_EQ(outcome.out, "0x0\r\n");
        EXPECT_EQ(outcome.err, "tandrel: I2C1: " + c.message + "\n" + kReadFailed + "no such instance\n");
    }
}

// A real bus has no simulated lines, faults or slaves: the board tool says what it is instead.
TEST_F(HostAdapterCli, TheBoardToolMarksARealBusAndRefusesWhatOnlyASimulatedBusHas) {
    const std::string node = state_.path() + "/i2c-77";
    const std::string board = "TANDREL_BOARD=" + ProfileOnAdapter(node);
    const std::string real = "I2C1 is the machine's adapter " + node + " (no such adapter now): ";
    struct Case {
        std::string words;
        std::string err;
    };
    const Case refused[] = {
        {"fault I2C1 stuck sda",
         real + "its slaves are real, and only a simulated bus has faults, EEPROM contents and sensors to set"},
        {"fault I2C1 clear",
         real + "its slaves are real, and only a simulated bus has faults, EEPROM contents and sensors to set"},
        {"eeprom I2C1 0x50 dump",
         real + "its slaves are real, and only a simulated bus has faults, EEPROM contents and sensors to set"},
        {"trace --vcd " + state_.path() + "/w.vcd I2C1",
         real + "its trace holds the kernel's messages, not the timing of its lines; no waveform written"},
    };
    for (const Case& c : refused) {
        Outcome outcome = Run(board, c.words, "tandrel-board");
        EXPECT_EQ(outcome.exitCode, 1) << c.words;
        EXPECT_EQ(outcome.err, "tandrel-board: " + c.err + "\n") << c.words;
    }
    Outcome devices = Run(board, "devices I2C1", "tandrel-board");
    EXPECT_EQ(devices.exitCode, 0);
    EXPECT_EQ(devices.out, "I2C1  the machine's adapter " + node + " (no such adapter now)\n");
    Outcome show = Run(board, "show", "tandrel-board");
    EXPECT_NE(show.out.find("\nI2C1          index 0, the machine's adapter " + node + " (no such adapter now)\n"),
              std::string::npos)
        << show.out;
}

TEST(HostAdapterProfile, AControllerOnAnAdapterHasNoSimulatedDevices) {
    std::string error;
    std::string text = "main_id = 0x410FC075\nsoc_query = 0x700000\n[[i2c]]\nname = \"I2C1\"\nindex = 0\n"
                       "adapter = \"/dev/i2c-1\"\n[[i2c.devices]]\nkind = \"lm75\"\naddress = 0x48\n";
    EXPECT_FALSE(sim::ParseProfile(text, "a.toml", error));
    EXPECT_EQ(error, "a.toml:7: i2c[0].devices: a controller on a host adapter has no simulated devices");
    text.resize(text.find("[[i2c.devices]]"));
    std::optional<sim::Profile> profile = sim::ParseProfile(text, "a.toml", error);
    ASSERT_TRUE(profile) << error;
    EXPECT_EQ(profile->i2c[0].adapter, "/dev/i2c-1");
}

}  // namespace
