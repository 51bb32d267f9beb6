// The slaves each instance a user types (/i N) reaches on each preset, as the README lists them:
// an instance's default pins decide its controller, which need not be the one of its number.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "built_program.h"
#include "state_dir_fixture.h"

namespace {

struct InstanceDevices {
    const char* instance;
    std::set<unsigned> addresses;
};

struct BoardDevices {
    const char* board;
    std::set<unsigned> candidates;  // every slave of the board, on whichever controller
    std::vector<InstanceDevices> instances;
};

// The addresses whose reads failed, from the lines tandrel wrote on standard error: a cause that
// names no address (the instance does not open) failed them all.
std::set<unsigned> FailedReads(const std::string& err, const std::set<unsigned>& tried) {
    std::set<unsigned> failed;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t cause = line.find("failed: ");
        if (cause == std::string::npos) continue;
        bool named = false;
        for (unsigned address : tried) {
            char text[8];
            std::snprintf(text, sizeof text, "0x%02x", address);
            if (line.find(text, cause) != std::string::npos) {
                failed.insert(address);
                named = true;
            }
        }
        if (!named) return tried;
    }
    return failed;
}

TEST(BoardDevicesByInstance, EachInstanceReachesTheSlavesTheReadmeListsForIt) {
    const std::set<unsigned> imx6{0x50, 0x48, 0x1A, 0x68, 0x51};
    const std::set<unsigned> tegra{0x50, 0x4C, 0x68, 0x2A, 0x52, 0x34, 0x56};
    const BoardDevices boards[] = {
        {"imx7",
         {0x50, 0x48, 0x68, 0x1A, 0x57},
         {{"1", {0x50, 0x48, 0x68}}, {"2", {0x1A}}, {"3", {}}, {"4", {}}, {"9", {0x57}}}},
        {"imx6", imx6, {{"1", {0x50, 0x48}}, {"2", {0x1A, 0x68}}, {"3", {0x51}}, {"4", {}}, {"9", {0x1A, 0x68}}}},
        {"imx6-ombrel", imx6, {{"1", {0x50, 0x48}}, {"2", {0x1A, 0x68}}, {"3", {0x51}}, {"4", {}}, {"9", {0x1A, 0x68}}}},
        {"vybrid",
         {0x50, 0x68, 0x49, 0x20},
         {{"1", {0x50, 0x68}}, {"2", {0x49}}, {"3", {0x20}}, {"4", {}}, {"9", {}}}},
        {"tegra3", tegra, {{"1", {0x50, 0x4C}}, {"2", {0x68}}, {"3", {0x52}}, {"4", {0x2A}}, {"9", {0x34, 0x56}}}},
        {"tegra3-ombrel",
         tegra,
         {{"1", {0x50, 0x4C}}, {"2", {0x52}}, {"3", {0x2A}}, {"4", {0x68}}, {"9", {0x34, 0x56}}}},
        {"tegra2", tegra, {{"1", {0x50, 0x4C}}, {"2", {0x2A}}, {"4", {}}, {"9", {0x34, 0x56}}}},
    };
    for (const BoardDevices& board : boards) {
        ce_testing::TempStateDir state;
        for (const InstanceDevices& expected : board.instances) {
            SCOPED_TRACE(std::string(board.board) + " /i " + expected.instance);
            std::vector<std::string> words{"/i", expected.instance};
            for (unsigned address : board.candidates) {
                words.insert(words.end(), {"/a", std::to_string(address), "/r", "0"});
            }
            const app_testing::ProcessResult run = app_testing::RunBuiltProgram(
                state.path(), "tandrel", words, {std::string("TANDREL_BOARD=") + board.board});
            std::set<unsigned> reached;
            const std::set<unsigned> failed = FailedReads(run.err, board.candidates);
            for (unsigned address : board.candidates) {
                if (!failed.count(address)) reached.insert(address);
            }
            EXPECT_EQ(reached, expected.addresses) << run.err;
        }
    }
}

}  // namespace
