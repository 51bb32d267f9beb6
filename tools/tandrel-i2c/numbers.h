// Numbers of the command line: C notation (0x50, 80, 0120), the whole word, within a range.
#pragma once

#include <cstdint>
#include <string>

namespace i2c_tool {

// The word as a number from 0 to `max`; a usage error naming `what` otherwise.
std::uint32_t ParseNumber(const std::string& word, std::uint32_t max, const char* what);
// The instance: 1-9 or its name, I2C1-I2C9.
int ParseInstance(const std::string& word);
// "0x50", "0x0050": the value with `digits` hex digits.
std::string Hex(std::uint32_t value, int digits = 2);

}  // namespace i2c_tool
