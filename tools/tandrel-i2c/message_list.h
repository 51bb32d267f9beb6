// Message lists in i2ctransfer's notation: "w2@0x50 0x00 0x10 r4@0x50" is a write of two bytes
// to 0x50 and a read of four from it, with a repeated START between them. A message without
// @ADDRESS goes to the address of the message before it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace i2c_tool {

struct Message {
    bool read = false;
    std::uint32_t address = 0;
    std::uint32_t length = 0;
    std::vector<std::uint8_t> bytes;  // the data of a write
};

// The messages of the words; a usage error names the word that does not fit.
std::vector<Message> ParseMessages(const std::vector<std::string>& words, std::uint32_t maxAddress);

// How the library carries a list as one transfer: a write alone, a read alone, or a write of at
// most four bytes followed by a read from the same address (the bytes written are the register
// address, sent with a repeated START before the read). Empty when the list fits, else why not.
std::string WhyNotOneTransfer(const std::vector<Message>& messages);

}  // namespace i2c_tool
