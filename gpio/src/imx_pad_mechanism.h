// The GPIO mechanism the i.MX6 and i.MX7 back-ends share: GPIO banks with data, direction and
// interrupt configuration registers, and an I/O multiplexer in which each pad has a
// multiplexer register, a pad control register and, per alternate function, an optional
// input-select register, all found through a pad table. What differs between the two families
// is data: an ImxGpioFamily.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <utility>

#include "gpio_family.h"
#include "gpio_registers.h"
#include "imx_pad_table.h"
#include "keyword_tables.h"
#include "pin_keyword.h"

// Pad control register fields, each named after the keyword it serves; NoField where the pad
// has no such field.
struct ImxPadLayout {
    RegisterField strength;
    RegisterField slew;
    RegisterField speed;
    RegisterField outMode;  // open-drain enable
    RegisterField inMode;   // hysteresis
    RegisterField pullEnable;
    RegisterField pullOrKeeper;  // 1 pull, 0 keeper; NoField: the pad has no keeper
    RegisterField pullSelect;
};

// Values of the pull keyword beyond the pull selects.
inline constexpr INT ImxPullKeeper = 4;
inline constexpr INT ImxPullNone = 5;

// The pull keyword's value for a pad control register: none while pull/keeper is off, the keeper
// where the pad has one and it is selected, else the pull select.
constexpr INT ImxPullOf(const ImxPadLayout& layout, DWORD padControl) {
    if (layout.pullEnable.Extract(padControl) == 0) return ImxPullNone;
    if (FieldPresent(layout.pullOrKeeper) && layout.pullOrKeeper.Extract(padControl) == 0) return ImxPullKeeper;
    return static_cast<INT>(layout.pullSelect.Extract(padControl));
}

// The pad control field that a keyword reads and writes whole.
template <PinKeywordId Id>
constexpr RegisterField ImxPadLayout::*ImxPadFieldOf() {
    if constexpr (Id == PinKeywordStrength)
        return &ImxPadLayout::strength;
    else if constexpr (Id == PinKeywordSlew)
        return &ImxPadLayout::slew;
    else if constexpr (Id == PinKeywordSpeed)
        return &ImxPadLayout::speed;
    else if constexpr (Id == PinKeywordOutMode)
        return &ImxPadLayout::outMode;
    else
        return &ImxPadLayout::inMode;
}

// The keywords that read and write one pad control field whole, bound to a back-end's handler
// templates: Handlers::set<Id> and Handlers::get<Id>.
inline constexpr std::array<PinKeywordId, 6> ImxPadFieldKeywords{
    PinKeywordStrength, PinKeywordOutMode, PinKeywordInMode, PinKeywordImx7InMode, PinKeywordSlew, PinKeywordSpeed};
template <class Handlers>
constexpr void BindPadFieldKeywords(PinKeywordHandlers& handlers) {
    [&handlers]<std::size_t... I>(std::index_sequence<I...>) {
        ((handlers[ImxPadFieldKeywords[I]] = {Handlers::template set<ImxPadFieldKeywords[I]>,
                                              Handlers::template get<ImxPadFieldKeywords[I]>}),
         ...);
    }
    (std::make_index_sequence<ImxPadFieldKeywords.size()>{});
}

// Multiplexer register fields (the same on both families).
inline constexpr RegisterField ImxMuxMode{"MUX_MODE", 0, 4};
inline constexpr RegisterField ImxMuxSion{"SION", 4, 1};
static_assert(ImxMuxMode.Mask() == 0xF && ImxMuxSion.Set() == 0x10);

// GPIO bank registers (the same on both families; the banks' spacing differs).
enum ImxBankRegister : DWORD {
    ImxBankData = 0x00,              // DR
    ImxBankDirection = 0x04,         // GDIR, 1 = output
    ImxBankInterruptConfig1 = 0x0C,  // ICR1: bits 0-15, two bits each
    ImxBankInterruptConfig2 = 0x10,  // ICR2: bits 16-31
};
// A GPIO's two-bit field in its interrupt configuration register.
constexpr RegisterField ImxInterruptConfigField(DWORD bit) { return RegisterField{"ICR", 2 * (bit % 16), 2}; }
static_assert(ImxInterruptConfigField(0).Mask() == 0x3 && ImxInterruptConfigField(31).Mask() == 0xC0000000);

// What GpioSetAsGpio does to a second pad or routing control wired to the same connector pin.
enum class ImxCompanionStep {
    Release,               // input, GPIO function, pull off (i.MX6)
    ReleaseFunctionFirst,  // GPIO function, input, pull off (i.MX7)
    DriveHigh,             // level high, then output, then GPIO function: the control goes straight to high
};

struct ImxSharedPin {
    PinId trigger;
    // false: the rule applies to exactly this PinId as the caller gave it; true: to any PinId
    // that translates to the GPIO PinId `trigger`.
    bool byGpio;
    DWORD companionGpio;
    ImxCompanionStep step;
};

