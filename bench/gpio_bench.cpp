// Pin names and configuration texts: the work a GpioSetConfig or GpioGetConfig does besides
// the back-end's register accesses.
#include <benchmark/benchmark.h>

#include <array>

#include "../gpio/src/config_text.h"
#include "../gpio/src/keyword_tables.h"
#include "gpio.h"

namespace {

// Times the parsing and forming of pin names, and the applying and rendering of configuration
// texts, with this array in place of registers. Handlers gives every keyword the same Store and
// Load, which keep one INT per keyword row. Both ignore the handle and the pin, so the benchmarks
// can pass a null handle.
std::array<INT, PinKeywordIdCount> values{};

BOOL Store(GpioHandle, PinId, INT value, DWORD row) {
    values[row] = value;
    return TRUE;
}
INT Load(GpioHandle, PinId, DWORD row) { return values[row]; }

PinKeywordHandlers Handlers() {
    PinKeywordHandlers handlers{};
    handlers.fill({Store, Load});
    return handlers;
}
const auto Keywords = BindPinKeywords(Imx6KeywordRows, Handlers());
const PinConfigSet Set{Keywords, Imx6SetFilter, Imx6ReadFilter, FALSE};

void ParsePinName(benchmark::State& state) {
    PinId pin = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(GpioParsePinName(u"zentaropin_133", &pin));
        benchmark::DoNotOptimize(pin);
    }
}
BENCHMARK(ParsePinName);

void FormPinName(benchmark::State& state) {
    std::array<WCHAR, GpioPinNameUnits> name{};
    // The low byte 0x85 is 133, the number in the name that ParsePinName reads.
    for (auto _ : state) benchmark::DoNotOptimize(GpioFormPinName(0x200085, name.data(), GpioPinNameUnits));
}
BENCHMARK(FormPinName);

void ApplyThreePairs(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(PinConfigApply(nullptr, 0x100001, Set, u"dir=out, lvl=1, pull=up"));
}
BENCHMARK(ApplyThreePairs);

void RenderFullListing(benchmark::State& state) {
    std::array<WCHAR, 256> text{};
    // Fills the array once before timing, so that rendering starts from known values whatever ran
    // earlier.
    PinConfigApply(nullptr, 0x100001, Set, u"dir=out,lvl=1,altfn=5,pull=up,strength=6,speed=medium,irqtrig=low");
    for (auto _ : state)
        benchmark::DoNotOptimize(PinConfigRender(nullptr, 0x100001, Set, nullptr, text.data(), sizeof text));
}
BENCHMARK(RenderFullListing);

}  // namespace
