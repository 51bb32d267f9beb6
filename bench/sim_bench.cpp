// The simulated module's physical address space: one 32-bit register access through the board
// (lock of the shared state, device look-up, the device itself).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "sim/board.h"
#include "state_dir_fixture.h"

namespace {

constexpr std::uint64_t kRegister = 0x10001000;  // the i.MX6 configuration block

std::unique_ptr<sim::Board> OpenImx6(const ce_testing::TempStateDir& state) {
    std::string error;
    return sim::Board::Open(state.path(), "imx6", error);
}

void BoardRead32(benchmark::State& loop) {
    ce_testing::TempStateDir state;
    auto board = OpenImx6(state);
    if (!board) return loop.SkipWithError("no board");
    for (auto _ : loop) benchmark::DoNotOptimize(board->Read(kRegister, 32));
}
BENCHMARK(BoardRead32);

void BoardWrite32(benchmark::State& loop) {
    ce_testing::TempStateDir state;
    auto board = OpenImx6(state);
    if (!board) return loop.SkipWithError("no board");
    std::uint32_t value = 0;
    for (auto _ : loop) board->Write(kRegister + 8, ++value, 32);
}
BENCHMARK(BoardWrite32);

void BoardUnmappedRead32(benchmark::State& loop) {
    ce_testing::TempStateDir state;
    auto board = OpenImx6(state);
    if (!board) return loop.SkipWithError("no board");
    for (auto _ : loop) benchmark::DoNotOptimize(board->Read(0x20000000, 32));
}
BENCHMARK(BoardUnmappedRead32);

}  // namespace

// Building a board from a profile file with `range(0)` interrupt test devices, listed from the
// highest base down: profile reading and board assembly must grow linearly with the devices.
void BoardOpenWithInterruptTestDevices(benchmark::State& loop) {
    ce_testing::TempStateDir state;
    const std::string profile = state.path() + "/many-devices.toml";
    {
        std::string text = "main_id = 0x410FC075\n";
        for (std::int64_t i = loop.range(0); i > 0; --i) {
            char device[96];
            std::snprintf(device, sizeof device, "[[interrupt_test_devices]]\nbase = 0x%llX\nirq = 100\n",
                          0x90000000ull + static_cast<unsigned long long>(i) * 0x1000);
            text += device;
        }
        std::FILE* file = std::fopen(profile.c_str(), "w");
        if (!file) return loop.SkipWithError("cannot write the profile");
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    for (auto _ : loop) {
        std::string error;
        auto board = sim::Board::Open(state.path(), profile, error);
        if (!board) return loop.SkipWithError(error.c_str());
    }
    loop.SetComplexityN(loop.range(0));
}
BENCHMARK(BoardOpenWithInterruptTestDevices)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
