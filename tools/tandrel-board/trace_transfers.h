// The bus trace regrouped as transfers: per START (or line-level START) to its STOP, the
// messages in it (address, direction, bytes with their acknowledges) and how it ended.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sim/i2c_trace.h"

namespace board_tool {

struct TraceMessage {
    std::uint16_t address = 0;  // 7-bit, or 10-bit with tenBit
    bool tenBit = false;
    bool read = false;
    bool addressAcked = false;
    std::vector<std::uint8_t> bytes;
    int nackedWrite = -1;  // index of the first written byte the slave did not acknowledge
};

struct TraceTransfer {
    std::uint64_t firstNs = 0;
    std::uint64_t lastNs = 0;
    std::uint32_t pid = 0;
    std::uint8_t bus = 0;
    std::vector<TraceMessage> messages;
    std::string lines;          // what a pad, a fault or a bus clear did to the lines
    std::string end;            // "", "abandoned", "arbitration lost", "no STOP yet"
    bool messageLevel = false;  // recorded from a host adapter's messages
};

class TraceTransferCollector {
public:
    explicit TraceTransferCollector(std::function<void(const TraceTransfer&)> done) : done_(std::move(done)) {}
    void Add(const sim::I2cTraceEvent& event);
    // Ends the transfers still open (without their STOP yet) whose last step is older than
    // `beforeNs`; Flush() ends all.
    void Flush(std::uint64_t beforeNs = ~0ull);

private:
    void Close(std::uint8_t bus);

    std::function<void(const TraceTransfer&)> done_;
    std::map<std::uint8_t, TraceTransfer> open_;
    std::map<std::uint8_t, std::uint16_t> tenBitAddress_;  // the 10-bit address last written, per bus
};

}  // namespace board_tool
