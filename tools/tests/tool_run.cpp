#include "tool_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "sim/profile.h"

extern char** environ;

namespace i2c_tool_test {
namespace {

// The imx7 preset, made fast: no bus time, 1 ms write cycles, and a second EEPROM on I2C4.
std::string FastBoardText() {
    std::string text = "pacing = false\n" + *sim::PresetText("imx7");
    const std::string big = "size = 4096\n";
    const std::size_t at = text.find(big);
    text.insert(at + big.size(),
                "write_cycle_us = 1000\n[[i2c.devices]]\nkind = \"eeprom\"\naddress = 0x54\nsize = 512\n"
                "write_cycle_us = 1000\n");
    return text;
}

}  // namespace

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> Annotations(const std::string& trace) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = trace.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = trace.substr(start, end - start);
        const std::size_t bus = line.find("I2C");
        lines.push_back(bus == std::string::npos ? line : line.substr(bus));
    }
    return lines;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void ToolTest::SetUp() {
    const std::string profile = PathOf("board.toml");
    WriteBytes(profile, FastBoardText());
    ::setenv("TANDREL_BOARD", profile.c_str(), 1);
    ::unsetenv("TANDREL_DEBUG");  // standard error holds only what the tools say
}

ToolRun ToolTest::Program(const std::string& program, const std::vector<std::string>& words) {
    std::vector<std::string> copies{ce_testing::BinDir() + "/" + program};
    copies.insert(copies.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& word : copies) argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string outPath = PathOf("stdout.txt");
    const std::string errPath = PathOf("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ToolRun run;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return run;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadBytes(outPath);
    run.err = ReadBytes(errPath);
    return run;
}

}  // namespace i2c_tool_test
