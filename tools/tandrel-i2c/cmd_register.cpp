// get INSTANCE ADDR [REG] and set INSTANCE ADDR REG VALUE|BYTES...: one register of a slave.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bus.h"
#include "commands.h"
#include "json_writer.h"
#include "numbers.h"
#include "settings_defaults.h"
#include "tool_error.h"

namespace i2c_tool {
namespace {

constexpr unsigned kMaxValueBytes = 4;
constexpr unsigned kMaxByteCount = 256;
// How long a read-back waits for a slave that is busy after the write (an EEPROM's write cycle).
constexpr auto kVerifyPatience = std::chrono::milliseconds(100);

struct RegisterCommandOptions {
    std::vector<std::string> words;
    RegisterOptions reg;
    unsigned width = 1;
    unsigned count = 0;
    bool littleEndian = false;
    bool verify = false;
    bool json = false;
    BusOptions bus;
    CLI::Option* widthOption = nullptr;
};

// Instance, address and, with a register width, the register: the words a command starts with.
struct Target {
    int instance = 0;
    std::uint32_t address = 0;
    bool hasRegister = false;
    std::uint32_t reg = 0;
};

std::uint32_t MaxOfBits(unsigned bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1; }

Target ParseTarget(const RegisterCommandOptions& options, bool registerRequired, std::size_t& used) {
    const auto& words = options.words;
    if (words.size() < 2) UsageError("expected INSTANCE and ADDRESS");
    Target target;
    target.instance = ParseInstance(words[0]);
    target.address = ParseNumber(words[1], 0x3FF, "address");
    Bus::CheckAddress(target.address, options.bus);
    used = 2;
    const bool registerGiven = options.reg.bits != 0 && (registerRequired || words.size() > 2);
    if (registerGiven) {
        if (words.size() < 3) UsageError("expected a REGISTER (or --register-bits 0)");
        target.reg = ParseNumber(words[2], MaxOfBits(options.reg.bits), "register");
        target.hasRegister = true;
        used = 3;
    }
    return target;
}

// The value's bytes in bus order.
std::vector<BYTE> ToBus(std::uint32_t value, unsigned width, bool littleEndian) {
    std::vector<BYTE> bytes(width);
    for (unsigned i = 0; i < width; ++i)
        bytes[i] = static_cast<BYTE>(value >> (8 * (littleEndian ? i : width - 1 - i)));
    return bytes;
}

std::uint32_t FromBus(const std::vector<BYTE>& bytes, bool littleEndian) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        value |= static_cast<std::uint32_t>(bytes[i]) << (8 * (littleEndian ? i : bytes.size() - 1 - i));
    }
    return value;
}

std::string ByteList(const std::vector<BYTE>& bytes) {
    std::string text;
    for (const BYTE byte : bytes) text += (text.empty() ? "" : " ") + Hex(byte);
    return text;
}

void Aim(Bus& bus, const Target& target, const RegisterOptions& reg) {
    bus.Select(target.address);
    bus.SetRegister(target.hasRegister ? reg.bits : 0, target.reg, reg.littleEndian);
}

void RunGet(RegisterCommandOptions& options) {
    TakeFromSettings(options.bus, &options.reg, options.count == 0 ? &options.width : nullptr, options.widthOption);
    std::size_t used = 0;
    const Target target = ParseTarget(options, false, used);
    if (options.words.size() > used) UsageError("unexpected word: " + options.words[used]);
    if (options.count != 0 && options.widthOption->count() != 0) UsageError("--width and --count do not go together");
    if (options.count != 0 && options.littleEndian)
        UsageError("--le orders a value's bytes; --count prints them as they come");
    const bool asValue = options.count == 0;
    std::vector<BYTE> bytes(asValue ? options.width : options.count);

    Bus bus(target.instance, options.bus);
    Aim(bus, target, options.reg);
    bus.Read(bytes);

    const std::uint32_t value = asValue ? FromBus(bytes, options.littleEndian) : 0;
    if (options.json) {
        JsonWriter json;
        json.BeginObject().Text("instance", bus.name()).Number("address", target.address);
        if (target.hasRegister)
            json.Number("register", target.reg);
        else
            json.Null("register");
        if (asValue) json.Number("value", value);
        std::fputs(json.Bytes("bytes", bytes).EndObject().Finish().c_str(), stdout);
    } else if (asValue) {
        std::printf("%s\n", Hex(value, static_cast<int>(2 * options.width)).c_str());
    } else {
        std::printf("%s\n", ByteList(bytes).c_str());
    }
}

