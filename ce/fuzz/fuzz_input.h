// What every fuzz target needs: the fuzzer's bytes as the texts a parser takes, a check that
// stops the run on a broken rule, and buffers with canaries behind them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <stdlib.h>

namespace fuzz_input {

// Narrow text up to the first zero byte.
inline std::string NarrowText(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text.resize(text.find('\0') == std::string::npos ? size : text.find('\0'));
    return text;
}

// UTF-16 from pairs of bytes (low byte first; an odd last byte is dropped), up to the first
// zero unit.
inline std::u16string Utf16Text(const std::uint8_t* data, std::size_t size) {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const auto unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (unit == 0) break;
        text.push_back(unit);
    }
    return text;
}

// A rule of the parser that the input broke: the fuzzer keeps the input as a finding.
inline void Check(bool holds, const char* rule) {
    if (holds) return;
    std::fprintf(stderr, "broken rule: %s\n", rule);
    std::abort();
}

// `room` units for the code under test, then canaries it must leave alone.
template <typename Unit>
class GuardedBuffer {
public:
    static constexpr Unit kCanary = static_cast<Unit>(0x5A);
    explicit GuardedBuffer(std::size_t room) : room_(room), units_(room + 16, kCanary) {}
    Unit* data() { return units_.data(); }
    bool CanariesIntact() const {
        for (std::size_t i = room_; i < units_.size(); ++i) {
            if (units_[i] != kCanary) return false;
        }
        return true;
    }

private:
    std::size_t room_;
    std::vector<Unit> units_;
};

// A folder of this run under `base`, removed when the run ends; also made the module's state
// folder when `asStateFolder` is set.
inline std::string RunFolder(const std::string& base = "/tmp", bool asStateFolder = true) {
    static std::string folder;
    std::string pattern = base + "/tandrel-fuzz-XXXXXX";
    Check(mkdtemp(pattern.data()) != nullptr, "a folder for the run can be made");
    folder = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    if (asStateFolder) setenv("TANDREL_STATE_DIR", folder.c_str(), 1);
    return folder;
}

}  // namespace fuzz_input
