// presets, show, reset: what the board is, and its power switch.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "board_identity.h"
#include "command_registry.h"
#include "instance_routes.h"
#include "sim/host_adapters.h"
#include "tandrel_version.h"

namespace board_tool {
namespace {

std::string Join(const std::vector<std::string>& words) {
    std::string text;
    // The separator goes in front of a word once there is text before it, so "a" and "b" give "a,
    // b" with no trailing comma.
    for (const auto& word : words) text += (text.empty() ? "" : ", ") + word;
    return text.empty() ? "none" : text;
}

// Each kind reads only its own part of the config. The result is the detail column of a device
// line in ShowBoard, without address, kind or name.
std::string DescribeDevice(const sim::I2cDeviceConfig& device) {
    char text[160];
    switch (device.kind) {
        case sim::I2cDeviceKind::Eeprom:
            // Reads for example "256 bytes, 8-byte pages, 1 address byte, write cycle 5000 us";
            // the plural s is dropped only for a count of 1.
            std::snprintf(text, sizeof text, "%u bytes, %u-byte pages, %u address byte%s, write cycle %u us",
                          device.eeprom.sizeBytes, device.eeprom.pageBytes, device.eeprom.addressBytes,
                          device.eeprom.addressBytes == 1 ? "" : "s", device.eeprom.writeCycleUs);
            break;
        case sim::I2cDeviceKind::Lm75: std::snprintf(text, sizeof text, "%.1f degC", device.lm75.temperatureC); break;
        case sim::I2cDeviceKind::Ds1307:
            std::snprintf(text, sizeof text, "clock %s", device.rtc.running ? "running" : "halted");
            break;
        case sim::I2cDeviceKind::RegisterFile:
            std::snprintf(text, sizeof text, "256 registers, power-up 0x%02X", device.registerFile.fill);
            break;
    }
    return text;
}

// Starts with the kind's name, appends the one parameter that kind uses, then the address if the
// fault has one. A line held low on SDA with address 0x50 ends in " sda at 0x50".
std::string DescribeFault(const sim::I2cFaultConfig& fault) {
    std::string text = sim::ToString(fault.kind);
    switch (fault.kind) {
        case sim::I2cFaultKind::HoldSdaUntilClocks:
            // A fault that lasts forever has no meaningful count, so the word replaces the number.
            text += fault.forever ? " forever" : " " + std::to_string(fault.count);
            break;
        case sim::I2cFaultKind::NackAfterBytes:
        case sim::I2cFaultKind::ArbitrationLoss: text += " " + std::to_string(fault.count); break;
        case sim::I2cFaultKind::LineStuckLow: text += fault.stuckLine == sim::I2cLine::Scl ? " scl" : " sda"; break;
    }
    // Tests whether an address is present, not its value, so address 0 would still print, as " at
    // 0x00".
    if (fault.address) {
        char at[16];
        std::snprintf(at, sizeof at, " at 0x%02X", *fault.address);
        text += at;
    }
    return text;
}

// Prints nothing unless both the profile and the state folder are available. The order runs from
// the board as a whole to its controllers, and ends with the routes that the I2C library reports
// for the module's instances.
void ShowBoard(Context& context) {
    const auto profile = context.LoadProfile();
    if (!profile) return;
    const std::string& stateDir = context.StateDir();
    if (stateDir.empty()) return;
    const BoardIdentity identity = IdentifyBoard(*profile);
    struct stat info {};
    // Power is judged by whether the hardware state file can be reached in the state folder. A
    // failing stat of whatever cause shows as "off".
    const bool powered = ::stat((stateDir + "/" + sim::kHardwareStateFile).c_str(), &info) == 0;

    std::printf("board         %s (%s)\n", profile->name.c_str(), profile->sourcePath.c_str());
    std::printf("tandrel       %s\n", kTandrelVersion);
    std::printf("family        %s (%d)\n", identity.familyName, identity.family);
    std::printf("SoC           0x%X\n", identity.socId);
    std::printf("main ID       0x%08X\n", profile->mainId);
    // Presence decides here, so a query value of 0 prints as 0x0 and only an absent one prints as
    // "fails".
    if (profile->socQuery)
        std::printf("SoC query     0x%X\n", *profile->socQuery);
    else
        std::printf("SoC query     fails\n");
    std::printf("module type   %s\n", sim::ToString(profile->moduleType));
    std::printf("privilege     %s\n", sim::ToString(profile->privilege));
    std::printf("state folder  %s (hardware state %s)\n", stateDir.c_str(), powered ? "on" : "off");
    std::printf("program       %s\n", profile->programPath.c_str());
    std::printf("libraries     %s\n", Join(profile->libraries).c_str());
    if (const auto& clocks = profile->tegraClocks) {
        std::printf("clocks        %s: oscillator %u Hz, PLL C %u, M %u, P %u, A %u, D %u Hz\n",
                    sim::ToString(clocks->soc), clocks->oscillatorHz, clocks->pllCHz, clocks->pllMHz, clocks->pllPHz,
                    clocks->pllAHz, clocks->pllDHz);
    }
    for (const auto& tester : profile->interruptTestDevices) {
        // The cast matches the argument to %llX whatever integer type the base has.
        std::printf("IRQ tester    registers at 0x%08llX, IRQ %u\n", static_cast<unsigned long long>(tester.base),
                    tester.irq);
    }
    for (const auto& driver : profile->busDrivers) {
        std::printf("bus driver    %s %s", driver.controller.c_str(), driver.dll.c_str());
        // Explicit routing needs both pads; with only one of them set the line reads "default
        // routing".
        if (driver.sclPin && driver.sdaPin) {
            std::printf(" (SCL pad %u function %u, SDA pad %u function %u)\n", *driver.sclPin, *driver.sclAf,
                        *driver.sdaPin, *driver.sdaAf);
        } else {
            std::printf(" (default routing)\n");
        }
    }
    for (const auto& controller : profile->i2c) {
        if (!controller.adapter.empty()) {
            // Padding to 13 columns plus a space lines the name up with the 14-column labels
            // above; a longer name pushes its line to the right.
            std::printf("%-13s index %u, %s\n", controller.name.c_str(), controller.index,
                        sim::DescribeHostBus(controller.adapter).c_str());
            // A controller on a host adapter gets just this line: its rate, pacing, registers,
            // devices and faults are not printed.
            continue;
        }
        std::printf("%-13s index %u, %u Hz, pacing %s", controller.name.c_str(), controller.index, controller.bitRateHz,
                    controller.pacing ? "on" : "off");
        // Zero stands for "none" in the register base and the IRQ, so each part is left out then.
        // The line is built in pieces and ends only at the newline below.
        if (controller.registerBase)
            std::printf(", registers at 0x%08llX", static_cast<unsigned long long>(controller.registerBase));
        if (controller.irq) std::printf(", IRQ %u", controller.irq);
        std::printf("\n");
        for (const auto& device : controller.devices) {
            // The name is optional, and its two leading spaces are printed only with it, so an
            // unnamed device leaves no trailing blanks.
            std::printf("  0x%02X  %-8s %s%s%s\n", device.address, sim::ToString(device.kind),
                        DescribeDevice(device).c_str(), device.name.empty() ? "" : "  ", device.name.c_str());
        }
        for (const auto& fault : controller.faults) std::printf("  fault   %s\n", DescribeFault(fault).c_str());
    }
    // What the program's /i N reaches: instance 9 is the fourth controller on some modules.
    for (const tool_common::InstanceRoute& route : tool_common::AllRoutes(*profile)) {
        // Instances without real pins were already dropped by AllRoutes. One listed here can still
        // have no controller on this board, and its text then says so.
        std::printf("instance      %s: %s\n", route.name.c_str(), tool_common::DescribeRoute(route).c_str());
    }
}

// The handlers hold the context by reference and run after this function has returned, so the
// context must outlive the app's command handling.
void InstallBoardCommands(CLI::App& app, Context& context) {
    CLI::App* presets = app.add_subcommand("presets", "List the built-in boards (the first is the default)");
    // CLI11 keeps a reference to this string and fills it while parsing, after this function has
    // returned. A plain local would be gone by then; being static also lets the handler use it
    // without a capture.
    static std::string tomlOf;
    presets->add_option("--toml", tomlOf, "Print the profile text of this preset instead");
    context.OnRun(presets, [&context] {
        // An empty string means no preset was asked for, so the names are listed instead.
        if (tomlOf.empty()) {
            for (const auto& name : sim::PresetNames()) std::printf("%s\n", name.c_str());
        } else if (const auto text = sim::PresetText(tomlOf)) {
            // Written with fputs because the profile text is data: a percent sign in it must not
            // act as a format, and no newline is added.
            std::fputs(text->c_str(), stdout);
        } else {
            // An unknown preset name is the caller's mistake, hence the usage exit code rather
            // than the default one that reset's failure takes.
            context.Fail("no preset named \"" + tomlOf + "\"", kExitUsage);
        }
    });

    CLI::App* show = app.add_subcommand("show", "Describe the selected board and its state folder");
    context.OnRun(show, [&context] { ShowBoard(context); });

    CLI::App* reset = app.add_subcommand(
        "reset", "Power cycle: the hardware state goes; registry, module files and EEPROM contents stay");
    context.OnRun(reset, [&context] {
        const std::string& stateDir = context.StateDir();
        // Without a state folder there is nothing to power cycle, so PowerCycle must not be called
        // with an empty path.
        if (stateDir.empty()) return;
        std::string error;
        if (!sim::Board::PowerCycle(stateDir, error)) context.Fail(error);
    });
}

}  // namespace

TANDREL_BOARD_COMMAND(10, InstallBoardCommands);

}  // namespace board_tool
