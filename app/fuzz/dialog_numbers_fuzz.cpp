// The dialog's fields: the number parser, and byte strings escaped for a field and read back.
#include <algorithm>
#include <cstring>
#include <vector>

#include "dialog_numbers.h"
#include "fuzz_input.h"

namespace {

// Bytes the field shows in a form that reads back: printable ones and those with an escape.
bool ReadsBack(BYTE byte) { return (byte >= 0x20 && byte < 0x7F) || std::strchr("\a\b\f\n\r\t\v", byte) != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fuzz_input::Check;
    (void)ParseNumberText(fuzz_input::Utf16Text(data, size));

    // Unescaping works in place in a buffer of exactly the text's size (the sanitizer guards it).
    const std::string narrow = fuzz_input::NarrowText(data, size);
    std::vector<char> text(narrow.begin(), narrow.end());
    text.push_back('\0');
    const int length = Unescape(text.data());
    Check(length >= 0 && static_cast<std::size_t>(length) <= narrow.size() && text[length] == '\0',
          "an unescaped text is no longer than the text and terminated");

    std::vector<BYTE> bytes;
    for (std::size_t i = 0; i < size && bytes.size() < kMaxEscapedBytes; ++i) {
        if (data[i] != 0 && ReadsBack(data[i])) bytes.push_back(data[i]);
    }
    fuzz_input::GuardedBuffer<WCHAR> field(kDialogTextUnits);
    const std::size_t units = EscapeBytes(bytes, std::span<WCHAR>(field.data(), kDialogTextUnits));
    Check(field.CanariesIntact(), "escaping stays inside its buffer");
    Check(units < kDialogTextUnits && field.data()[units] == 0, "the escaped form fits the field");
    std::string shown;
    for (std::size_t i = 0; i < units; ++i) shown.push_back(static_cast<char>(field.data()[i]));
    shown.push_back('\0');
    const int back = Unescape(shown.data());
    Check(std::vector<BYTE>(shown.begin(), shown.begin() + back) == bytes, "escaped bytes read back as they were");
    return 0;
}
