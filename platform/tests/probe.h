// Runs platform-probe in a process of its own, on a board and state folder of the caller's choice.
#pragma once

#include <cstdio>
#include <string>

#include "state_dir_fixture.h"

// Standard output of `platform-probe <arguments>`; board and state folder go through the
// environment (an empty board keeps the caller's).
inline std::string RunProbe(const std::string& arguments, const std::string& board, const std::string& stateDir) {
    std::string command;
    if (!board.empty()) command += "TANDREL_BOARD='" + board + "' ";
    command += "TANDREL_STATE_DIR='" + stateDir + "' '" + ce_testing::BinDir() + "/platform-probe' " + arguments;
    std::string output;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        ::pclose(pipe);
    }
    return output;
}
