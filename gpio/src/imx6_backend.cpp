// The i.MX6 GPIO back-end: Zentaro and Ombrel modules, whose i.MX6 variants lay their
// multiplexers out differently.
#include "cpu_id.h"
#include "imx6_tables.h"
#include "imx_backends.h"
#include "imx_pad_mechanism.h"
#include "keyword_tables.h"

namespace {

constexpr ImxGpioFamily Imx6Pads{
    .bankSpacing = 0x4000,
    .gpioFunction = 5,
    .lowGpioFunction = 5,
    .lowGpioFunctionBelow = 0,
    .lowPowerLastGpio = -1,  // one multiplexer window for every pad
    .lowPowerPadWindow = 1,
    .mainPadWindow = 1,
    .selectWindow = 1,
    .pad = {.strength = {"DSE", 3, 3},
            .slew = {"SRE", 0, 1},
            .speed = {"SPEED", 6, 2},
            .outMode = {"ODE", 11, 1},
            .inMode = {"HYS", 16, 1},
            .pullEnable = {"PKE", 12, 1},
            .pullOrKeeper = {"PUE", 13, 1},
            .pullSelect = {"PUS", 14, 2}},
    .missingDir = -1,
    .missingLevel = -1,
    .missingAltFn = -2,
    // dir lvl altfn pull strength outmode inmode slew speed irqtrig irq sion groupname inmode7
    .missingKeyword = {-1, -1, -2, 5, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1},
};

BOOL ChooseTables(GpioHandleRecord* handle) {
    if (IsOmbrelModule() == 1) {
        const bool variantA = ConfigBlockWordAt4() == 1 && ConfigBlockWordAt6() == 0;
        ImxUseTables(handle, Imx6Pads, variantA ? Imx6OmbrelTablesA : Imx6OmbrelTablesB);
    } else {
        ImxUseTables(handle, Imx6Pads, Imx6ZentaroTables);
    }
    return TRUE;
}

// The pad control fields compose to the registers' documented bits.
constexpr ImxPadLayout Layout = Imx6Pads.pad;
static_assert(Layout.slew.Set() == 0x1 && Layout.strength.Mask() == 0x38 && Layout.speed.Mask() == 0xC0 &&
              Layout.outMode.Set() == 0x800 && Layout.pullEnable.Set() == 0x1000 &&
              Layout.pullOrKeeper.Set() == 0x2000 && Layout.pullSelect.Mask() == 0xC000 &&
              Layout.inMode.Set() == 0x10000);

constexpr GpioOps Imx6Ops = GpioFamilyOps(GpioInitOf<GpioImx6Family>, ImxPinOps);

}  // namespace

const GpioFamilyDesc GpioImx6Family = ImxFamilyDesc({
    .cpuFamily = CpuFamilyImx6,
    .windows = {{{0x0209C000, 0x1C000}, {0x020E0000, 0x1000}, {}}},
    .windowCount = 2,
    .chooseTables = ChooseTables,
    .config = {Imx6PinKeywords, Imx6SetFilter, Imx6ReadFilter, FALSE},
    .ops = &Imx6Ops,
});