// What a module's tables give a handle.
struct ImxModuleTables {
    std::array<ConnectorTable, ConnectorSlots> connectors;
    ImxPadTable pads;
    std::span<const ImxSharedPin> sharedPins;
};

// The windows of a handle, as indexes into GpioHandleRecord::windows.
inline constexpr DWORD ImxGpioWindow = 0;

struct ImxGpioFamily {
    DWORD bankSpacing;
    // The GPIO function of a pad: lowGpioFunction for GPIOs below lowGpioFunctionBelow, else
    // gpioFunction.
    DWORD gpioFunction;
    DWORD lowGpioFunction;
    DWORD lowGpioFunctionBelow;
    // Multiplexer and pad control registers of GPIOs up to lowPowerLastGpio lie in window
    // lowPowerPadWindow, all others in mainPadWindow; input selects are in selectWindow.
    INT lowPowerLastGpio;
    DWORD lowPowerPadWindow;
    DWORD mainPadWindow;
    DWORD selectWindow;
    ImxPadLayout pad;
    // Results for a pin that does not translate (direction, level) or has no pad (function).
    INT missingDir;
    INT missingLevel;
    INT missingAltFn;
    // Keyword getter results for a pin without pad, by keyword id.
    std::array<INT, PinKeywordIdCount> missingKeyword;
};

// A handle of either back-end.
struct ImxGpioHandle {
    GpioHandleRecord common;
    const ImxGpioFamily* family;
    const ImxModuleTables* tables;
};

// Puts a module's tables into a fresh handle.
void ImxUseTables(GpioHandleRecord* handle, const ImxGpioFamily& family, const ImxModuleTables& tables);

// The operations of both back-ends.
INT ImxGetDir(GpioHandle handle, PinId pin);
void ImxSetDir(GpioHandle handle, PinId pin, DWORD output);
INT ImxGetLevel(GpioHandle handle, PinId pin);
void ImxSetLevel(GpioHandle handle, PinId pin, DWORD level);
void ImxSetAsGpio(GpioHandle handle, PinId pin);
INT ImxGetAltFn(GpioHandle handle, PinId pin);
void ImxSetAltFn(GpioHandle handle, PinId pin, INT function);
inline constexpr GpioPinOps ImxPinOps{ImxGetDir, ImxSetDir, ImxGetLevel, ImxSetAsGpio, ImxGetAltFn, ImxSetAltFn};

// What the two families' descriptions differ in; ImxFamilyDesc adds what they share (the
// handle, the kernel table, GPIO 0 to 223, the level operation).
struct ImxFamilyParts {
    int cpuFamily;
    std::array<GpioWindowDesc, GpioMaxWindows> windows;
    DWORD windowCount;
    BOOL (*chooseTables)(GpioHandleRecord* handle);
    PinConfigSet config;
    const GpioOps* ops;
};
constexpr GpioFamilyDesc ImxFamilyDesc(const ImxFamilyParts& parts) {
    return GpioFamilyDesc{
        .cpuFamily = parts.cpuFamily,
        .handleBytes = sizeof(ImxGpioHandle),
        .usesKernelTable = true,
        .windows = parts.windows,
        .windowCount = parts.windowCount,
        .gpioLimit = ImxGpioCount - 1,
        .chooseTables = parts.chooseTables,
        .config = parts.config,
        .ops = parts.ops,
        .setLevel = ImxSetLevel,
    };
}

// The families' keyword tables, bound to the handlers both back-ends share.
extern const std::array<PinKeyword, Imx6KeywordRows.size()> Imx6PinKeywords;
extern const std::array<PinKeyword, Imx7KeywordRows.size()> Imx7PinKeywords;

// Trigger codes of the board's interrupt-trigger control, by the index of the irqtrig names
// ("rising", "falling", "anyedge", "low", "high").
inline constexpr std::array<DWORD, 5> ImxTriggerCodes{2, 3, 4, 0, 1};
// Board kernel I/O controls.
inline constexpr DWORD ImxIoctlSetGpioTrigger = 0x1012260;
inline constexpr DWORD ImxIoctlGpioToIrq = 0x10122F4;
// Through those controls (the Vybrid board has the same ones): a GPIO's trigger, with the board's
// code for it; a GPIO's interrupt number, or -1 when the board refuses.
BOOL ImxBoardSetTrigger(DWORD gpio, DWORD code);
INT ImxBoardGpioIrq(DWORD gpio);
// The irqtrig setter and the irq getter over those controls, for the GPIO a pin translates to
// (none: nothing is asked) and the family's trigger codes.
BOOL ImxBoardTriggerKeyword(std::optional<DWORD> gpio, INT value, std::span<const DWORD> codes);
INT ImxBoardIrqKeyword(std::optional<DWORD> gpio);
