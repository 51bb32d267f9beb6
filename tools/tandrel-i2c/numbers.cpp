/*
 * Checks and converts the numbers and instance names of the command line, and formats values in
 * hex. Both parsers take a word as a whole or leave through UsageError, which throws, so a
 * returned value is within its range.
 */
#include "numbers.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "instance_routes.h"
#include "tool_error.h"

namespace i2c_tool {

std::uint32_t ParseNumber(const std::string& word, std::uint32_t max, const char* what) {
    // strtoull would accept leading spaces and a sign, and wrap -1 to a huge value; a digit is
    // required first.
    const bool digitFirst = !word.empty() && std::isdigit(static_cast<unsigned char>(word[0]));
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = digitFirst ? std::strtoull(word.c_str(), &end, 0) : 0;
    // Without a first digit end is still null, so that test must come before *end.
    if (!digitFirst || errno != 0 || *end != '\0')
        UsageError(std::string("not a number for the ") + what + ": " + word);
    if (value > max) UsageError(std::string("the ") + what + " " + word + " is above " + Hex(max));
    return static_cast<std::uint32_t>(value);
}

int ParseInstance(const std::string& word) {
    const bool named = word.size() > 3 && strncasecmp(word.c_str(), "I2C", 3) == 0;
    const std::string digits = named ? word.substr(3) : word;
    const bool oneDigit = digits.size() == 1 && digits[0] >= '0' + tool_common::kFirstInstance &&
        digits[0] <= '0' + tool_common::kLastInstance;
    if (!oneDigit) UsageError("not an instance (1-9 or I2C1-I2C9): " + word);
    return digits[0] - '0';
}

std::string Hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*x", digits, static_cast<unsigned>(value));
    return text;
}

}  // namespace i2c_tool
