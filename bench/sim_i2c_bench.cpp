// The simulated I2C bus: a one-byte write transaction through the controller interface
// without pacing (the model's own cost), and the wall time of a paced 100 kHz byte
// against its 90 us on the wire.
#include <benchmark/benchmark.h>

#include <memory>

#include "sim/board.h"
#include "sim/i2c_bus.h"
#include "state_dir_fixture.h"

namespace {

struct Imx7 {
    ce_testing::TempStateDir state;
    std::unique_ptr<sim::Board> board;
    sim::I2cBus* bus = nullptr;  // I2C2: a register file at 0x1A
    Imx7() {
        std::string error;
        board = sim::Board::Open(state.path(), "imx7", error);
        if (board) bus = sim::FindI2cBus(*board, "I2C2");
    }
};

constexpr std::uint8_t kRegisterFile = 0x1A << 1;

void OneByteWriteTransactionUnpaced(benchmark::State& loop) {
    Imx7 module;
    if (module.bus == nullptr) return loop.SkipWithError("no board");
    module.bus->SetPacing(false);
    for (auto _ : loop) {
        module.bus->Start();
        module.bus->Address(kRegisterFile);
        benchmark::DoNotOptimize(module.bus->WriteByte(0x10));
        module.bus->Stop();
    }
}
BENCHMARK(OneByteWriteTransactionUnpaced);

// One transaction under one hold of the board's lock, as the SDK runs a transfer.
void OneByteWriteTransactionUnpacedOneLock(benchmark::State& loop) {
    Imx7 module;
    if (module.bus == nullptr) return loop.SkipWithError("no board");
    module.bus->SetPacing(false);
    for (auto _ : loop) {
        sim::Board::Lock lock(*module.board);
        module.bus->Start();
        module.bus->Address(kRegisterFile);
        benchmark::DoNotOptimize(module.bus->WriteByte(0x10));
        module.bus->Stop();
    }
}
BENCHMARK(OneByteWriteTransactionUnpacedOneLock);

// Wall time per byte at 100 kHz with pacing; the counter us_per_byte is to be read against 90.
void PacedByteAt100kHz(benchmark::State& loop) {
    Imx7 module;
    if (module.bus == nullptr) return loop.SkipWithError("no board");
    module.bus->SetPacing(true);
    module.bus->SetBitRate(100'000);
    module.bus->Start();
    sim::WaitUntilNs(module.bus->Address(kRegisterFile).doneNs);
    const std::uint64_t begin = sim::Board::NowNs();
    for (auto _ : loop) sim::WaitUntilNs(module.bus->WriteByte(0x10).doneNs);
    const std::uint64_t end = sim::Board::NowNs();
    sim::WaitUntilNs(module.bus->Stop().doneNs);
    loop.counters["us_per_byte"] = static_cast<double>(end - begin) / 1000.0 / static_cast<double>(loop.iterations());
}
BENCHMARK(PacedByteAt100kHz)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
