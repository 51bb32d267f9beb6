// The printf engine, narrow and UTF-16, with any format into buffers of any size. Every argument
// is a pointer to a text that reads as a narrow and as a UTF-16 string, so %s, %S, %p and the
// numbers all have something to take.
#include <cstring>

#include "ce/format.h"
#include "fuzz_input.h"

namespace {

alignas(8) const char kText[8] = {'o', 'k', 0, 0, 0, 0, 0, 0};
constexpr int kArguments = 12;

// Each % or * takes at most one argument.
template <typename Unit>
bool ArgumentsSuffice(const std::basic_string<Unit>& format) {
    int takers = 0;
    for (Unit unit : format) takers += unit == '%' || unit == '*';
    return takers <= kArguments;
}

template <typename Unit, typename Format>
void Run(const std::basic_string<Unit>& format, std::size_t room, Format formatText) {
    using fuzz_input::Check;
    if (!ArgumentsSuffice(format)) return;
    fuzz_input::GuardedBuffer<Unit> buffer(room);
    const char* a = kText;
    const std::size_t written = formatText(buffer.data(), room, format.c_str(), a, a, a, a, a, a, a, a, a, a, a, a);
    Check(buffer.CanariesIntact(), "formatting stays inside its buffer");
    if (room == 0) return;
    Check(written < room && buffer.data()[written] == 0, "the output is terminated inside the buffer");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t room = data[0] % 64 == 63 ? 4096 : data[0] % 64;
    Run(fuzz_input::NarrowText(data + 1, size - 1), room,
        [](char* out, std::size_t n, const char* format, auto... args) { return FormatText(out, n, format, args...); });
    Run(fuzz_input::Utf16Text(data + 1, size - 1), room,
        [](WCHAR* out, std::size_t n, const WCHAR* format, auto... args) {
            return FormatWide(out, n, format, args...);
        });
    return 0;
}
