#include "built_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "state_dir_fixture.h"

extern char** environ;

namespace ce_testing {

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

ProcessResult RunBuiltProgram(const std::string& scratch, const std::string& program,
                              const std::vector<std::string>& words, const std::vector<std::string>& extra,
                              const std::vector<std::string>& wrapper) {
    std::vector<std::string> copies(wrapper);
    copies.push_back(ce_testing::BinDir() + "/" + program);
    copies.insert(copies.end(), words.begin(), words.end());
    std::string started = copies.front();
    std::vector<char*> argv;
    for (std::string& word : copies) argv.push_back(word.data());
    argv.push_back(nullptr);

    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        std::string text(*entry);
        if (text.rfind("TANDREL_DEBUG=", 0) == 0 || text.rfind("LD_DEBUG=", 0) == 0) continue;
        const std::string name = text.substr(0, text.find('=') + 1);
        if (std::any_of(extra.begin(), extra.end(), [&](const std::string& own) { return own.rfind(name, 0) == 0; })) {
            continue;  // the run's own setting replaces it
        }
        environment.push_back(text);
    }
    environment.insert(environment.end(), extra.begin(), extra.end());
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::string outPath = scratch + "/stdout.txt";
    std::string errPath = scratch + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ProcessResult result;
    int spawned = posix_spawnp(&pid, started.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << started;
        return result;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = static_cast<signed char>(WEXITSTATUS(status));
    result.out = readAll(outPath);
    result.err = readAll(errPath);
    return result;
}

}  // namespace ce_testing
