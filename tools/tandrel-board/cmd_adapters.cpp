// adapters: the machine's own I2C adapters, which the "host" board's controllers are.
#include <cstdio>

#include "command_registry.h"
#include "sim/host_adapters.h"

namespace board_tool {
namespace {

// Having no adapters is a normal result and leaves the exit code alone.
void ListAdapters(Context& context) {
    const std::vector<sim::HostAdapter> adapters = sim::ListHostAdapters();
    if (adapters.empty()) {
        std::printf("no I2C adapters on this machine\n");
        return;
    }
    for (const sim::HostAdapter& adapter : adapters) {
        // Declared inside the loop, so that the message of one adapter cannot turn up beside the
        // next.
        std::string error;
        std::optional<std::uint64_t> functions = sim::HostAdapterFunctions(adapter.node, error);
        std::printf("%-12s %-36s %s\n", adapter.node.c_str(), ("\"" + adapter.name + "\"").c_str(),
                    functions ? sim::HostAdapterFunctionText(*functions).c_str() : ("cannot open: " + error).c_str());
        // An adapter that cannot be opened does not end the list: its line carries the reason, and
        // the exit code stays at failed even if the later ones open.
        if (!functions) context.exitCode = kExitFailed;
    }
}

void InstallAdapters(CLI::App& app, Context& context) {
    CLI::App* command = app.add_subcommand("adapters", "List the machine's I2C adapters and what they can carry");
    context.OnRun(command, [&context] { ListAdapters(context); });
}
TANDREL_BOARD_COMMAND(90, InstallAdapters);

}  // namespace
}  // namespace board_tool
