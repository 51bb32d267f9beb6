// The Tegra register-level controllers of the simulated tegra3 board, I2C1: a one-byte read
// behind an 8-bit register with instant bus time, from a privileged and from a user-mode
// process (each wake-up on the controller's interrupt included); a sweep of one-byte reads
// over the scan's addresses with bus time at 100 kHz, against the time the bus itself takes;
// and the scan's probes at 100 and 400 kHz against their wire time.
#include <benchmark/benchmark.h>

#include "allocation_counter.h"
#include "bench_board.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ce/module_state.h"
#include "i2c.h"
#include "sim/i2c_timing.h"
#include "sim/profile.h"
#include "state_dir_fixture.h"

namespace {

constexpr DWORD kSensor = 0x4C;  // LM75 on I2C1
constexpr DWORD kEeprom = 0x50;  // 24C02 on I2C1

struct Module {
    BenchBoard board;
    I2cHandle i2c = nullptr;
    Module(bool pacing, bool privileged) : board("tegra3", pacing, privileged) {
        i2c = I2cInit(u"I2C1");
        I2cOpen(i2c);
        I2cSetParam(i2c, u"RegisterAddrSize", 8, TRUE);
        I2cSetParam(i2c, u"RegisterAddr", 0x00, TRUE);
    }
    ~Module() { I2cDeinit(i2c); }
};

void ReadOneByte(benchmark::State& state, bool privileged) {
    Module module(false, privileged);
    I2cSetParam(module.i2c, u"SlaveAddr", kSensor, TRUE);
    BYTE value = 0;
    if (I2cRead(module.i2c, &value, 1) != 1 || value != 0x19) state.SkipWithError("read failed");
    const std::size_t before = AllocationCount();
    for (auto _ : state) benchmark::DoNotOptimize(I2cRead(module.i2c, &value, 1));
    state.counters["allocations/op"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before), benchmark::Counter::kAvgIterations);
}
void BM_TegraReadOneBytePrivileged(benchmark::State& state) { ReadOneByte(state, true); }
void BM_TegraReadOneByteUserMode(benchmark::State& state) { ReadOneByte(state, false); }
BENCHMARK(BM_TegraReadOneBytePrivileged);
BENCHMARK(BM_TegraReadOneByteUserMode);

// Bus time of the sweep at 100 kHz: an absent address is START, address, STOP; a present one
// adds the register byte, a repeated START, the address again and the data byte. Each transfer
// is followed by the bus-free time.
std::uint64_t SweepBusNs() {
    const sim::I2cTiming t = sim::I2cTimingFor(100000);
    const std::uint64_t absent = t.StartNs() + t.ByteNs() + t.StopNs() + t.bufNs;
    const std::uint64_t present = absent + t.ByteNs() + t.RepeatedStartNs() + 2 * t.ByteNs();
    std::uint64_t total = 0;
    for (DWORD address = 0x08; address <= 0x77; ++address)
        total += address == kSensor || address == kEeprom ? present : absent;
    return total;
}

void BM_TegraReadSweepPacedAgainstBusTime(benchmark::State& state) {
    Module module(true, false);
    BYTE value = 0;
    const double busSeconds = static_cast<double>(SweepBusNs()) / 1e9;
    double measuredSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (DWORD address = 0x08; address <= 0x77; ++address) {
            I2cSetParam(module.i2c, u"SlaveAddr", address, TRUE);
            benchmark::DoNotOptimize(I2cRead(module.i2c, &value, 1));
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        measuredSeconds += seconds;
    }
    state.counters["bus_ms"] = busSeconds * 1e3;
    state.counters["ratio_to_bus"] = measuredSeconds / (busSeconds * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_TegraReadSweepPacedAgainstBusTime)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Reads of 16 bytes from the EEPROM at 100 kHz: no failures, so no recovery in the time.
void BM_TegraRead16PacedAgainstBusTime(benchmark::State& state) {
    Module module(true, false);
    I2cSetParam(module.i2c, u"SlaveAddr", kEeprom, TRUE);
    const sim::I2cTiming t = sim::I2cTimingFor(100000);
    const double busSeconds = static_cast<double>(t.StartNs() + 2 * t.ByteNs() + t.RepeatedStartNs() + 17 * t.ByteNs() +
                                                  t.StopNs() + t.bufNs) /
        1e9;
    BYTE bytes[16];
    double measuredSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(I2cRead(module.i2c, bytes, sizeof bytes));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        measuredSeconds += seconds;
    }
    state.counters["bus_us"] = busSeconds * 1e6;
    state.counters["ratio_to_bus"] = measuredSeconds / (busSeconds * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_TegraRead16PacedAgainstBusTime)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

// The scan's probes over 0x08-0x77 at a bit rate, against their wire time: each probe is a
// START, the address, the data byte of a slave that answers (or the address's NACK), a STOP,
// and the bus-free time before the next START.
std::uint64_t ScanWireNs(std::uint32_t bitRateHz) {
    const sim::I2cTiming t = sim::I2cTimingFor(bitRateHz);
    const std::uint64_t absent = t.StartNs() + t.ByteNs() + t.StopNs() + t.bufNs;
    std::uint64_t total = 0;
    for (DWORD address = 0x08; address <= 0x77; ++address) {
        total += absent + (address == kSensor || address == kEeprom ? t.ByteNs() : 0);
    }
    return total;
}

void BM_TegraScanPacedAgainstWireTime(benchmark::State& state) {
    const auto bitRateHz = static_cast<DWORD>(state.range(0));
    Module module(true, false);
    I2cSetParam(module.i2c, u"BitRateHz", bitRateHz, TRUE);
    I2cSetParam(module.i2c, u"RegisterAddrSize", 0, TRUE);
    const double wireSeconds = static_cast<double>(ScanWireNs(bitRateHz)) / 1e9;
    double measuredSeconds = 0;
    int found = 0;
    for (auto _ : state) {
        found = 0;
        const auto start = std::chrono::steady_clock::now();
        for (DWORD address = 0x08; address <= 0x77; ++address) {
            I2cSetParam(module.i2c, u"SlaveAddr", address, TRUE);
            if (I2cProbe(module.i2c) == 1) ++found;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        measuredSeconds += seconds;
    }
    if (found != 2) state.SkipWithError("the scan did not find the sensor and the EEPROM");
    state.counters["wire_ms"] = wireSeconds * 1e3;
    state.counters["ratio_to_wire"] = measuredSeconds / (wireSeconds * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_TegraScanPacedAgainstWireTime)
    ->Arg(100000)
    ->Arg(400000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
