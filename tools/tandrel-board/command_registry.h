// tandrel-board: the command-line window into the simulated module.
//
// Each command group lives in its own file and registers an installer that adds its
// subcommands to the application:
//
//   void InstallPresets(CLI::App& app, board_tool::Context& context) {
//       CLI::App* command = app.add_subcommand("presets", "List the built-in boards");
//       context.OnRun(command, [&context] { ... });
//   }
//   TANDREL_BOARD_COMMAND(10, InstallPresets);
//
// Installers run in the order of their order number, which is also the order of the commands
// in the help text. A command reports its outcome through Context::exitCode.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>
#include <string>

#include "sim/board.h"
#include "sim/profile.h"

namespace board_tool {

// Exit codes of the tool.
enum ExitCode : int { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

class Context {
public:
    // What TANDREL_BOARD (or --board) selects: a preset name or a profile path.
    std::string BoardSelection() const;
    // The state folder as the platform resolves it; empty after printing why there is none.
    const std::string& StateDir();
    // The selected profile; nothing after printing the message (exit code 2).
    std::optional<sim::Profile> LoadProfile();
    // The board of the state folder; null after printing the message (exit code 2, or 1 when
    // the state folder is the trouble).
    std::unique_ptr<sim::Board> OpenBoard();

    // Prints "tandrel-board: <message>" on standard error and sets the exit code.
    void Fail(const std::string& message, int code = kExitFailed);

    // What runs when `command` was named, after the whole command line was read (so options
    // such as --board are in force). Commands with subcommands of their own register those.
    void OnRun(CLI::App* command, std::function<void()> run) { actions_.emplace_back(command, std::move(run)); }
    // Runs the actions of the commands that were named.
    void RunParsed() {
        for (auto& [command, run] : actions_) {
            if (command->parsed()) run();
        }
    }

    int exitCode = kExitOk;

private:
    std::vector<std::pair<CLI::App*, std::function<void()>>> actions_;
};

using CommandInstaller = void (*)(CLI::App& app, Context& context);

struct CommandRegistration {
    CommandRegistration(int order, const char* name, CommandInstaller installer);
};

// Runs every registered installer in order.
void InstallCommands(CLI::App& app, Context& context);

}  // namespace board_tool

#define TANDREL_BOARD_COMMAND_CAT2(a, b) a##b
#define TANDREL_BOARD_COMMAND_CAT(a, b) TANDREL_BOARD_COMMAND_CAT2(a, b)
#define TANDREL_BOARD_COMMAND(order, installer) \
    static const ::board_tool::CommandRegistration TANDREL_BOARD_COMMAND_CAT(boardCommand_, __LINE__) { \
        (order), #installer, (installer) \
    }
