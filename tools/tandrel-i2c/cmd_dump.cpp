// dump INSTANCE ADDRESS: a range of a slave's registers as i2cdump shows them (offset, 16
// bytes in hex, their characters), raw bytes or JSON. Everything is read before anything is
// shown, so a dump that failed part-way shows nothing but the reason.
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

constexpr std::uint32_t kRowBytes = 16;

struct DumpOptions {
    std::string instance;
    std::string address;
    std::vector<std::string> range;
    unsigned registerBits = 8;
    bool binary = false;
    bool json = false;
    BusOptions bus;
};

char Shown(BYTE byte) {
    if (byte == 0x00 || byte == 0xFF) return '.';
    return byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?';
}

void PrintTable(std::uint32_t first, const std::vector<BYTE>& bytes, unsigned registerBits) {
    const int labelDigits = registerBits == 16 ? 4 : 2;
    const std::string indent(static_cast<std::size_t>(labelDigits) + 2, ' ');
    std::printf("%s 0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f    0123456789abcdef\n", indent.c_str());
    const std::uint32_t last = first + static_cast<std::uint32_t>(bytes.size()) - 1;
    for (std::uint32_t row = first - first % kRowBytes; row <= last; row += kRowBytes) {
        std::string hex;
        std::string text;
        for (std::uint32_t offset = row; offset < row + kRowBytes; ++offset) {
            if (offset < first || offset > last) {
                hex += "   ";
                text += ' ';
                continue;
            }
            const BYTE byte = bytes[offset - first];
            char cell[4];
            std::snprintf(cell, sizeof cell, "%02x ", byte);
            hex += cell;
            text += Shown(byte);
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        std::printf("%0*x: %s   %s\n", labelDigits, static_cast<unsigned>(row), hex.c_str(), text.c_str());
    }
}

void RunDump(DumpOptions& options) {
    TakeFromSettings(options.bus, nullptr, nullptr, nullptr);
    const int instance = ParseInstance(options.instance);
    const std::uint32_t address = ParseNumber(options.address, 0x3FF, "address");
    Bus::CheckAddress(address, options.bus);
    const std::uint32_t maxOffset = options.registerBits == 16 ? 0xFFFF : 0xFF;
    std::uint32_t first = 0;
    std::uint32_t last = 0xFF;
    if (!options.range.empty()) {
        first = ParseNumber(options.range[0], maxOffset, "first offset");
        last = ParseNumber(options.range[1], maxOffset, "last offset");
        if (first > last) UsageError("the range " + options.range[0] + " " + options.range[1] + " is empty");
    }

    std::vector<BYTE> bytes(last - first + 1);
    Bus bus(instance, options.bus);
    bus.Select(address);
    // Row by row, so that no read crosses a row's end (nor a 256-byte block of a small EEPROM).
    for (std::uint32_t offset = first; offset <= last;) {
        const std::uint32_t end = std::min(last + 1, offset - offset % kRowBytes + kRowBytes);
        bus.SetRegister(options.registerBits, offset);
        bus.Read(std::span<BYTE>(bytes).subspan(offset - first, end - offset));
        offset = end;
    }

    if (options.binary) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
            TransferError("cannot write standard output");
    } else if (options.json) {
        JsonWriter json;
        json.BeginObject()
            .Text("instance", bus.name())
            .Number("address", address)
            .Number("first", first)
            .Number("last", last);
        std::fputs(json.Bytes("bytes", bytes).EndObject().Finish().c_str(), stdout);
    } else {
        PrintTable(first, bytes, options.registerBits);
    }
}

}  // namespace

void InstallDump(CLI::App& app, Commands& commands) {
    static DumpOptions options;
    CLI::App* dump = app.add_subcommand("dump", "Show a slave's registers: dump INSTANCE ADDRESS");
    dump->add_option("instance", options.instance, "Instance: 1-9 or I2C1-I2C9")->required();
    dump->add_option("address", options.address, "Slave address")->required();
    dump->add_option("--range", options.range, "First and last offset (default 0x00 0xff)")
        ->expected(2)
        ->type_name("FIRST LAST");
    dump->add_option("-r,--register-bits", options.registerBits, "Offset width: 8 or 16 (default 8)")
        ->check(CLI::IsMember({8u, 16u}));
    auto* binary = dump->add_flag("--binary", options.binary, "The raw bytes on standard output");
    dump->add_flag("--json", options.json, "JSON on standard output")->excludes(binary);
    AddBusOptions(dump, options.bus);
    commands.OnRun(dump, [] { RunDump(options); });
}

}  // namespace i2c_tool
