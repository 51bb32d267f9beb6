// Bus time of the I2C-bus standard: the phases of START, STOP and a byte at a bit rate.
#pragma once

#include <cstdint>

namespace sim {

struct I2cTiming {
    std::uint32_t bitNs;    // one SCL period
    std::uint32_t lowNs;    // SCL low part of a bit
    std::uint32_t highNs;   // SCL high part of a bit
    std::uint32_t hdStaNs;  // START hold: SDA low before SCL falls
    std::uint32_t suStaNs;  // repeated START setup: SCL high before SDA falls
    std::uint32_t suStoNs;  // STOP setup: SCL high before SDA rises
    std::uint32_t bufNs;    // bus free between a STOP and the next START

    // Durations of the controller-level steps; a byte is nine clocks.
    std::uint64_t StartNs() const { return hdStaNs; }
    std::uint64_t RepeatedStartNs() const { return std::uint64_t{lowNs} + suStaNs + hdStaNs; }
    std::uint64_t ByteNs() const { return 9ull * bitNs; }
    std::uint64_t StopNs() const { return std::uint64_t{lowNs} + suStoNs; }
};

// Timing at a bit rate: the bit period from the rate, the START/STOP parameters from the
// standard-mode, fast-mode or fast-mode-plus row the rate falls in. A rate of 0 counts as 100 kHz.
I2cTiming I2cTimingFor(std::uint32_t bitRateHz);

}  // namespace sim
