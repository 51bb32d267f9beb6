// The Vybrid GPIO back-end on the vybrid module with privileged processes: translating a SODIMM
// pin, and one level written to the set or clear register of the pin's port.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "gpio.h"
#include "privileged_profile.h"
#include "state_dir_fixture.h"

namespace {

struct Module {
    ce_testing::TempStateDir state;
    GpioHandle handle = [this] {
        setenv("TANDREL_BOARD", PrivilegedProfile("vybrid", state.path()).c_str(), 1);
        return GpioInit(nullptr);
    }();
    ~Module() { GpioDeinit(handle); }
};

Module& TheModule() {
    static Module module;
    return module;
}

constexpr PinId Sodimm133 = 0x200085;  // GPIO 88

void GpioMapPin(benchmark::State& state) {
    const GpioHandle handle = TheModule().handle;
    if (handle == nullptr) state.SkipWithError("no Vybrid board");
    for (auto _ : state) benchmark::DoNotOptimize(::GpioMapPin(handle, Sodimm133));
}
BENCHMARK(GpioMapPin);

void GpioSetLevel(benchmark::State& state) {
    const GpioHandle handle = TheModule().handle;
    if (handle == nullptr) state.SkipWithError("no Vybrid board");
    GpioSetConfig(handle, Sodimm133, 0, u"altfn=-1,dir=out", TRUE);
    DWORD level = 0;
    for (auto _ : state) {
        ::GpioSetLevel(handle, Sodimm133, level);
        level ^= 1;
    }
}
BENCHMARK(GpioSetLevel);

}  // namespace
