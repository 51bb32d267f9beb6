// What the I2C front-end adds to every transfer of the program: family lookup, handle
// validation and lock, open flag, parameter sets by name. The back-end does no bus work, so
// the figures are the front-end's and the parameter engine's alone.
#include <benchmark/benchmark.h>

#include "allocation_counter.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>

#include "cpu_id.h"
#include "i2c.h"
#include "i2c_backend.h"
#include "state_dir_fixture.h"

namespace {

struct IdleHandle {
    I2cHandleHeader header;
    DWORD tailGuard;
};
constexpr auto kTable = I2cParamTable();

constexpr I2cBackendOps kIdleBackend{
    sizeof(IdleHandle),
    [](ParamHandle*) { return true; },
    [](ParamHandle*) { return true; },
    [](ParamHandle*) { return true; },
    [](ParamHandle*) -> BOOL { return TRUE; },
    [](ParamHandle*, BYTE* buffer, DWORD length) -> LONG {
        buffer[0] = 0x5A;
        return static_cast<LONG>(length);
    },
    [](ParamHandle*, const BYTE*, DWORD length) -> LONG { return static_cast<LONG>(length); },
    kTable.data(),
    nullptr,
    false,
    false,
};

// An open handle of I2C1 on the idle back-end, whatever the board's family.
class OpenBus {
public:
    OpenBus() {
        previous_ = I2cReplaceBackend(CpuGetFamily(), &kIdleBackend);
        handle_ = I2cInit(u"I2C1");
        I2cOpen(handle_);
    }
    ~OpenBus() {
        I2cDeinit(handle_);
        I2cReplaceBackend(CpuGetFamily(), previous_);
    }
    I2cHandle handle() const { return handle_; }

private:
    ce_testing::TempStateDir state_;
    const I2cBackendOps* previous_ = nullptr;
    I2cHandle handle_ = nullptr;
};

void reportAllocations(benchmark::State& state, std::size_t before) {
    state.counters["allocations/op"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before), benchmark::Counter::kAvgIterations);
}

void BM_FrontEndRead1(benchmark::State& state) {
    OpenBus bus;
    BYTE byte = 0;
    std::size_t before = AllocationCount();
    for (auto _ : state) benchmark::DoNotOptimize(I2cRead(bus.handle(), &byte, 1));
    reportAllocations(state, before);
}
BENCHMARK(BM_FrontEndRead1);

void BM_FrontEndProbe(benchmark::State& state) {
    OpenBus bus;
    BYTE byte = 0;
    std::size_t before = AllocationCount();
    for (auto _ : state) benchmark::DoNotOptimize(I2cWrite(bus.handle(), &byte, 0));
    reportAllocations(state, before);
}
BENCHMARK(BM_FrontEndProbe);

void BM_FrontEndSetParam(benchmark::State& state) {
    OpenBus bus;
    std::size_t before = AllocationCount();
    for (auto _ : state) benchmark::DoNotOptimize(I2cSetParam(bus.handle(), I2cParamSlaveAddr, 0x50, TRUE));
    reportAllocations(state, before);
}
BENCHMARK(BM_FrontEndSetParam);

// The library calls of one register read of the program: close, open, the transfer
// parameters, the read.
void BM_RegisterReadSequence(benchmark::State& state) {
    OpenBus bus;
    I2cHandle h = bus.handle();
    I2cClose(h);
    std::array<BYTE, 4> value{};
    std::size_t before = AllocationCount();
    for (auto _ : state) {
        I2cOpen(h);
        I2cSetParam(h, I2cParamSlaveAddrSize, 7, TRUE);
        I2cSetParam(h, I2cParamRegisterAddrSize, 0, TRUE);
        I2cSetParam(h, I2cParamRegisterAddrLE, 0, TRUE);
        I2cSetParam(h, I2cParamBitRateHz, 100000, TRUE);
        I2cSetParam(h, I2cParamSlaveAddr, 0x50, TRUE);
        I2cSetParam(h, I2cParamRegisterAddrSize, 8, TRUE);
        I2cSetParam(h, I2cParamRegisterAddr, 0x10, TRUE);
        benchmark::DoNotOptimize(I2cRead(h, value.data(), 1));
        I2cClose(h);
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_RegisterReadSequence);

}  // namespace
