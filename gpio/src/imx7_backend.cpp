// The i.MX7 GPIO back-end (Zentaro modules only). The multiplexer is split: the pads of GPIO 0
// to 7 sit in the low-power multiplexer, every other pad and every input select in the main one.
#include "cpu_id.h"
#include "imx7_tables.h"
#include "imx_backends.h"
#include "imx_pad_mechanism.h"
#include "keyword_tables.h"

namespace {

constexpr DWORD LowPowerWindow = 1;
constexpr DWORD MainWindow = 2;

constexpr ImxGpioFamily Imx7Pads{
    .bankSpacing = 0x10000,
    .gpioFunction = 5,
    .lowGpioFunction = 0,
    .lowGpioFunctionBelow = 16,
    .lowPowerLastGpio = 7,
    .lowPowerPadWindow = LowPowerWindow,
    .mainPadWindow = MainWindow,
    .selectWindow = MainWindow,
    .pad = {.strength = {"DSE", 0, 2},
            .slew = {"SRE", 2, 1},
            .speed = NoField,
            .outMode = NoField,
            .inMode = {"HYS", 3, 1},
            .pullEnable = {"PE", 4, 1},
            .pullOrKeeper = NoField,  // no keeper
            .pullSelect = {"PS", 5, 2}},
    .missingDir = -1,
    .missingLevel = -1,
    .missingAltFn = -1,
    // dir lvl altfn pull strength outmode inmode slew speed irqtrig irq sion groupname inmode7
    .missingKeyword = {-1, -1, -1, 5, 0, -1, -1, -1, -1, -1, -1, -1, -1, 0},
};

BOOL ChooseTables(GpioHandleRecord* handle) {
    ImxUseTables(handle, Imx7Pads, Imx7ZentaroTables);
    return TRUE;
}

// The pad control fields compose to the registers' documented bits; bits 4-6 are the pull.
constexpr ImxPadLayout Layout = Imx7Pads.pad;
static_assert(Layout.strength.Mask() == 0x3 && Layout.slew.Set() == 0x4 && Layout.inMode.Set() == 0x8 &&
              Layout.pullEnable.Set() == 0x10 && Layout.pullSelect.Mask() == 0x60 &&
              (Layout.pullEnable.Mask() | Layout.pullSelect.Mask()) == 0x70);

constexpr GpioOps Imx7Ops = GpioFamilyOps(GpioInitOf<GpioImx7Family>, ImxPinOps);

}  // namespace

const GpioFamilyDesc GpioImx7Family = ImxFamilyDesc({
    .cpuFamily = CpuFamilyImx7,
    .windows = {{{0x30200000, 0x70000}, {0x302C0000, 0x1000}, {0x30330000, 0x1000}}},
    .windowCount = 3,
    .chooseTables = ChooseTables,
    .config = {Imx7PinKeywords, Imx7SetFilter, Imx7ReadFilter, FALSE},
    .ops = &Imx7Ops,
});