// Reads the bytes back, waiting while the slave does not answer (busy with what was written).
std::vector<BYTE> ReadBack(Bus& bus, std::size_t count) {
    std::vector<BYTE> bytes(count);
    const auto deadline = std::chrono::steady_clock::now() + kVerifyPatience;
    for (;;) {
        try {
            bus.Read(bytes);
            return bytes;
        } catch (const ToolError&) {
            if (std::chrono::steady_clock::now() >= deadline) throw;
        }
    }
}

void RunSet(RegisterCommandOptions& options) {
    // The register width decides which word is the register; a value width matters for one value.
    TakeFromSettings(options.bus, &options.reg, nullptr, nullptr);
    std::size_t used = 0;
    const Target target = ParseTarget(options, true, used);
    const std::vector<std::string> values(options.words.begin() + static_cast<long>(used), options.words.end());
    if (values.empty()) UsageError("expected a VALUE or BYTES");
    // Without a register the read-back would start where the write ended.
    if (options.verify && !target.hasRegister)
        UsageError("--verify reads back from the register: not with --register-bits 0");
    if (values.size() == 1) TakeFromSettings(options.bus, nullptr, &options.width, options.widthOption);
    std::vector<BYTE> bytes;
    if (values.size() == 1) {
        const std::uint32_t value = ParseNumber(values[0], MaxOfBits(8 * options.width), "value");
        bytes = ToBus(value, options.width, options.littleEndian);
    } else {
        if (options.widthOption->count() != 0) UsageError("--width is for one VALUE, not a list of bytes");
        if (values.size() > kMaxByteCount) UsageError("at most 256 bytes at once");
        for (const std::string& word : values) bytes.push_back(static_cast<BYTE>(ParseNumber(word, 0xFF, "byte")));
    }

    Bus bus(target.instance, options.bus);
    Aim(bus, target, options.reg);
    bus.Write(bytes);
    if (!options.verify) return;
    const std::vector<BYTE> back = ReadBack(bus, bytes.size());
    if (back != bytes) TransferError("verify: read back " + ByteList(back) + ", wrote " + ByteList(bytes));
}

void AddValueOptions(CLI::App* command, RegisterCommandOptions& options) {
    AddRegisterOptions(command, options.reg);
    options.widthOption = command->add_option("-w,--width", options.width, "Bytes of a value: 1-4 (default 1)")
                              ->check(CLI::Range(1u, kMaxValueBytes));
    command->add_flag("--le", options.littleEndian, "Value least significant byte first on the bus");
    AddBusOptions(command, options.bus);
}

}  // namespace

void InstallRegisterCommands(CLI::App& app, Commands& commands) {
    static RegisterCommandOptions get;
    CLI::App* getCommand = app.add_subcommand("get", "Read a register: get INSTANCE ADDRESS [REGISTER]");
    getCommand->add_option("arguments", get.words, "INSTANCE ADDRESS [REGISTER]")->required();
    AddValueOptions(getCommand, get);
    getCommand->add_option("-c,--count", get.count, "Read this many bytes (1-256) instead of a value")
        ->check(CLI::Range(1u, kMaxByteCount));
    getCommand->add_flag("--json", get.json, "JSON on standard output");
    commands.OnRun(getCommand, [] { RunGet(get); });

    static RegisterCommandOptions set;
    CLI::App* setCommand = app.add_subcommand("set", "Write a register: set INSTANCE ADDRESS REGISTER VALUE|BYTES...");
    setCommand->add_option("arguments", set.words, "INSTANCE ADDRESS REGISTER VALUE, or several BYTES")->required();
    AddValueOptions(setCommand, set);
    setCommand->add_flag("--verify", set.verify, "Read the bytes back and compare");
    commands.OnRun(setCommand, [] { RunSet(set); });
}

}  // namespace i2c_tool
