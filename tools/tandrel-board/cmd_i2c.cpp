// devices, eeprom, fault, sensor: the simulated I2C buses of the board.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "command_registry.h"
#include "sim/host_adapters.h"
#include "sim/i2c_bus.h"

namespace board_tool {
namespace {

constexpr const char* kFaultUsage =
    "Usage: tandrel-board fault CONTROLLER (hold-sda CLOCKS|forever [ADDRESS] | nack ADDRESS BYTES | "
    "arbitration TRANSFERS | stuck scl|sda | clear)";
constexpr const char* kEepromUsage = "Usage: tandrel-board eeprom CONTROLLER ADDRESS dump";
constexpr const char* kSensorUsage = "Usage: tandrel-board sensor CONTROLLER ADDRESS TEMPERATURE";
constexpr const char* kDevicesUsage = "Usage: tandrel-board devices [CONTROLLER]";

// A whole word as a number in C notation (0x50, 80); false for anything else or out of range.
bool ParseNumber(const std::string& word, unsigned long max, unsigned long& value) {
    // strtoul accepts a minus sign and wraps the value round, so signs are refused before it sees
    // the word.
    if (word.empty() || word[0] == '-' || word[0] == '+') return false;
    char* end = nullptr;
    // strtoul sets errno on overflow but does not clear it on success, so an old error would make
    // a good number fail.
    errno = 0;
    // Base 0 goes by the prefix: "0x50" and "80" both give 80, and "010" is octal and gives 8. In
    // "12x" the end pointer stops at the x, and the word is refused. Value is written in that case
    // too, so use it only after true.
    value = std::strtoul(word.c_str(), &end, 0);
    return errno == 0 && *end == '\0' && value <= max;
}

// Shared parts of the commands that name a bus and a device on it.
struct Target {
    // The struct owns the board, and bus is a plain pointer obtained from it, so keep the Target
    // for as long as the bus is used. Device is an index into the bus's configured devices and
    // serves as the slot number too; -1 means not found yet.
    std::unique_ptr<sim::Board> board;
    sim::I2cBus* bus = nullptr;
    int device = -1;
};

bool OpenBus(Context& context, const std::string& controller, const char* usage, Target& target) {
    target.board = context.OpenBoard();
    if (!target.board) return false;
    target.bus = sim::FindI2cBus(*target.board, controller);
    if (target.bus == nullptr) {
        context.Fail("no I2C controller " + controller + " on this board\n" + usage, kExitUsage);
        return false;
    }
    // Faults, EEPROM contents and sensors are the simulated slaves': a real bus has none.
    if (!target.bus->config().adapter.empty()) {
        context.Fail(controller + " is " + sim::DescribeHostBus(target.bus->config().adapter) +
                     ": its slaves are real, and only a simulated bus has faults, EEPROM contents and sensors to set");
        return false;
    }
    return true;
}

bool FindDevice(Context& context, const std::string& addressWord, sim::I2cDeviceKind kind, const char* usage,
                Target& target) {
    unsigned long address = 0;
    if (!ParseNumber(addressWord, 0x3FF, address)) {
        context.Fail("not an I2C address: " + addressWord + "\n" + usage, kExitUsage);
        return false;
    }
    const auto& devices = target.bus->config().devices;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        if (devices[i].address == address && devices[i].kind == kind) target.device = static_cast<int>(i);
    }
    if (target.device < 0) {
        context.Fail("no " + std::string(sim::ToString(kind)) + " at " + addressWord + " on " +
                         target.bus->controller() + "\n" + usage,
                     kExitUsage);
        return false;
    }
    return true;
}

// ---- devices ----

void PrintDevice(const sim::I2cDeviceConfig& device, const sim::I2cSlaveSlot& slot) {
    std::printf("  0x%02X  %-8s", device.address, sim::ToString(device.kind));
    switch (device.kind) {
        case sim::I2cDeviceKind::Eeprom:
            std::printf(" %u bytes, %u-byte pages, %u address byte%s", device.eeprom.sizeBytes, device.eeprom.pageBytes,
                        device.eeprom.addressBytes, device.eeprom.addressBytes == 1 ? "" : "s");
            break;
        case sim::I2cDeviceKind::Lm75: {
            const auto& s = slot.model.sensor;
            std::printf(" %.3f degC measured, temperature register 0x%04X, configuration 0x%02X",
                        s.ambientMilliC / 1000.0, s.temperature, s.configuration);
            break;
        }
        case sim::I2cDeviceKind::Ds1307: {
            // The time as the clock shows it now, in its own hour mode.
            const auto r = sim::Ds1307TimeAt(slot.model.clock, sim::Board::NowNs());
            std::printf(" 20%02X-%02X-%02X ", r[6], r[5], r[4]);
            if ((r[2] & sim::kRtcHours12) != 0) {
                std::printf("%02X:%02X:%02X %s", r[2] & 0x1F, r[1], r[0] & 0x7F,
                            (r[2] & sim::kRtcHoursPm) != 0 ? "PM" : "AM");
            } else {
                std::printf("%02X:%02X:%02X", r[2] & 0x3F, r[1], r[0] & 0x7F);
            }
            std::printf(", clock %s", (r[0] & sim::kRtcClockHalt) != 0 ? "halted" : "running");
            break;
        }
        case sim::I2cDeviceKind::RegisterFile: std::printf(" pointer 0x%02X", slot.model.registers.pointer); break;
    }
    if (device.tenBitAddress) std::printf(", 10-bit address");
    if (slot.fault.nackArmed != 0) std::printf(", fault: acknowledges %u more bytes", slot.fault.ackBytesLeft);
    if (!device.name.empty()) std::printf("  (%s)", device.name.c_str());
    std::printf("\n");
}

void RunDevices(Context& context, const std::string& controller) {
    auto board = context.OpenBoard();
    if (!board) return;
    bool found = false;
    for (const auto& config : board->profile().i2c) {
        sim::I2cBus* bus = sim::FindI2cBus(*board, config.name);
        if (bus == nullptr || (!controller.empty() && bus != sim::FindI2cBus(*board, controller))) continue;
        found = true;
        if (!config.adapter.empty()) {
            // Tandrel sees a real bus's messages, not its lines.
            std::printf("%s  %s\n", config.name.c_str(), sim::DescribeHostBus(config.adapter).c_str());
            continue;
        }
        sim::Board::Lock lock(*board);
        const sim::I2cBusState& s = bus->StateLocked();
        std::printf("%s  %u Hz, pacing %s, SCL %s, SDA %s, %s\n", config.name.c_str(), s.bitRateHz,
                    s.pacing ? "on" : "off", s.sclLowDrivers == 0 ? "high" : "low",
                    s.sdaLowDrivers == 0 ? "high" : "low",
                    s.phase != sim::I2cPhase::Idle || s.linesBusy != 0 ? "busy" : "idle");
        if (s.holdingSda != 0) {
            if (s.holdForever != 0)
                std::printf("  fault: a slave holds SDA low for ever\n");
            else
                std::printf("  fault: a slave holds SDA low for %u more clocks\n", s.holdClocksLeft);
        }
        if (s.arbitrationLossesLeft != 0)
            std::printf("  fault: the next %u transfers lose arbitration\n", s.arbitrationLossesLeft);
        if ((s.sclLowDrivers & sim::kI2cDriverStuck) != 0) std::printf("  fault: SCL stuck low\n");
        if ((s.sdaLowDrivers & sim::kI2cDriverStuck) != 0) std::printf("  fault: SDA stuck low\n");
        for (std::size_t i = 0; i < config.devices.size(); ++i) PrintDevice(config.devices[i], bus->SlotLocked(i));
    }
    if (!found) context.Fail("no I2C controller " + controller + " on this board\n" + kDevicesUsage, kExitUsage);
}

// ---- eeprom ----

void RunEeprom(Context& context, const std::vector<std::string>& words) {
    // The words are checked before the board is opened, so a mistyped command does not touch it.
    if (words.size() != 3 || words[2] != "dump") {
        context.Fail(std::string("expected CONTROLLER ADDRESS dump\n") + kEepromUsage, kExitUsage);
        return;
    }
    Target target;
    if (!OpenBus(context, words[0], kEepromUsage, target) ||
        !FindDevice(context, words[1], sim::I2cDeviceKind::Eeprom, kEepromUsage, target))
        return;
    std::vector<std::uint8_t> copy;
    {
        sim::Board::Lock lock(*target.board);
        const auto bytes = target.bus->EepromContents(static_cast<std::size_t>(target.device));
        // The bytes are copied under the lock and printed after it is released, so slow output
        // does not keep the board locked.
        copy.assign(bytes.begin(), bytes.end());
    }
    // Sixteen bytes to a row, each headed by its offset: 0000, 0010, 0020. The inner loop also
    // stops at the end of the copy, which allows a size that is not a multiple of 16.
    for (std::size_t row = 0; row < copy.size(); row += 16) {
        std::printf("%04zX: ", row);
        std::string text;
        for (std::size_t i = row; i < row + 16 && i < copy.size(); ++i) {
            std::printf(" %02X", copy[i]);
            // Printable ASCII is 0x20 to 0x7E: 0x41 shows as A, while 0x0A and 0xFF show as dots.
            text += copy[i] >= 0x20 && copy[i] < 0x7F ? static_cast<char>(copy[i]) : '.';
        }
        std::printf("  |%s|\n", text.c_str());
    }
}

// ---- fault ----

void RunFault(Context& context, const std::vector<std::string>& words) {
    auto usage = [&](const std::string& why) { context.Fail(why + "\n" + kFaultUsage, kExitUsage); };
    if (words.size() < 2) return usage("expected CONTROLLER and a fault");
    const std::string& kind = words[1];
    sim::I2cFaultConfig fault;
    unsigned long value = 0;
    unsigned long address = 0;
    const std::size_t n = words.size();
    if (kind == "clear") {
        if (n != 2) return usage("clear takes nothing more");
    } else if (kind == "hold-sda") {
        fault.kind = sim::I2cFaultKind::HoldSdaUntilClocks;
        if (n < 3 || n > 4) return usage("hold-sda takes CLOCKS or forever, and an optional ADDRESS");
        if (words[2] == "forever")
            fault.forever = true;
        else if (ParseNumber(words[2], sim::kI2cFaultMaxClocks, value) && value >= 1)
            fault.count = static_cast<std::uint32_t>(value);
        else
            return usage("clocks must be 1 to 1000000 or forever: " + words[2]);
        if (n == 4) {
            if (!ParseNumber(words[3], 0x3FF, address)) return usage("not an I2C address: " + words[3]);
            fault.address = static_cast<std::uint16_t>(address);
        }
    } else if (kind == "nack") {
        fault.kind = sim::I2cFaultKind::NackAfterBytes;
        if (n != 4) return usage("nack takes ADDRESS and BYTES");
        if (!ParseNumber(words[2], 0x3FF, address)) return usage("not an I2C address: " + words[2]);
        if (!ParseNumber(words[3], sim::kI2cFaultMaxBytes, value))
            return usage("bytes must be 0 to 65535: " + words[3]);
        fault.address = static_cast<std::uint16_t>(address);
        fault.count = static_cast<std::uint32_t>(value);
    } else if (kind == "arbitration") {
        fault.kind = sim::I2cFaultKind::ArbitrationLoss;
        if (n != 3) return usage("arbitration takes TRANSFERS");
        if (!ParseNumber(words[2], sim::kI2cFaultMaxTransfers, value) || value == 0)
            return usage("transfers must be 1 to 65535: " + words[2]);
        fault.count = static_cast<std::uint32_t>(value);
    } else if (kind == "stuck") {
        fault.kind = sim::I2cFaultKind::LineStuckLow;
        if (n != 3 || (words[2] != "scl" && words[2] != "sda")) return usage("stuck takes scl or sda");
        fault.stuckLine = words[2] == "scl" ? sim::I2cLine::Scl : sim::I2cLine::Sda;
    } else {
        return usage("unknown fault: " + kind);
    }
    Target target;
    if (!OpenBus(context, words[0], kFaultUsage, target)) return;
    if (kind == "clear") {
        target.bus->ClearFaults();
        return;
    }
    std::string error;
    if (!target.bus->SetFault(fault, error)) usage(error);
}

// ---- sensor ----

void RunSensor(Context& context, const std::vector<std::string>& words) {
    if (words.size() != 3) {
        context.Fail(std::string("expected CONTROLLER ADDRESS TEMPERATURE\n") + kSensorUsage, kExitUsage);
        return;
    }
    char* end = nullptr;
    const double celsius = std::strtod(words[2].c_str(), &end);
    // strtod leaves the end pointer at the start of an empty word, where it finds the terminator,
    // so emptiness needs its own test. The range is written as a negated "inside" because strtod
    // accepts "nan", for which both comparisons are false; this way it is refused.
    if (words[2].empty() || *end != '\0' || !(celsius >= -55.0 && celsius <= 125.0)) {
        context.Fail("temperature must be -55 to 125 degC: " + words[2] + "\n" + kSensorUsage, kExitUsage);
        return;
    }
    Target target;
    if (!OpenBus(context, words[0], kSensorUsage, target) ||
        !FindDevice(context, words[1], sim::I2cDeviceKind::Lm75, kSensorUsage, target))
        return;
    // Held until the function returns, as the next statement writes to live state of the sensor.
    sim::Board::Lock lock(*target.board);
    // The cast cuts towards zero, so half a unit is added away from zero first to round to the
    // nearest thousandth: 21.4996 becomes 21500.1 and is stored as 21500, and -10.0004 becomes
    // -10000.9 and is stored as -10000. The temperature register is not changed here.
    target.bus->SlotLocked(static_cast<std::size_t>(target.device)).model.sensor.ambientMilliC =
        static_cast<std::int32_t>(celsius * 1000.0 + (celsius >= 0 ? 0.5 : -0.5));
}

struct I2cCommandWords {
    std::string controller;
    std::vector<std::string> eeprom, fault, sensor;
};

void InstallI2cCommands(CLI::App& app, Context& context) {
    static I2cCommandWords w;
    CLI::App* devices = app.add_subcommand("devices", "List the I2C slaves, their state and the faults of each bus");
    devices->add_option("controller", w.controller, "Only this controller");
    context.OnRun(devices, [&context] { RunDevices(context, w.controller); });

    CLI::App* eeprom = app.add_subcommand("eeprom", "Show the contents of an EEPROM: eeprom CONTROLLER ADDRESS dump");
    eeprom->add_option("words", w.eeprom, "CONTROLLER ADDRESS dump")->required();
    context.OnRun(eeprom, [&context] { RunEeprom(context, w.eeprom); });

    CLI::App* fault = app.add_subcommand("fault", "Set or clear a fault of a bus");
    fault->add_option("words", w.fault, "CONTROLLER and the fault")->required();
    context.OnRun(fault, [&context] { RunFault(context, w.fault); });

    CLI::App* sensor = app.add_subcommand("sensor", "Set what a temperature sensor measures (degC)");
    sensor->add_option("words", w.sensor, "CONTROLLER ADDRESS TEMPERATURE")->required()->allow_extra_args();
    context.OnRun(sensor, [&context] { RunSensor(context, w.sensor); });
}

}  // namespace

TANDREL_BOARD_COMMAND(30, InstallI2cCommands);

}  // namespace board_tool
