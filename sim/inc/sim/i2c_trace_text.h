// The bus trace as text, one transfer per line, in the notation of I2C tools:
//
//     12.000131  pid 4242  I2C1 S 50W A 10 A Sr 50R A 12 A 34 N P
//
// S START, Sr repeated START, P STOP, "50W"/"50R" the 7-bit address with its direction
// ("2A3W" for a 10-bit address), A acknowledged, N not acknowledged, data bytes in hex, AL
// arbitration lost, CLK*9 nine clock pulses of the controller, SCL=0 / SDA=1 a line changed
// by a pad or a fault (S and P then mark a START or STOP seen on the lines). The line begins
// with the module time of its first step in seconds and the process that made it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "sim/i2c_trace.h"

namespace sim {

class I2cTraceFormatter {
public:
    // `busNames[i]` names controller index i ("I2C1"); an index without a name prints as "I2C?".
    // `emit` receives each finished line (without a line end).
    I2cTraceFormatter(std::map<std::uint8_t, std::string> busNames, std::function<void(const std::string&)> emit);

    void Add(const I2cTraceEvent& event);
    void Add(std::span<const I2cTraceEvent> events) {
        for (const I2cTraceEvent& e : events) Add(e);
    }
    // Lines still open (a transfer without its STOP yet) whose last step is older than
    // `beforeNs` are emitted as they stand; Flush(~0) emits all.
    void Flush(std::uint64_t beforeNs = ~0ull);

private:
    struct OpenLine {
        std::uint64_t firstNs = 0;
        std::uint64_t lastNs = 0;
        std::uint32_t pid = 0;
        std::string tokens;
        std::uint8_t tenBitHigh = 0xFF;        // first byte of a 10-bit address awaiting its low byte
        std::uint16_t tenBitAddress = 0xFFFF;  // the 10-bit address written in this transfer
        bool messageLevel = false;             // recorded from a host adapter's messages
    };
    void Close(std::uint8_t bus);
    void Token(OpenLine& line, const std::string& token);

    std::map<std::uint8_t, std::string> names_;
    std::function<void(const std::string&)> emit_;
    std::map<std::uint8_t, OpenLine> open_;
};

}  // namespace sim
