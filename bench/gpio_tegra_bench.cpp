// The Tegra GPIO back-end on a simulated module with privileged processes: one masked write of
// a level, and a configuration text of three pairs applied without storing it. The SoC is
// TANDREL_BOARD's when it names a Tegra preset (tegra2, tegra3, tegra3-ombrel), else tegra2.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "gpio.h"
#include "privileged_profile.h"
#include "state_dir_fixture.h"

namespace {

// Decided before the module replaces TANDREL_BOARD with its profile file.
const std::string& TegraPreset() {
    static const std::string preset = [] {
        const char* board = std::getenv("TANDREL_BOARD");
        return std::string(board != nullptr && std::string(board).rfind("tegra", 0) == 0 ? board : "tegra2");
    }();
    return preset;
}

struct Module {
    ce_testing::TempStateDir state;
    GpioHandle handle = [this] {
        setenv("TANDREL_BOARD", PrivilegedProfile(TegraPreset(), state.path()).c_str(), 1);
        return GpioInit(nullptr);
    }();
    ~Module() { GpioDeinit(handle); }
};

Module& TheModule() {
    static Module module;
    return module;
}

constexpr PinId Gpio165 = 0x1000A5;  // SODIMM 116 on both Zentaro modules

void GpioSetLevel(benchmark::State& state) {
    const GpioHandle handle = TheModule().handle;
    if (handle == nullptr) state.SkipWithError("no Tegra board");
    GpioSetConfig(handle, Gpio165, 0, u"altfn=-1,dir=out", TRUE);
    DWORD level = 0;
    for (auto _ : state) {
        ::GpioSetLevel(handle, Gpio165, level);
        level ^= 1;
    }
    state.SetLabel(TegraPreset());
}
BENCHMARK(GpioSetLevel);

void GpioSetConfigThreePairs(benchmark::State& state) {
    const GpioHandle handle = TheModule().handle;
    if (handle == nullptr) state.SkipWithError("no Tegra board");
    for (auto _ : state) benchmark::DoNotOptimize(GpioSetConfig(handle, Gpio165, 0, u"dir=out,lvl=1,pull=up", TRUE));
    state.SetLabel(TegraPreset());
}
BENCHMARK(GpioSetConfigThreePairs);

}  // namespace
