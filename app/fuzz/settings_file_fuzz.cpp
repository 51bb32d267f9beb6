// The settings file: whatever it holds is read, saved and read again; the second save writes
// what the first wrote, and the settings read back are the ones saved.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app_settings.h"
#include "ce/files.h"
#include "fuzz_input.h"

namespace {

constexpr const char* kSettingsPath = "\\Windows\\Tandrel.ini";

// Reads in binary mode, so the comparison of the two saves covers each byte, line ends included. A
// file that does not open gives an empty text.
std::string ReadBack() {
    std::string text;
    if (std::FILE* file = CeOpenModuleFile(kSettingsPath, "rb")) {
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, n);
        std::fclose(file);
    }
    return text;
}

bool Same(const AppSettings& a, const AppSettings& b) {
    return a.instance == b.instance && a.speed == b.speed && a.slaveAddrSize == b.slaveAddrSize &&
        a.offsetWidth == b.offsetWidth && a.dataWidth == b.dataWidth;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // In memory where it can be: every save syncs the file to disk.
    fuzz_input::RunFolder(std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fuzz_input::Check;
    // Opening with "wb" empties the file first, so nothing saved for an earlier input reaches this
    // one.
    std::FILE* file = CeOpenModuleFile(kSettingsPath, "wb");
    Check(file != nullptr, "the settings file can be made");
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    const AppSettings first = LoadSettings(kSettingsPath);
    // SaveSettings parses the input file again before rewriting it, so other sections and keys of
    // the input also pass into the saved text.
    Check(SaveSettings(kSettingsPath, first), "settings save");
    const std::string saved = ReadBack();
    const AppSettings second = LoadSettings(kSettingsPath);
    Check(Same(first, second), "saved settings read back as they were");
    Check(SaveSettings(kSettingsPath, second), "settings save again");
    Check(ReadBack() == saved, "a saved file saves unchanged");
    return 0;
}
