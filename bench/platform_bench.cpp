// Register access through a mapped view, and a kernel-mode call through the board's service.
#include <benchmark/benchmark.h>

#include "kernel_map.h"
#include "state_dir_fixture.h"
#include "windows.h"

namespace {

// Times 32-bit accesses to one mapped address, directly and through RegisterRead, and a kernel
// call on its own. Each benchmark sets up its state folder before mapping or calling, and keeps
// mapping and unmapping outside the loop, so only the access is timed.
constexpr DWORD_PTR kRam = 0x80000000;

// Does next to no work, so BM_KernelCall measures the call itself.
DWORD_PTR Identity(DWORD_PTR value) { return value; }

void BM_RegisterRead32(benchmark::State& state) {
    ce_testing::TempStateDir stateDir;
    auto* view = static_cast<volatile ULONG*>(MapRegisters(kRam, 4096));
    WRITE_REGISTER_ULONG(view, 0x12345678);
    for (auto _ : state) benchmark::DoNotOptimize(READ_REGISTER_ULONG(view));
    Unmap(const_cast<ULONG*>(view));
}
BENCHMARK(BM_RegisterRead32);

void BM_RegisterWrite32(benchmark::State& state) {
    ce_testing::TempStateDir stateDir;
    auto* view = static_cast<volatile ULONG*>(MapRegisters(kRam, 4096));
    ULONG value = 0;
    // The value changes on each pass; unsigned wrap-around is harmless.
    for (auto _ : state) WRITE_REGISTER_ULONG(view, ++value);
    Unmap(const_cast<ULONG*>(view));
}
BENCHMARK(BM_RegisterWrite32);

// RegisterRead of a user-mode process: one kernel-mode call per access.
void BM_RegisterReadThroughKernelCall(benchmark::State& state) {
    ce_testing::TempStateDir stateDir;
    void* view = MapRegisters(kRam, 4096);
    for (auto _ : state) benchmark::DoNotOptimize(RegisterRead(view, 32));
    Unmap(view);
}
BENCHMARK(BM_RegisterReadThroughKernelCall);

void BM_KernelCall(benchmark::State& state) {
    ce_testing::TempStateDir stateDir;
    // One argument, 7, is filled in, and the byte count passed below is for one argument too;
    // change both together.
    KernelCallRequest request{0, reinterpret_cast<DWORD_PTR>(&Identity), {7}};
    for (auto _ : state) benchmark::DoNotOptimize(KernelCall(&request, KernelCallRequestBytes(1)));
}
BENCHMARK(BM_KernelCall);

}  // namespace
