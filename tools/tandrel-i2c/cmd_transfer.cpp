// transfer INSTANCE MSG...: a message list as one transfer with repeated STARTs, where the I2C
// library can carry it; refused, with the reason and before anything is sent, where it cannot.
#include <cstdio>
#include <string>
#include <vector>

#include "bus.h"
#include "commands.h"
#include "json_writer.h"
#include "message_list.h"
#include "numbers.h"
#include "settings_defaults.h"
#include "tool_error.h"

namespace i2c_tool {
namespace {

struct TransferOptions {
    std::string instance;
    std::vector<std::string> words;
    bool json = false;
    BusOptions bus;
};

// The register address the library sends for the bytes of a write, most significant first.
std::uint32_t RegisterOf(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t value = 0;
    // Earlier bytes move up by eight bits for each new one, so 0x12 0x34 becomes 0x1234.
    // WhyNotOneTransfer admits at most four bytes here, which just fit the 32 bits.
    for (const std::uint8_t byte : bytes) value = value << 8 | byte;
    return value;
}

void RunTransfer(TransferOptions& options) {
    // The settings may switch ten-bit addressing on, so they are taken before the messages are
    // parsed against the highest address. The nulls stand for the register and width options this
    // command lacks.
    TakeFromSettings(options.bus, nullptr, nullptr, nullptr);
    const int instance = ParseInstance(options.instance);
    std::vector<Message> messages = ParseMessages(options.words, options.bus.tenBit ? 0x3FF : 0x7F);
    if (const std::string why = WhyNotOneTransfer(messages); !why.empty())
        UsageError("cannot carry this message list: " + why);

    Bus bus(instance, options.bus);
    bus.Select(messages[0].address);
    Message& last = messages.back();
    // Of two messages the first is a write of 1 to 4 bytes, sent as the register address of the
    // read below: w2@0x50 0x00 0x10 sets 16 bits and register 0x0010.
    if (messages.size() == 2) bus.SetRegister(8 * messages[0].length, RegisterOf(messages[0].bytes));
    if (last.read) {
        // The parser leaves a read without bytes; the buffer gets its length here. last refers
        // into messages, so the JSON loop below shows what was read.
        last.bytes.resize(last.length);
        bus.Read(last.bytes);
    } else {
        bus.Write(last.bytes);
    }

    if (options.json) {
        JsonWriter json;
        json.BeginObject().Text("instance", bus.name()).BeginArray("messages");
        for (const Message& message : messages) {
            json.BeginObject().Text("direction", message.read ? "read" : "write").Number("address", message.address);
            json.Bytes("bytes", message.bytes).EndObject();
        }
        std::fputs(json.EndArray().EndObject().Finish().c_str(), stdout);
        return;
    }
    if (!last.read) return;
    std::string line;
    for (const std::uint8_t byte : last.bytes) line += (line.empty() ? "" : " ") + Hex(byte);
    std::printf("%s\n", line.c_str());
}

}  // namespace

void InstallTransfer(CLI::App& app, Commands& commands) {
    // CLI11 keeps references to these fields and the run happens after this function has returned,
    // so the options must be static.
    static TransferOptions options;
    CLI::App* transfer =
        app.add_subcommand("transfer", "Send a message list as one transfer: transfer INSTANCE MSG...");
    transfer->add_option("instance", options.instance, "Instance: 1-9 or I2C1-I2C9")->required();
    transfer->add_option("messages", options.words, "rLENGTH[@ADDRESS] or wLENGTH[@ADDRESS] BYTES..., in order")
        ->required();
    transfer->add_flag("--json", options.json, "JSON on standard output");
    AddBusOptions(transfer, options.bus);
    commands.OnRun(transfer, [] { RunTransfer(options); });
}

}  // namespace i2c_tool
