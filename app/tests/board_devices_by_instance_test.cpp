// The README's Boards table lists each preset's slaves by the instance a user types (/i N):
// every claim is tried on the board, and every slave the board has is reached exactly through
// the instances listed for it. An instance's default pins decide its controller, which need not
// be the one of its number.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "built_program.h"
#include "state_dir_fixture.h"

namespace {

using Claims = std::map<std::string, std::map<int, std::set<unsigned>>>;  // board, instance, slaves

constexpr int kInstances[] = {1, 2, 3, 4, 9};

// From the table's rows: "`/i 1`: EEPROM 0x50, LM75 0x48; `/i 2`, and `/i 9` ...: ..." for
// the row's presets, and "`tegra3`: `/i 2`: ..." for one of them.
Claims ReadmeClaims(const std::string& readme) {
    Claims claims;
    std::istringstream lines(readme);
    const std::regex token(R"(`/i (\d)`|`([a-z0-9-]+)`:|:|0x([0-9A-Fa-f]+))");
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("| `", 0) != 0) continue;
        const std::size_t cellEnd = line.find(" | ", 2);
        if (cellEnd == std::string::npos) continue;
        std::vector<std::string> presets;
        const std::regex name("`([a-z0-9-]+)`");
        const std::string first = line.substr(0, cellEnd);
        for (std::sregex_iterator it(first.begin(), first.end(), name), end; it != end; ++it)
            presets.push_back((*it)[1]);
        const std::string text = line.substr(cellEnd + 3);
        std::vector<std::string> scope = presets;
        std::vector<int> group;
        enum { Idle, Naming, Listing } state = Idle;
        for (std::sregex_iterator it(text.begin(), text.end(), token), end; it != end; ++it) {
            const std::smatch& m = *it;
            if (m[1].matched) {
                if (state != Naming) group.clear();
                group.push_back(std::stoi(m[1]));
                state = Naming;
                for (const std::string& board : scope) claims[board][group.back()];
            } else if (m[2].matched) {
                if (std::find(presets.begin(), presets.end(), m[2].str()) == presets.end()) continue;
                scope = {m[2].str()};
                state = Idle;
            } else if (m[0] == ":") {
                if (state == Naming) state = Listing;
            } else if (state == Listing) {
                const unsigned long address = std::stoul(m[3], nullptr, 16);
                if (address > 0x7F) continue;
                for (const std::string& board : scope) {
                    for (int instance : group) claims[board][instance].insert(static_cast<unsigned>(address));
                }
            }
        }
    }
    return claims;
}

// The slaves of a board's controllers, as tandrel-board lists them ("  0x50  eeprom ...").
std::set<unsigned> BoardSlaves(const std::string& scratch, const std::string& board) {
    const ce_testing::ProcessResult listed =
        ce_testing::RunBuiltProgram(scratch, "tandrel-board", {"devices"}, {"TANDREL_BOARD=" + board});
    std::set<unsigned> slaves;
    std::istringstream lines(listed.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  0x", 0) == 0)
            slaves.insert(static_cast<unsigned>(std::stoul(line.substr(4, 2), nullptr, 16)));
    }
    return slaves;
}

// The slaves whose reads failed, from the lines on standard error: a cause that names no
// address (the instance does not open) failed them all.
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
    std::ifstream file(TANDREL_README);
    ASSERT_TRUE(file) << TANDREL_README;
    std::stringstream readme;
    readme << file.rdbuf();
    const Claims claims = ReadmeClaims(readme.str());
    for (const char* board :
         {"imx7", "imx6", "imx6-ombrel", "vybrid", "vybrid-500000", "tegra2", "tegra3", "tegra3-ombrel"}) {
        SCOPED_TRACE(board);
        ASSERT_TRUE(claims.count(board)) << "the README lists no instances of " << board;
        ce_testing::TempStateDir state;
        const std::set<unsigned> slaves = BoardSlaves(state.path(), board);
        ASSERT_FALSE(slaves.empty());
        for (int instance : kInstances) {
            SCOPED_TRACE("/i " + std::to_string(instance));
            std::vector<std::string> words{"/i", std::to_string(instance)};
            for (unsigned address : slaves) words.insert(words.end(), {"/a", std::to_string(address), "/r", "0"});
            const ce_testing::ProcessResult run =
                ce_testing::RunBuiltProgram(state.path(), "tandrel", words, {std::string("TANDREL_BOARD=") + board});
            const std::set<unsigned> failed = FailedReads(run.err, slaves);
            std::set<unsigned> reached;
            for (unsigned address : slaves) {
                if (!failed.count(address)) reached.insert(address);
            }
            const auto& listed = claims.at(board);
            const auto it = listed.find(instance);
            EXPECT_EQ(reached, it == listed.end() ? std::set<unsigned>{} : it->second) << run.err;
        }
    }
}

}  // namespace
