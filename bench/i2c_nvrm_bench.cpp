// The resource-manager bus of the simulated tegra3 board (instance 9): the library's cost of a
// one-byte read behind its register byte, with instant bus time.
#include <benchmark/benchmark.h>

#include "allocation_counter.h"
#include "bench_board.h"

#include <cstdlib>
#include <fstream>

#include "ce/module_state.h"
#include "i2c.h"
#include "sim/profile.h"
#include "state_dir_fixture.h"

namespace {

void BM_ResourceManagerReadOneByte(benchmark::State& state) {
    BenchBoard board("tegra3", false);

    I2cHandle i2c = I2cInit(u"I2C9");
    I2cOpen(i2c);
    I2cSetParam(i2c, u"SlaveAddr", 0x56, TRUE);
    I2cSetParam(i2c, u"RegisterAddr", 0x10, TRUE);
    BYTE value = 0;
    if (I2cRead(i2c, &value, 1) != 1) state.SkipWithError("read failed");
    std::size_t before = AllocationCount();
    for (auto _ : state) benchmark::DoNotOptimize(I2cRead(i2c, &value, 1));
    state.counters["allocations/op"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before), benchmark::Counter::kAvgIterations);
    I2cDeinit(i2c);
}
BENCHMARK(BM_ResourceManagerReadOneByte);

}  // namespace
