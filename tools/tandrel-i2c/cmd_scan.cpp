// scan [INSTANCE]: which addresses answer, as a grid (i2cdetect's), a list or JSON.
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bus.h"
#include "ce/board_access.h"
#include "commands.h"
#include "instance_routes.h"
#include "json_writer.h"
#include "numbers.h"
#include "settings_defaults.h"
#include "tool_error.h"

namespace i2c_tool {
namespace {

constexpr std::uint32_t kFirstUsualAddress = 0x08;
constexpr std::uint32_t kLastUsualAddress = 0x77;
constexpr std::uint32_t kLastAddress = 0x7F;

struct ScanOptions {
    std::string instance;
    std::vector<std::string> range;
    std::string probe;
    bool list = false;
    bool json = false;
    BusOptions bus;
};

struct ScanResult {
    tool_common::InstanceRoute route;
    std::uint32_t first = 0, last = 0;
    std::map<std::uint32_t, ProbeResult> answers;  // only the addresses that answered or are owned
    std::string failure;                           // why the scan could not run, or empty
};

const std::map<std::string, ProbeMode> kProbeModes = {{"quick", ProbeMode::Quick}, {"read", ProbeMode::Read}};

ScanResult ScanInstance(const tool_common::InstanceRoute& route, const ScanOptions& options, std::uint32_t first,
                        std::uint32_t last, ProbeMode mode) {
    ScanResult result{route, first, last, {}, {}};
    try {
        Bus bus(route.instance, options.bus, true);
        for (std::uint32_t address = first; address <= last; ++address) {
            bus.Select(address);
            const ProbeResult answer = bus.Probe(mode);
            if (answer != ProbeResult::Nothing) result.answers[address] = answer;
        }
    } catch (const ToolError& error) {
        if (error.code() == kExitUsage) throw;
        result.failure = error.what();
    }
    return result;
}

std::string Cell(const ScanResult& result, std::uint32_t address) {
    if (address < result.first || address > result.last) return "  ";
    const auto found = result.answers.find(address);
    if (found == result.answers.end()) return "--";
    if (found->second == ProbeResult::Owned) return "UU";
    char text[4];
    std::snprintf(text, sizeof text, "%02x", static_cast<unsigned>(address));
    return text;
}

void PrintGrid(const ScanResult& result) {
    std::printf("     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f\n");
    for (std::uint32_t row = 0; row <= kLastAddress; row += 16) {
        std::string line;
        char label[8];
        std::snprintf(label, sizeof label, "%02x:", static_cast<unsigned>(row));
        line = label;
        for (std::uint32_t address = row; address < row + 16; ++address) line += " " + Cell(result, address);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        std::printf("%s\n", line.c_str());
    }
}

void PrintJson(const std::vector<ScanResult>& results) {
    JsonWriter json;
    json.BeginObject().BeginArray("instances");
    for (const ScanResult& result : results) {
        json.BeginObject().Text("instance", result.route.name);
        if (result.route.controller.empty())
            json.Null("controller");
        else
            json.Text("controller", result.route.controller);
        if (result.route.adapter.empty())
            json.Null("adapter");
        else
            json.Text("adapter", result.route.adapter);
        json.Text("pins", result.route.pins).Number("first", result.first).Number("last", result.last);
        if (!result.failure.empty()) json.Text("error", result.failure);
        json.BeginArray("answered");
        for (const auto& [address, answer] : result.answers) {
            if (answer == ProbeResult::Answered) json.Number(nullptr, address);
        }
        json.EndArray().BeginArray("owned");
        for (const auto& [address, answer] : result.answers) {
            if (answer == ProbeResult::Owned) json.Number(nullptr, address);
        }
        json.EndArray().EndObject();
    }
    std::fputs(json.EndArray().EndObject().Finish().c_str(), stdout);
}

void RunScan(ScanOptions& options) {
    TakeFromSettings(options.bus, nullptr, nullptr, nullptr);
    std::uint32_t first = kFirstUsualAddress;
    std::uint32_t last = kLastUsualAddress;
    if (!options.range.empty()) {
        first = ParseNumber(options.range[0], kLastAddress, "first address");
        last = ParseNumber(options.range[1], kLastAddress, "last address");
        if (first > last) UsageError("the range " + options.range[0] + " " + options.range[1] + " is empty");
    }
    ProbeMode mode = ProbeMode::Library;
    if (!options.probe.empty()) mode = kProbeModes.at(options.probe);

    const sim::Profile& profile = CeProfile();
    std::vector<tool_common::InstanceRoute> routes;
    if (options.instance.empty()) {
        // Every bus: the instances whose pins reach a controller.
        for (auto& route : tool_common::AllRoutes(profile)) {
            if (!route.controller.empty()) routes.push_back(std::move(route));
        }
        if (routes.empty()) UsageError("no I2C instance of this module reaches a controller");
    } else {
        const int instance = ParseInstance(options.instance);
        auto route = tool_common::RouteOf(instance, profile);
        if (!route) UsageError("no such instance " + tool_common::InstanceName(instance) + " on this module");
        routes.push_back(*route);
    }
    std::vector<ScanResult> results;
    for (const auto& route : routes) results.push_back(ScanInstance(route, options, first, last, mode));

    const bool several = routes.size() > 1;
    if (options.json) {
        PrintJson(results);
    } else {
        for (const ScanResult& result : results) {
            if (!result.failure.empty()) continue;
            if (options.list) {
                for (const auto& [address, answer] : result.answers) {
                    std::printf("%s%s%s\n", several ? (result.route.name + " ").c_str() : "", Hex(address).c_str(),
                                answer == ProbeResult::Owned ? " UU" : "");
                }
            } else {
                std::printf("%s: %s\n", result.route.name.c_str(), tool_common::DescribeRoute(result.route).c_str());
                PrintGrid(result);
            }
        }
    }
    std::string failures;
    for (const ScanResult& result : results) {
        if (!result.failure.empty())
            failures += (failures.empty() ? "" : "\ntandrel-i2c: ") + ("scan " + result.failure);
    }
    if (!failures.empty()) TransferError(failures);
}

}  // namespace

void InstallScan(CLI::App& app, Commands& commands) {
    static ScanOptions options;
    CLI::App* scan = app.add_subcommand("scan", "Find the addresses that answer on one instance, or on every one");
    scan->add_option("instance", options.instance, "Instance: 1-9 or I2C1-I2C9 (default: every instance)");
    scan->add_flag("-l,--list", options.list, "One answering address a line instead of the grid");
    scan->add_option("--range", options.range, "First and last address (default 0x08 0x77)")
        ->expected(2)
        ->type_name("FIRST LAST");
    scan->add_option("--probe", options.probe,
                     "quick: an address-only write; read: a one-byte read (default: the library's probe)")
        ->check(CLI::IsMember({"quick", "read"}));
    scan->add_flag("--json", options.json, "JSON on standard output");
    AddBusOptions(scan, options.bus);
    commands.OnRun(scan, [] { RunScan(options); });
}

}  // namespace i2c_tool
