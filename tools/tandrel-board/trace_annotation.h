// What a transfer of the trace meant to the device it went to, from the board profile's
// devices and what their models know: an LM75's temperature, a DS1307's time, an EEPROM's
// offsets. "lm75@48 TEMP -> 0x1900 = 25.0 degC".
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "sim/profile.h"
#include "trace_transfers.h"

namespace board_tool {

class TraceAnnotator {
public:
    explicit TraceAnnotator(const sim::Profile& profile);
    // The transfer in words (without time, process and bus).
    std::string Describe(const TraceTransfer& transfer);

private:
    const sim::I2cDeviceConfig* DeviceAt(std::uint8_t bus, std::uint16_t address) const;
    std::string DescribeMessages(const TraceTransfer& transfer);

    const sim::Profile& profile_;
    // Register pointers the slaves keep between transfers, as last written: (bus, address).
    std::map<std::pair<std::uint8_t, std::uint16_t>, std::uint32_t> pointers_;
};

}  // namespace board_tool
