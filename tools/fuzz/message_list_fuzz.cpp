// tandrel-i2c's message lists: any words either parse or are refused as a usage error, and a
// parsed list written out again parses to the same messages.
#include <cstdio>
#include <sstream>

#include "fuzz_input.h"
#include "message_list.h"
#include "tool_error.h"

namespace {

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    // Extraction skips runs of whitespace, so no word is ever empty, and blank input gives an
    // empty list.
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Rebuilds the word form of a list: a write of bytes 1 and 255 to 0x50 becomes "w2@0x50", "1",
// "255". A read adds only its header, as its bytes are empty.
std::vector<std::string> WordsOf(const std::vector<i2c_tool::Message>& messages) {
    std::vector<std::string> words;
    // With 32-bit values the longest header is 1 + 10 + 3 + 8 = 22 characters, so it fits with its
    // terminator.
    char text[32];
    for (const i2c_tool::Message& message : messages) {
        std::snprintf(text, sizeof text, "%c%u@0x%x", message.read ? 'r' : 'w', message.length, message.address);
        words.push_back(text);
        for (const std::uint8_t byte : message.bytes) words.push_back(std::to_string(byte));
    }
    return words;
}

bool Same(const std::vector<i2c_tool::Message>& a, const std::vector<i2c_tool::Message>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].read != b[i].read || a[i].address != b[i].address || a[i].length != b[i].length ||
            a[i].bytes != b[i].bytes)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fuzz_input::Check;
    const std::vector<std::string> words = Words(fuzz_input::NarrowText(data, size));
    std::vector<i2c_tool::Message> messages;
    try {
        messages = i2c_tool::ParseMessages(words, 0x7F);
    } catch (const i2c_tool::ToolError& error) {
        // Only ToolError is caught: another exception type escapes the target and ends the run as
        // a crash.
        Check(error.code() == i2c_tool::kExitUsage, "a list that does not parse is a usage error");
        return 0;
    }
    Check(!messages.empty(), "a parsed list holds a message");
    for (const i2c_tool::Message& message : messages) {
        Check(message.address <= 0x7F, "addresses fit their width");
        Check(message.read ? message.bytes.empty() && message.length > 0 : message.bytes.size() == message.length,
              "a write carries its bytes, a read at least one");
    }
    (void)i2c_tool::WhyNotOneTransfer(messages);
    // This second parse stands outside the try, so refusing the rewritten list fails the run too.
    // Messages are compared rather than words, because the input's own spelling need not survive.
    Check(Same(i2c_tool::ParseMessages(WordsOf(messages), 0x7F), messages), "a list written out parses the same");
    return 0;
}
