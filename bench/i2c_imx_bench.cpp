// The i.MX7 back-end over the I2C SDK on the simulated imx7 board: the library's cost of a
// transfer with instant bus time, and a whole scan against the bus time it takes on the wire.
#include <benchmark/benchmark.h>

#include "allocation_counter.h"
#include "bench_board.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <new>

#include "ce/module_state.h"
#include "i2c.h"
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

void BM_ReadOneByteBehindARegister(benchmark::State& state) {
    BenchBoard board("imx7", false);
    OpenHandle i2c(u"I2C1", 0x50);
    BYTE value = 0;
    if (I2cRead(i2c.get(), &value, 1) != 1) state.SkipWithError("read failed");
    std::size_t before = AllocationCount();
    for (auto _ : state) benchmark::DoNotOptimize(I2cRead(i2c.get(), &value, 1));
    state.counters["allocations/op"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ReadOneByteBehindARegister);

void BM_WriteOneByteBehindARegister(benchmark::State& state) {
    BenchBoard board("imx7", false);
    OpenHandle i2c(u"I2C2", 0x1A);  // the register file: no write cycle
    BYTE value = 0x5A;
    if (I2cWrite(i2c.get(), &value, 1) != 1) state.SkipWithError("write failed");
    std::size_t before = AllocationCount();
    for (auto _ : state) benchmark::DoNotOptimize(I2cWrite(i2c.get(), &value, 1));
    state.counters["allocations/op"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WriteOneByteBehindARegister);

// 112 address-only probes of I2C1 at 100 kHz. On the wire each takes START hold (4.0 us),
// nine clocks (90 us), SCL low before the STOP (5.4 us: the low share of a bit time at this
// rate), STOP set-up (4.0 us) and the bus-free time before the next START (4.7 us): 108.1 us.
// times_wire is the scan's wall time over that.
void BM_ScanOfI2c1AtBusTime(benchmark::State& state) {
    BenchBoard board("imx7", true);
    OpenHandle i2c(u"I2C1", 0);
    I2cSetParam(i2c.get(), u"RegisterAddrSize", 0, TRUE);
    constexpr double kProbeUs = 4.0 + 90.0 + 5.4 + 4.0 + 4.7;
    constexpr double kWireMs = 112 * kProbeUs / 1000.0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (DWORD address = 0x08; address <= 0x77; ++address) {
            I2cSetParam(i2c.get(), u"SlaveAddr", address, TRUE);
            benchmark::DoNotOptimize(I2cWrite(i2c.get(), nullptr, 0));
        }
    }
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["wire_ms"] = kWireMs;
    state.counters["times_wire"] = elapsed.count() / static_cast<double>(state.iterations()) / kWireMs;
}
BENCHMARK(BM_ScanOfI2c1AtBusTime)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
