// Board profiles: any text is read without harm, and every profile the reader accepts builds a
// board (or is refused with a message), which then powers off cleanly.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_input.h"
#include "sim/board.h"
#include "sim/profile.h"

namespace {

std::string folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // In memory where there is a tmpfs: a profile may ask for a large RAM.
    folder = fuzz_input::RunFolder(std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp", false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fuzz_input::Check;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (!sim::ParseProfile(text, "fuzz.toml", error)) {
        Check(!error.empty(), "a refused profile says why");
        return 0;
    }
    const std::string profilePath = folder + "/fuzz.toml";
    const std::string stateDir = folder + "/state";
    std::ofstream(profilePath, std::ios::binary) << text;
    {
        auto board = sim::Board::Open(stateDir, profilePath, error);
        Check(board != nullptr || !error.empty(), "a board that cannot be built says why");
        if (board) Check(sim::Board::PowerCycle(stateDir, error), "a built board powers off");
    }
    std::error_code ignored;
    std::filesystem::remove_all(stateDir, ignored);
    return 0;
}
