/*
 * Collects command installers while static objects are constructed, then runs them sorted once
 * main calls InstallCommands. The context methods turn platform and profile failures into an empty
 * result plus an exit code. Callers therefore only test the result and return.
 */
#include "command_registry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ce/module_state.h"

namespace board_tool {
namespace {

struct Registered {
    int order;
    const char* name;
    CommandInstaller installer;
};

std::vector<Registered>& Registry() {
    // Created on first use, because registrations in other source files may run before this file's
    // own statics are constructed.
    static std::vector<Registered> registry;
    return registry;
}

}  // namespace

CommandRegistration::CommandRegistration(int order, const char* name, CommandInstaller installer) {
    Registry().push_back({order, name, installer});
}

void InstallCommands(CLI::App& app, Context& context) {
    auto installers = Registry();
    std::sort(installers.begin(), installers.end(), [](const Registered& a, const Registered& b) {
        // Equal order numbers fall back to the installer's name, since registration order across
        // source files is not fixed.
        return a.order != b.order ? a.order < b.order : std::strcmp(a.name, b.name) < 0;
    });
    for (const auto& entry : installers) entry.installer(app, context);
}

std::string Context::BoardSelection() const { return CeBoardSelection(); }

const std::string& Context::StateDir() {
    const std::string& dir = CeStateDir();  // prints its own message when it cannot be made
    if (dir.empty()) exitCode = kExitFailed;
    return dir;
}

std::optional<sim::Profile> Context::LoadProfile() {
    std::string error;
    auto profile = sim::LoadProfile(BoardSelection(), error);
    if (!profile) Fail(error, kExitUsage);
    return profile;
}

std::unique_ptr<sim::Board> Context::OpenBoard() {
    const std::string& dir = StateDir();
    if (dir.empty()) return nullptr;
    std::string error;
    auto board = sim::Board::Open(dir, BoardSelection(), error);
    if (!board) Fail(error, kExitUsage);
    return board;
}

void Context::Fail(const std::string& message, int code) {
    std::fprintf(stderr, "tandrel-board: %s\n", message.c_str());
    // The last failure decides the exit code.
    exitCode = code;
}

}  // namespace board_tool
