/*
 * Turns command-line words into a message list and judges whether that list fits one transfer.
 * ParseMessages takes each header word together with the data words its length calls for, and
 * carries the last address forward. WhyNotOneTransfer then looks at the finished list and relies
 * on it not being empty.
 */
#include "message_list.h"

#include "numbers.h"
#include "tool_error.h"

namespace i2c_tool {
namespace {

constexpr std::uint32_t kMaxMessageBytes = 65535;
constexpr std::size_t kMaxRegisterBytes = 4;

}  // namespace

std::vector<Message> ParseMessages(const std::vector<std::string>& words, std::uint32_t maxAddress) {
    std::vector<Message> messages;
    bool haveAddress = false;
    std::uint32_t address = 0;
    // The body moves i past the header and its data words, so the loop itself has no step.
    for (std::size_t i = 0; i < words.size();) {
        const std::string& word = words[i++];
        if (word.size() < 2 || (word[0] != 'r' && word[0] != 'w'))
            UsageError("not a message (rLENGTH@ADDRESS or wLENGTH@ADDRESS): " + word);
        Message message;
        message.read = word[0] == 'r';
        const std::size_t at = word.find('@');
        // In w2@0x50 the @ is at index 2, so one character, the 2, is the length; without an @ the
        // rest of the word is.
        message.length = ParseNumber(word.substr(1, at == std::string::npos ? std::string::npos : at - 1),
                                     kMaxMessageBytes, "message length");
        if (at != std::string::npos) {
            address = ParseNumber(word.substr(at + 1), maxAddress, "address");
            haveAddress = true;
        } else if (!haveAddress) {
            UsageError("the first message needs its address: " + word);
        }
        message.address = address;
        if (message.read && message.length == 0) UsageError("a read of no bytes: " + word);
        if (!message.read) {
            // i is already past the header, so this counts the words left and keeps words[i++]
            // below in range.
            if (words.size() - i < message.length)
                UsageError(word + " needs " + std::to_string(message.length) + " data bytes");
            for (std::uint32_t n = 0; n < message.length; ++n) {
                message.bytes.push_back(static_cast<std::uint8_t>(ParseNumber(words[i++], 0xFF, "data byte")));
            }
        }
        messages.push_back(std::move(message));
    }
    if (messages.empty()) UsageError("expected at least one message");
    return messages;
}

std::string WhyNotOneTransfer(const std::vector<Message>& messages) {
    // A lone message fits in either direction; returning here also keeps messages[1] below within
    // the list.
    if (messages.size() == 1) return "";
    const Message& first = messages[0];
    const Message& second = messages[1];
    const bool writeThenRead = messages.size() == 2 && !first.read && second.read;
    if (!writeThenRead) {
        return "the I2C library carries one write, one read, or a write followed by a read as one transfer";
    }
    if (first.address != second.address) return "the I2C library reads back only from the address it wrote to";
    if (first.length == 0 || first.length > kMaxRegisterBytes) {
        return "the I2C library sends 1 to 4 bytes ahead of a read (as its register address)";
    }
    return "";
}

}  // namespace i2c_tool
