// The bus trace as a VCD waveform of SCL and SDA, for logic-analyzer software.
//
// The waveform is drawn from the events with the timing of each step's bit rate: both lines
// high at time 0, SDA changing in the middle of SCL low, START and STOP with the setup and
// hold times of the I2C-bus standard. A step begins at its own time in the trace or, when the
// one before it is still being drawn (a trace made without pacing), right after it. Idle
// stretches longer than 10 ms are shortened to 10 ms so that the file stays small to decode.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "sim/i2c_trace.h"

namespace sim {

// The VCD text of the events of controller `bus` (other buses' events are skipped). The
// wires are named SCL and SDA.
std::string I2cTraceToVcd(std::span<const I2cTraceEvent> events, std::uint8_t bus);

}  // namespace sim
