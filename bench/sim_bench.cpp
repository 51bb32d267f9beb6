// The simulated module's physical address space: one 32-bit register access through the board
// (lock of the shared state, device look-up, the device itself).
#include <benchmark/benchmark.h>

#include <memory>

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
