// The bus trace: structured events of every simulated I2C bus in one bounded ring of the
// shared hardware state, in the order they happened across all processes. Text and waveform
// are made from the events (i2c_trace_text.h, i2c_vcd.h).
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace sim {

enum class I2cTraceKind : std::uint8_t {
    Start,            // START by the controller
    RepeatedStart,    // repeated START
    Address,          // address byte (data: the byte with its R/W bit; ack)
    AddressLow,       // second byte of a 10-bit address (data; ack)
    Write,            // data byte sent by the controller (data; ack from the slave)
    Read,             // data byte received (data; ack from the controller)
    Stop,             // STOP by the controller
    ArbitrationLost,  // the controller lost the address byte `data` to another master
    Clocks,           // `count` SCL pulses sent by the controller (bus clear)
    Line,             // a line changed level through a pad or a fault (line, level)
    LineStart,        // START recognised on the lines
    LineStop,         // STOP recognised on the lines
    Abandoned,        // the transfer's process died before its STOP; it was ended without one
};

inline constexpr std::uint8_t kI2cTraceAck = 1u << 0;   // flags: the ninth bit was low
inline constexpr std::uint8_t kI2cTraceSda = 1u << 1;   // flags of Line: the line is SDA (else SCL)
inline constexpr std::uint8_t kI2cTraceHigh = 1u << 2;  // flags of Line: the new level is high
// The event was recorded from a message the kernel carried out on a host adapter: its steps and
// their order are the message's, its times the message's start and end spread over its bytes.
inline constexpr std::uint8_t kI2cTraceMessageLevel = 1u << 3;

struct I2cTraceEvent {
    std::uint64_t timeNs;  // module time at which the step began on the bus
    std::uint32_t pid;     // process that made it
    std::uint32_t bitNs;   // bit period of the bus at the time
    std::uint8_t bus;      // controller index
    I2cTraceKind kind;
    std::uint8_t data;
    std::uint8_t flags;
    std::uint16_t count;
    std::uint16_t reserved;

    bool acked() const { return (flags & kI2cTraceAck) != 0; }
};
static_assert(sizeof(I2cTraceEvent) == 24 && std::is_trivially_copyable_v<I2cTraceEvent>);

inline constexpr std::uint32_t kI2cTraceCapacity = 8192;

// The ring as it lies in the shared state. Written and read only under the board's lock.
struct I2cTraceRing {
    std::uint64_t written;  // events ever appended; the oldest kept is written - capacity
    std::array<I2cTraceEvent, kI2cTraceCapacity> events;

    void Append(const I2cTraceEvent& event) {
        events[written % kI2cTraceCapacity] = event;
        ++written;
    }
    // Events with a sequence number from `from` on (older ones are gone); `from` moves to
    // the next sequence number to ask for.
    std::vector<I2cTraceEvent> CopySince(std::uint64_t& from) const;
    void Clear() { written = 0; }
};
static_assert(std::is_trivially_copyable_v<I2cTraceRing>);

}  // namespace sim
