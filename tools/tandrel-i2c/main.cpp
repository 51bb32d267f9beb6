// tandrel-i2c: the module's I2C buses from a script or a terminal, over the same libraries as
// tandrel: flags for widths and byte order, errors that name their cause on standard error,
// exit codes 0 (done), 1 (a transfer failed) and 2 (usage or configuration), JSON on request.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "command_words.h"
#include "commands.h"
#include "tandrel_version.h"
#include "tool_error.h"

namespace {

constexpr const char* kTryHelp = "Run tandrel-i2c [COMMAND] --help for how to use it.\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace i2c_tool;
    CLI::App app{"Scan, read and write the module's I2C buses (TANDREL_BOARD, TANDREL_STATE_DIR)", "tandrel-i2c"};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("tandrel-i2c ") + kTandrelVersion);
    std::string board;
    app.add_option("-b,--board", board, "Preset name or profile path (default: TANDREL_BOARD, else imx7)");

    Commands commands;
    InstallScan(app, commands);
    InstallRegisterCommands(app, commands);
    InstallDump(app, commands);
    InstallTransfer(app, commands);
    InstallEeprom(app, commands);
    if (const char* word = tool_common::CommandWord(argc, argv); word && !tool_common::IsCommand(app, word)) {
        std::fprintf(stderr, "tandrel-i2c: no command \"%s\"\n%s", word, kTryHelp);
        return kExitUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& done) {
        return app.exit(done);  // --help, --version
    } catch (const CLI::ParseError& error) {
        std::fprintf(stderr, "tandrel-i2c: %s\n%s", error.what(), kTryHelp);
        return kExitUsage;
    }
    // The platform resolves the board and its state folder from the environment.
    if (!board.empty()) ::setenv("TANDREL_BOARD", board.c_str(), 1);
    try {
        commands.RunParsed();
    } catch (const ToolError& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "tandrel-i2c: %s\n", error.what());
        return error.code();
    }
    return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}
