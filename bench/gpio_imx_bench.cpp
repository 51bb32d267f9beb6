// The i.MX GPIO back-end on the simulated module: translating a connector pin, and applying a
// configuration text of three pairs without storing it (register traffic included). The board
// is TANDREL_BOARD's (default imx7; run again with TANDREL_BOARD=imx6 for the i.MX6 back-end).
#include <benchmark/benchmark.h>

#include "gpio.h"
#include "state_dir_fixture.h"

namespace {

// A fresh module in a temporary state folder, and one handle on it.
struct Module {
    ce_testing::TempStateDir state;
    GpioHandle handle = GpioInit(nullptr);
    ~Module() { GpioDeinit(handle); }
};

Module& TheModule() {
    static Module module;
    return module;
}

void MapPin(benchmark::State& state) {
    const GpioHandle handle = TheModule().handle;
    if (handle == nullptr) state.SkipWithError("no i.MX board");
    for (auto _ : state) benchmark::DoNotOptimize(GpioMapPin(handle, 0x200085));  // SODIMM 133
}
BENCHMARK(MapPin);

void SetConfigThreePairs(benchmark::State& state) {
    const GpioHandle handle = TheModule().handle;
    if (handle == nullptr) state.SkipWithError("no i.MX board");
    for (auto _ : state) benchmark::DoNotOptimize(GpioSetConfig(handle, 0x200085, 0, u"dir=out,lvl=1,pull=up", TRUE));
}
BENCHMARK(SetConfigThreePairs);

}  // namespace
