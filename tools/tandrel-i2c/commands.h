// The tool's subcommands. Each command file installs its own into the application and says
// what runs when it is named; main runs it after the whole command line was read.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <utility>
#include <vector>

namespace i2c_tool {

class Commands {
public:
    void OnRun(CLI::App* command, std::function<void()> run) { actions_.emplace_back(command, std::move(run)); }
    void RunParsed() const {
        for (const auto& [command, run] : actions_) {
            if (command->parsed()) run();
        }
    }

private:
    std::vector<std::pair<CLI::App*, std::function<void()>>> actions_;
};

void InstallScan(CLI::App& app, Commands& commands);
void InstallRegisterCommands(CLI::App& app, Commands& commands);  // get, set
void InstallDump(CLI::App& app, Commands& commands);
void InstallTransfer(CLI::App& app, Commands& commands);
void InstallEeprom(CLI::App& app, Commands& commands);

}  // namespace i2c_tool
