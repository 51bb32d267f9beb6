// System information reads and the Vybrid microsecond delay, on the vybrid board.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "state_dir_fixture.h"
#include "sys_info.h"
#include "vybrid_clock.h"

namespace {

// A fresh vybrid module for one benchmark.
class VybridModule {
public:
    VybridModule() : board_(::setenv("TANDREL_BOARD", "vybrid", 1)) {}

private:
    int board_;  // set before the state folder, which opens the board
    ce_testing::TempStateDir stateDir_;
};

// The GPIO library reads PID8 like this; after the first read the value is kept in the handle.
void BM_SysGetParamPid8(benchmark::State& state) {
    VybridModule module;
    SysHandle handle = SysInit();
    DWORD pid8 = 0;
    if (!handle || SysGetParam(handle, SysParamPid8, &pid8) != 4) state.SkipWithError("no PID8");
    for (auto _ : state) {
        SysGetParam(handle, SysParamPid8, &pid8);
        benchmark::DoNotOptimize(pid8);
    }
    SysDeinit(handle);
}
BENCHMARK(BM_SysGetParamPid8);

// The I2C transfer polls its status with this delay between reads.
void BM_DelayOneMicrosecond(benchmark::State& state) {
    VybridModule module;
    VybridClock* clock = VybridClkCreate();
    if (!clock) state.SkipWithError("no clock support");
    for (auto _ : state) VybridClkDelayUs(clock, 1);
    VybridClkRelease(clock);
}
BENCHMARK(BM_DelayOneMicrosecond)->UseRealTime();

}  // namespace
