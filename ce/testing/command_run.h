// Runs a shell command line and keeps what it printed, for tests of whole programs.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace ce_testing {

struct CommandRun {
    int exitCode;        // -1 when it did not end normally
    std::string output;  // what the command line sent to the pipe
};

// `command` with its standard output on the pipe (add " 2>&1" for standard error too).
inline CommandRun RunCommand(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {-1, ""};
    std::string output;
    std::array<char, 4096> chunk{};
    for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;) output.append(chunk.data(), n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

}  // namespace ce_testing
