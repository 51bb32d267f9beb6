// tandrel-board: look at and control the simulated module of a state folder.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "command_registry.h"
#include "command_words.h"
#include "tandrel_version.h"

namespace {

// The "Usage:" line of the innermost command that was named, for a refusal.
std::string UsageLine(CLI::App& app) {
    CLI::App* command = &app;
    for (bool deeper = true; deeper;) {
        deeper = false;
        for (CLI::App* sub : command->get_subcommands()) {
            command = sub;
            deeper = true;
            break;
        }
    }
    const std::string help = command->help();
    const auto start = help.find("Usage:");
    if (start == std::string::npos) return "Usage: tandrel-board COMMAND [ARGS]";
    std::string line = help.substr(start, help.find('\n', start) - start);
    // A subcommand's help names it alone; say how it is run.
    if (command != &app) line.insert(std::string("Usage: ").size(), "tandrel-board ");
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Look at and control the simulated module (TANDREL_BOARD, TANDREL_STATE_DIR)", "tandrel-board"};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("tandrel-board ") + kTandrelVersion, "Print the version and exit");
    std::string board;
    app.add_option("-b,--board", board, "Preset name or profile path (default: TANDREL_BOARD, else imx7)");

    board_tool::Context context;
    board_tool::InstallCommands(app, context);
    if (const char* word = tool_common::CommandWord(argc, argv); word && !tool_common::IsCommand(app, word)) {
        std::fprintf(stderr, "tandrel-board: no command \"%s\"\n%s\n", word, UsageLine(app).c_str());
        return board_tool::kExitUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) { return app.exit(help); } catch (const CLI::CallForAllHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForVersion& version) { return app.exit(version); } catch (const CLI::ParseError& error) {
        std::fprintf(stderr, "tandrel-board: %s\n%s\n", error.what(), UsageLine(app).c_str());
        return board_tool::kExitUsage;
    }
    // The platform resolves the board and its state folder from the environment.
    if (!board.empty()) ::setenv("TANDREL_BOARD", board.c_str(), 1);
    context.RunParsed();
    return context.exitCode;
}
