/*
 * Groups the flat stream of trace steps into transfers, with one open transfer per bus so that
 * interleaved buses do not mix. Add extends the open entry of the step's bus, and Close hands it
 * to the callback and removes it. Close is reached by a stop, an abandoned or lost transfer, a new
 * start on the same bus, or Flush. Steps have to be added in the order in which they were
 * recorded.
 */
#include "trace_transfers.h"

namespace board_tool {
namespace {

// Tests the upper five bits for 11110, the I2C prefix of a 10-bit address: 0xF0 to 0xF7 match.
bool IsTenBitPrefix(std::uint8_t addressByte) { return (addressByte & 0xF8) == 0xF0; }

}  // namespace

void TraceTransferCollector::Add(const sim::I2cTraceEvent& e) {
    using Kind = sim::I2cTraceKind;
    if ((e.kind == Kind::Start || e.kind == Kind::LineStart) && open_.count(e.bus) != 0) Close(e.bus);
    // A step without a start before it, such as a line change on an idle bus, opens a transfer
    // too.
    auto [it, fresh] = open_.try_emplace(e.bus);
    TraceTransfer& transfer = it->second;
    if (fresh) {
        transfer.firstNs = e.timeNs;
        transfer.pid = e.pid;
        transfer.bus = e.bus;
    }
    transfer.lastNs = e.timeNs;
    if ((e.flags & sim::kI2cTraceMessageLevel) != 0) transfer.messageLevel = true;
    auto addLines = [&](const std::string& text) { transfer.lines += (transfer.lines.empty() ? "" : " ") + text; };
    switch (e.kind) {
        case Kind::Start:
        case Kind::RepeatedStart: break;
        case Kind::LineStart: addLines("START on the lines"); break;
        case Kind::Address: {
            TraceMessage message;
            message.read = (e.data & 1u) != 0;
            message.addressAcked = e.acked();
            // The prefix carries just the top two address bits: a written 0xF2 gives 0x100, and a
            // low byte 0x23 then completes 0x123. A read sends the prefix alone, so its address is
            // the one last written on this bus.
            if (IsTenBitPrefix(e.data)) {
                message.tenBit = true;
                message.address =
                    message.read ? tenBitAddress_[e.bus] : static_cast<std::uint16_t>((e.data >> 1 & 0x03u) << 8);
            } else {
                message.address = static_cast<std::uint16_t>(e.data >> 1);
            }
            transfer.messages.push_back(message);
            break;
        }
        case Kind::AddressLow:
            if (!transfer.messages.empty()) {
                TraceMessage& message = transfer.messages.back();
                message.address = static_cast<std::uint16_t>(message.address | e.data);
                // The low byte's acknowledge replaces that of the prefix, which devices sharing
                // the same top bits may all have answered.
                message.addressAcked = e.acked();
                tenBitAddress_[e.bus] = message.address;
            }
            break;
        case Kind::Write:
        case Kind::Read:
            if (!transfer.messages.empty()) {
                TraceMessage& message = transfer.messages.back();
                // Taken before the byte is appended, so the size is its index: a refused third
                // byte gives 2. Later refusals do not overwrite it.
                if (e.kind == Kind::Write && !e.acked() && message.nackedWrite < 0) {
                    message.nackedWrite = static_cast<int>(message.bytes.size());
                }
                message.bytes.push_back(e.data);
            }
            break;
        // Close erases the entry that `transfer` refers to, so here and in the cases below nothing
        // may use it afterwards.
        case Kind::Stop: Close(e.bus); break;
        case Kind::LineStop:
            addLines("STOP on the lines");
            Close(e.bus);
            break;
        case Kind::Abandoned:
            transfer.end = "abandoned";
            Close(e.bus);
            break;
        // The address byte is kept as a message so that the text can name the target; its
        // addressAcked stays false.
        case Kind::ArbitrationLost: {
            TraceMessage message;
            message.address = static_cast<std::uint16_t>(e.data >> 1);
            message.read = (e.data & 1u) != 0;
            transfer.messages.push_back(message);
            transfer.end = "arbitration lost";
            Close(e.bus);
            break;
        }
        case Kind::Clocks: addLines("bus clear, " + std::to_string(e.count) + " clocks"); break;
        case Kind::Line:
            addLines(std::string((e.flags & sim::kI2cTraceSda) != 0 ? "SDA" : "SCL") +
                     ((e.flags & sim::kI2cTraceHigh) != 0 ? " high" : " low"));
            break;
    }
}

// The callback runs before the erase because it receives a reference to the entry. A bus with
// nothing open is ignored.
void TraceTransferCollector::Close(std::uint8_t bus) {
    auto it = open_.find(bus);
    if (it == open_.end()) return;
    done_(it->second);
    open_.erase(it);
}

void TraceTransferCollector::Flush(std::uint64_t beforeNs) {
    for (auto it = open_.begin(); it != open_.end();) {
        const std::uint8_t bus = it->first;
        // Steps on before Close may erase the entry; erasing from a map leaves iterators to other
        // elements valid.
        ++it;
        TraceTransfer& transfer = open_[bus];
        if (transfer.lastNs >= beforeNs) continue;
        // Marks a transfer that was cut off here, unless an ending is already recorded.
        if (transfer.end.empty()) transfer.end = "no STOP yet";
        Close(bus);
    }
}

}  // namespace board_tool
