// The diagnostic log and the printf engine.
#include <benchmark/benchmark.h>

#include "ce/format.h"
#include "liblog.h"
#include "state_dir_fixture.h"

// Times a whole diagnostic log call and, separately, the narrow and wide formatters, which write
// to stack buffers, so a change in logging cost can be set against the cost of formatting alone.
static void BM_LibLogToDebugLog(benchmark::State& state) {
    ce_testing::TempStateDir dir;
    for (auto _ : state) {
        LibLog(1, "I2C", "LibCmnFn", 186, "Port not Opened %S", u"I2C1");
    }
}
BENCHMARK(BM_LibLogToDebugLog);

static void BM_FormatNarrow(benchmark::State& state) {
    char buffer[512];
    for (auto _ : state) {
        // The narrow formatter's %S takes a wide string; in FormatWide below it takes a narrow
        // one.
        benchmark::DoNotOptimize(
            FormatText(buffer, sizeof buffer, "Unknown parameter \"%S\" at 0x%08x (%d)", u"BitRateHz", 0x1234u, 42));
    }
}
BENCHMARK(BM_FormatNarrow);

static void BM_FormatWide(benchmark::State& state) {
    WCHAR buffer[512];
    for (auto _ : state) {
        // The size counts WCHARs, not bytes, so sizeof buffer would overstate the room.
        benchmark::DoNotOptimize(
            FormatWide(buffer, 512, u"%S %S: %S, %d: %S\r\n", "I2C", "Error", "LibCmnFn", 186, "Port not Opened"));
    }
}
BENCHMARK(BM_FormatWide);

// A width far beyond the buffer: the padding stops where the buffer ends.
static void BM_FormatHugeWidth(benchmark::State& state) {
    char buffer[512];
    // Work that grew with the width, not the 512 bytes, would show here.
    for (auto _ : state) benchmark::DoNotOptimize(FormatText(buffer, sizeof buffer, "%1000000000d", 5));
}
BENCHMARK(BM_FormatHugeWidth);
