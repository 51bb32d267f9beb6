// The Vybrid back-end on the simulated vybrid board: the library's cost of a register-level
// transfer with instant bus time, from user mode (one kernel call) and privileged, and a whole
// scan against the bus time it takes on the wire at the divider's bit rate.
#include <benchmark/benchmark.h>

#include "allocation_counter.h"
#include "bench_board.h"

#include <cstdlib>
#include <fstream>

#include "ce/module_state.h"
#include "i2c.h"
#include "sim/i2c_timing.h"
#include "sim/profile.h"
#include "state_dir_fixture.h"

namespace {

class OpenHandle {
public:
    OpenHandle(const WCHAR* instance, DWORD slave) : handle_(I2cInit(instance)) {
        I2cOpen(handle_);
        I2cSetParam(handle_, u"SlaveAddr", slave, TRUE);
        I2cSetParam(handle_, u"RegisterAddrSize", 8, TRUE);
        I2cSetParam(handle_, u"RegisterAddr", 0x10, TRUE);
    }
    ~OpenHandle() { I2cDeinit(handle_); }
    I2cHandle get() const { return handle_; }

private:
    I2cHandle handle_;
};

void ReadOneByteBehindARegister(benchmark::State& state, bool privileged) {
    BenchBoard board("vybrid", false, privileged);
    OpenHandle i2c(u"I2C1", 0x50);
    BYTE value = 0;
    if (I2cRead(i2c.get(), &value, 1) != 1) state.SkipWithError("read failed");
    std::size_t before = AllocationCount();
    for (auto _ : state) benchmark::DoNotOptimize(I2cRead(i2c.get(), &value, 1));
    state.counters["allocations/op"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before), benchmark::Counter::kAvgIterations);
}

void BM_VybridReadOneByteUserMode(benchmark::State& state) { ReadOneByteBehindARegister(state, false); }
BENCHMARK(BM_VybridReadOneByteUserMode);

void BM_VybridReadOneBytePrivileged(benchmark::State& state) { ReadOneByteBehindARegister(state, true); }
BENCHMARK(BM_VybridReadOneBytePrivileged);

// 112 address-only probes of I2C1 at 100 kHz, which the 83.3 MHz module clock turns into
// divider 960: 86.8 kHz on the wire.
void BM_VybridScanOfI2c1AtBusTime(benchmark::State& state) {
    BenchBoard board("vybrid", true);
    OpenHandle i2c(u"I2C1", 0);
    I2cSetParam(i2c.get(), u"RegisterAddrSize", 0, TRUE);
    const sim::I2cTiming timing = sim::I2cTimingFor(83333333 / 960);
    const double probeNs = static_cast<double>(timing.StartNs() + timing.ByteNs() + timing.StopNs() + timing.bufNs);
    for (auto _ : state) {
        for (DWORD address = 0x08; address <= 0x77; ++address) {
            I2cSetParam(i2c.get(), u"SlaveAddr", address, TRUE);
            benchmark::DoNotOptimize(I2cWrite(i2c.get(), nullptr, 0));
        }
    }
    state.counters["wire_ms"] = 112 * probeNs / 1e6;
}
BENCHMARK(BM_VybridScanOfI2c1AtBusTime)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
