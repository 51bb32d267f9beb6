// adapters: the machine's own I2C adapters, which the "host" board's controllers are.
#include <cstdio>

#include "command_registry.h"
#include "sim/host_adapters.h"

namespace board_tool {
namespace {

void ListAdapters(Context& context) {
    const std::vector<sim::HostAdapter> adapters = sim::ListHostAdapters();
    if (adapters.empty()) {
        std::printf("no I2C adapters on this machine\n");
        return;
    }
    for (const sim::HostAdapter& adapter : adapters) {
        std::string error;
        std::optional<std::uint64_t> functions = sim::HostAdapterFunctions(adapter.node, error);
        std::optional<unsigned> instance = sim::HostBoardInstance(adapter.number);
        std::printf("%-12s %-36s %-12s %s\n", adapter.node.c_str(),
                    ("\"" + sim::EscapeForMessage(adapter.name) + "\"").c_str(),
                    instance ? ("instance " + std::to_string(*instance)).c_str() : "no instance",
                    functions ? sim::HostAdapterFunctionText(*functions).c_str() : error.c_str());
        if (!functions) context.exitCode = kExitFailed;
        // What i2cdetect shows as UU: tandrel does not touch these.
        for (const sim::HostAdapterClient& client : sim::HostAdapterClients(adapter.number)) {
            if (client.driver.empty()) continue;
            std::printf("  0x%02X%s owned by the kernel driver %s\n", client.address, client.tenBit ? " (10-bit)" : "",
                        sim::EscapeForMessage(client.driver).c_str());
        }
    }
}

void InstallAdapters(CLI::App& app, Context& context) {
    CLI::App* command =
        app.add_subcommand("adapters",
                           "List the machine's I2C adapters: the host board's instance of each, what each can carry, "
                           "and the addresses kernel drivers own");
    context.OnRun(command, [&context] { ListAdapters(context); });
}
TANDREL_BOARD_COMMAND(90, InstallAdapters);

}  // namespace
}  // namespace board_tool
