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
    .pad = {.strength = {0, 2},
            .slew = {2, 1},
            .speed = {},
            .outMode = {},
            .inMode = {3, 1},
            .pullEnable = {4, 1},
            .pullOrKeeper = {},  // no keeper
            .pullSelect = {5, 2}},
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

constexpr GpioOps Imx7Ops = GpioFamilyOps(GpioInitOf<GpioImx7Family>, ImxPinOps);

}  // namespace

const GpioFamilyDesc GpioImx7Family{
    .cpuFamily = CpuFamilyImx7,
    .handleBytes = sizeof(ImxGpioHandle),
    .usesKernelTable = true,
    .windows = {{{0x30200000, 0x70000}, {0x302C0000, 0x1000}, {0x30330000, 0x1000}}},
    .windowCount = 3,
    .gpioLimit = ImxGpioCount - 1,
    .chooseTables = ChooseTables,
    .config = {Imx7PinKeywords, Imx7SetFilter, Imx7ReadFilter, FALSE},
    .ops = &Imx7Ops,
    .setLevel = ImxSetLevel,
};
