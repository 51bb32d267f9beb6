// tandrel on boards whose controllers are the machine's own adapters, where the adapter cannot
// be had: no adapters at all, a node that does not exist, a node the user may not open. (The
// transfers on real adapters run in a virtual machine: make test-host.)
#include <gtest/gtest.h>
#include <sys/stat.h>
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
    Outcome Run(const std::string& prefix, const std::string& words) {
        const std::string err = state_.path() + "/stderr.txt";
        std::string command = prefix + " " + ce_testing::BinDir() + "/tandrel " + words + " 2>" + err;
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
    EXPECT_EQ(outcome.err, "tandrel: board \"host\": this machine has no I2C adapters (/sys/class/i2c-adapter lists none)\n");
}

TEST_F(HostAdapterCli, AnAdapterThatCannotBeOpenedFailsTheOpenInOneLine) {
    const std::string missing = state_.path() + "/i2c-77";
    Outcome outcome = Run("TANDREL_BOARD=" + ProfileOnAdapter(missing), "/a 0x50 /r 0 /r 1");
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.out, "0x0\r\n0x0\r\n");
    // One line a run, however often the bus is opened.
    EXPECT_EQ(outcome.err, "tandrel: I2C1: cannot open " + missing +
                               ": No such file or directory (is the adapter's driver and i2c-dev loaded?)\n");
}

TEST_F(HostAdapterCli, APermissionErrorNamesTheGroupThatOwnsTheNode) {
    // A plain file stands for the node: the open fails before anything would be sent.
    const std::string node = state_.path() + "/i2c-5";
    std::ofstream(node) << "";
    ASSERT_EQ(::chmod(node.c_str(), 0600), 0);
    std::string prefix = "TANDREL_BOARD=" + ProfileOnAdapter(node);
    if (::geteuid() == 0) {
        // Root opens any file: run as nobody, in a state folder of nobody's own.
        if (std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "setpriv is missing";
        const std::string nobodysFolder = state_.path() + "/nobody";
        ASSERT_EQ(::mkdir(nobodysFolder.c_str(), 0700), 0);
        ASSERT_EQ(::chown(nobodysFolder.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(state_.path().c_str(), 0711), 0);
        prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups env TANDREL_STATE_DIR=" + nobodysFolder + " " + prefix;
    }
    Outcome outcome = Run(prefix, "/a 0x50 /r 0");
    EXPECT_EQ(outcome.out, "0x0\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(node.c_str(), &info), 0);
    EXPECT_NE(outcome.err.find("tandrel: I2C1: cannot open " + node + ": Permission denied (membership of the group "),
              std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find(" that owns it is needed)\n"), std::string::npos) << outcome.err;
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
