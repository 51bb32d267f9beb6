// Runs a test on a board of its own kind: the processor family is decided once per process, so
// a test of an i.MX board runs its body in a child process started on that board.
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "state_dir_fixture.h"

extern char** environ;

namespace imx_test {

inline constexpr const char* ChildBoardVariable = "TANDREL_IMX_TEST_BOARD";
inline constexpr const char* ChildPhaseVariable = "TANDREL_IMX_TEST_PHASE";

inline std::string CurrentTestName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

// The phase a child runs ("" when none was given).
inline std::string ChildPhase() {
    const char* phase = std::getenv(ChildPhaseVariable);
    return phase ? phase : "";
}

// Runs the current test in a child process on `board` (a preset name or a profile file),
// sharing this process's state folder; the test fails, with the child's output, when the child
// does.
inline void RunChild(const std::string& board, const std::string& phase = "") {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);

    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (text.rfind("TANDREL_BOARD=", 0) == 0 || text.rfind(ChildBoardVariable, 0) == 0 ||
            text.rfind(ChildPhaseVariable, 0) == 0)
            continue;
        env.push_back(text);
    }
    env.push_back("TANDREL_BOARD=" + board);
    env.push_back(std::string(ChildBoardVariable) + "=" + board);
    env.push_back(std::string(ChildPhaseVariable) + "=" + phase);
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::string filter = "--gtest_filter=" + CurrentTestName();
    std::string program = "/proc/self/exe";
    char* argv[] = {program.data(), filter.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string output;
    char chunk[4096];
    for (ssize_t got; (got = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
        output.append(chunk, static_cast<std::size_t>(got));
    ::close(pipeEnds[0]);
    ASSERT_EQ(spawned, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                output.find("[  PASSED  ] 1 test") != std::string::npos)
        << "on " << board << (phase.empty() ? "" : " (" + phase + ")") << ":\n"
        << output;
}

// In the child started for `board`: true, run the body. In the parent: starts the child (in a
// fresh state folder) and returns false.
inline bool OnBoard(const std::string& board) {
    const char* running = std::getenv(ChildBoardVariable);
    if (running != nullptr && board == running) return true;
    ce_testing::TempStateDir state;
    RunChild(board);
    return false;
}

}  // namespace imx_test
