#include "sim/i2c_trace_text.h"

#include <cstdio>

namespace sim {
namespace {

std::string Hex2(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
    return text;
}

const char* Ack(const I2cTraceEvent& e) { return e.acked() ? "A" : "N"; }
const char* Direction(std::uint8_t addressByte) { return (addressByte & 1u) != 0 ? "R" : "W"; }
// A byte of the form 11110xxd opens a ten-bit address: xx are its top two bits and d is the
// direction.
bool IsTenBitPrefix(std::uint8_t addressByte) { return (addressByte & 0xF8) == 0xF0; }

}  // namespace

I2cTraceFormatter::I2cTraceFormatter(std::map<std::uint8_t, std::string> busNames,
                                     std::function<void(const std::string&)> emit)
    : names_(std::move(busNames)), emit_(std::move(emit)) {}

void I2cTraceFormatter::Token(OpenLine& line, const std::string& token) {
    if (!line.tokens.empty()) line.tokens += ' ';
    line.tokens += token;
}

void I2cTraceFormatter::Add(const I2cTraceEvent& e) {
    // A START begins a new transfer, whatever the line before it lacked.
    const bool begins = e.kind == I2cTraceKind::Start;
    if (begins && open_.count(e.bus) != 0) Close(e.bus);
    auto [it, fresh] = open_.try_emplace(e.bus);
    OpenLine& line = it->second;
    if (fresh) {
        line.firstNs = e.timeNs;
        line.pid = e.pid;
    }
    line.lastNs = e.timeNs;
    if ((e.flags & kI2cTraceMessageLevel) != 0) line.messageLevel = true;
    bool ends = false;
    switch (e.kind) {
        case I2cTraceKind::Start:
        case I2cTraceKind::LineStart: Token(line, "S"); break;
        case I2cTraceKind::RepeatedStart: Token(line, "Sr"); break;
        case I2cTraceKind::Address:
            if (IsTenBitPrefix(e.data) && (e.data & 1u) == 0 && e.acked()) {
                line.tenBitHigh = e.data;  // printed with its low byte
            } else if (IsTenBitPrefix(e.data) && line.tenBitAddress != 0xFFFF &&
                       (line.tenBitAddress >> 8) == ((e.data >> 1) & 0x03u)) {
                char text[8];
                std::snprintf(text, sizeof text, "%03X", line.tenBitAddress);
                Token(line, std::string(text) + Direction(e.data) + " " + Ack(e));
            } else {
                Token(line, Hex2(e.data >> 1) + Direction(e.data) + " " + Ack(e));
            }
            break;
        case I2cTraceKind::AddressLow: {
            const unsigned high = line.tenBitHigh != 0xFF ? (line.tenBitHigh >> 1) & 0x03u : 0u;
            line.tenBitAddress = static_cast<std::uint16_t>((high << 8) | e.data);
            char text[8];
            std::snprintf(text, sizeof text, "%03X", line.tenBitAddress);
            Token(line, std::string(text) + "W A " + Ack(e));
            line.tenBitHigh = 0xFF;
            break;
        }
        case I2cTraceKind::Write:
        case I2cTraceKind::Read: Token(line, Hex2(e.data) + " " + Ack(e)); break;
        case I2cTraceKind::Stop:
        case I2cTraceKind::LineStop:
            Token(line, "P");
            ends = true;
            break;
        case I2cTraceKind::Abandoned:
            Token(line, "abandoned");
            ends = true;
            break;
        case I2cTraceKind::ArbitrationLost:
            Token(line, Hex2(e.data >> 1) + Direction(e.data) + " AL");
            ends = true;
            break;
        case I2cTraceKind::Clocks: Token(line, "CLK*" + std::to_string(e.count)); break;
        case I2cTraceKind::Line:
            Token(line,
                  std::string((e.flags & kI2cTraceSda) != 0 ? "SDA=" : "SCL=") +
                      ((e.flags & kI2cTraceHigh) != 0 ? "1" : "0"));
            break;
    }
    if (ends) Close(e.bus);
}

void I2cTraceFormatter::Close(std::uint8_t bus) {
    auto it = open_.find(bus);
    if (it == open_.end()) return;
    const OpenLine& line = it->second;
    const auto name = names_.find(bus);
    char prefix[64];
    // Seconds and whole microseconds, cut off and not rounded: 1'234'567'890 ns prints as
    // 1.234567.
    std::snprintf(prefix, sizeof prefix, "%6llu.%06llu  pid %-6u  ",
                  static_cast<unsigned long long>(line.firstNs / 1'000'000'000),
                  static_cast<unsigned long long>(line.firstNs / 1000 % 1'000'000), line.pid);
    emit_(prefix + (name != names_.end() ? name->second : std::string("I2C?")) + " " + line.tokens +
          (line.messageLevel ? "  (message level)" : ""));
    // The name line refers into this entry, so it may go only after the text is emitted.
    open_.erase(it);
}

void I2cTraceFormatter::Flush(std::uint64_t beforeNs) {
    for (auto it = open_.begin(); it != open_.end();) {
        const std::uint8_t bus = it->first;
        // Step on before Close erases the entry, which would invalidate an iterator still on it.
        ++it;
        if (open_[bus].lastNs < beforeNs) Close(bus);
    }
}

}  // namespace sim
