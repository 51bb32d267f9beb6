// The settings file at a size nobody types: loading one of 4 MB of distinct keys (what every
// run does, even for /h) and saving one of as many sections (what closing the dialog does).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "app_settings.h"
#include "ce/files.h"
#include "state_dir_fixture.h"

namespace {

constexpr const char* kSettingsPath = "\\Windows\\Tandrel.ini";
constexpr std::size_t kFileBytes = 4 << 20;

// A settings file of lines made by line(n) for n = 0, 1, ... until it holds kFileBytes.
template <typename Line>
void WriteSettings(Line line) {
    std::string text = "[i2c]\nspeed=400000\n";
    for (int n = 0; text.size() < kFileBytes; ++n) text += line(n);
    std::FILE* file = CeOpenModuleFile(kSettingsPath, "wb");
    if (!file) return;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

void BM_LoadDistinctKeys(benchmark::State& state) {
    ce_testing::TempStateDir folder;
    WriteSettings([](int n) { return "key" + std::to_string(n) + "=" + std::to_string(n) + "\n"; });
    for (auto _ : state) {
        if (LoadSettings(kSettingsPath).speed != 400000) state.SkipWithError("settings not read");
    }
}
BENCHMARK(BM_LoadDistinctKeys)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveDistinctSections(benchmark::State& state) {
    ce_testing::TempStateDir folder;
    WriteSettings([](int n) { return "[s" + std::to_string(n) + "]\nk=1\n"; });
    for (auto _ : state) {
        if (!SaveSettings(kSettingsPath, AppSettings{})) state.SkipWithError("settings not saved");
    }
}
BENCHMARK(BM_SaveDistinctSections)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
