// The diagnostic log and the printf engine.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string_view>

#include "ce/format.h"
#include "liblog.h"
#include "state_dir_fixture.h"

// One line at each level (0 Info, 1 Warning, 2 Error, which also asks for a debug break) to the
// debug log of a state folder in the temporary folder (on this machine's disk, not in memory).
static void BM_LibLogToDebugLog(benchmark::State& state) {
    ce_testing::TempStateDir dir;
    const int level = static_cast<int>(state.range(0));
    for (auto _ : state) { LibLog(level, "I2C", "LibCmnFn", 186, "Port not Opened %S", u"I2C1"); }
}
BENCHMARK(BM_LibLogToDebugLog)->ArgName("level")->DenseRange(0, 2);

// The same at level 0 with debug.log a link to /dev/null: what a line costs besides its write to
// the disk, steadier than the disk's write, which dominates the line above.
static void BM_LibLogToNullDevice(benchmark::State& state) {
    ce_testing::TempStateDir dir;
    if (::symlink("/dev/null", (dir.path() + "/debug.log").c_str()) != 0) state.SkipWithError("no link");
    for (auto _ : state) LibLog(0, "I2C", "LibCmnFn", 186, "Port not Opened %S", u"I2C1");
}
BENCHMARK(BM_LibLogToNullDevice);

// The floor: the same line written by one O_APPEND write to a file in the same folder.
static void BM_AppendWriteOfALine(benchmark::State& state) {
    ce_testing::TempStateDir dir;
    const int fd = ::open((dir.path() + "/plain.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    constexpr std::string_view kLine = "I2C Warning: LibCmnFn, 186: Port not Opened I2C1\r\n";
    for (auto _ : state) benchmark::DoNotOptimize(::write(fd, kLine.data(), kLine.size()));
    ::close(fd);
}
BENCHMARK(BM_AppendWriteOfALine);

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
