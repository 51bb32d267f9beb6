// GPIO banks and pad multiplexer of the i.MX6 and i.MX7: the operations and keyword handlers
// both back-ends use, driven by the family's description and the module's tables.
#include "imx_pad_mechanism.h"

#include <cstddef>
#include <optional>

#include "ce/kernel.h"

namespace {

// Translates a PinId to a GPIO number, then reaches either that GPIO's bit in a bank register or,
// through the module's gpioToRow table, the pad row holding its multiplexer and pad control
// offsets. The keyword handlers look the pin up first, so they can report failure, and then use
// the same operations and register helpers as direct callers. ImxUseTables has to fill a handle
// before the rest works on it, since windows, field layouts and pad rows are found through its
// family and tables pointers. Setting a trigger and asking for an interrupt number go through
// board kernel I/O controls instead of the registers.
const ImxGpioHandle* Imx(GpioHandle handle) { return GpioBackendHandle<ImxGpioHandle>(handle); }

// ---- register access: plain reads and writes, fields changed through RegisterModify ----

volatile ULONG* BankRegister(GpioHandle handle, DWORD gpio, ImxBankRegister reg) {
    // Division comes first and drops the remainder, giving the bank: GPIO 70 is bank 2, so the
    // offset is 2 * bankSpacing + reg, and its bit there is 70 % 32 = 6.
    return GpioRegisterAt(handle, ImxGpioWindow, gpio / 32 * Imx(handle)->family->bankSpacing + reg);
}
bool ReadBankBit(GpioHandle handle, DWORD gpio, ImxBankRegister reg) {
    return ReadRegisterField(BankRegister(handle, gpio, reg), GpioBitField(gpio % 32)) != 0;
}
void WriteBankBit(GpioHandle handle, DWORD gpio, ImxBankRegister reg, bool set) {
    RegisterModifyField(BankRegister(handle, gpio, reg), GpioBitField(gpio % 32), set ? 1 : 0);
}

// ---- pads ----

struct Pad {
    const ImxPadRow* row;
    DWORD gpio;
};

// Empty both for a pin that does not translate and for a GPIO whose table entry is -1. The GPIO
// number indexes gpioToRow directly, so it must stay below ImxGpioCount; ImxFamilyDesc sets
// gpioLimit to match. The row pointer refers into the module's table and is not owned.
std::optional<Pad> PadOf(GpioHandle handle, PinId pin) {
    const std::optional<DWORD> gpio = GpioNumberOf(handle, pin);
    if (!gpio) return std::nullopt;
    const ImxPadTable& pads = Imx(handle)->tables->pads;
    const std::int16_t row = (*pads.gpioToRow)[*gpio];
    if (row < 0) return std::nullopt;
    return Pad{&pads.rows[static_cast<std::size_t>(row)], *gpio};
}

DWORD PadWindow(GpioHandle handle, DWORD gpio) {
    const ImxGpioFamily& family = *Imx(handle)->family;
    // The comparison is signed so that a lowPowerLastGpio of -1 matches no GPIO. Compared
    // unsigned, -1 would become 0xFFFFFFFF and put every pad in the low-power window.
    return static_cast<INT>(gpio) <= family.lowPowerLastGpio ? family.lowPowerPadWindow : family.mainPadWindow;
}
volatile ULONG* MuxRegister(GpioHandle handle, const Pad& pad) {
    return GpioRegisterAt(handle, PadWindow(handle, pad.gpio), pad.row->muxOffset);
}
volatile ULONG* PadControl(GpioHandle handle, const Pad& pad) {
    return GpioRegisterAt(handle, PadWindow(handle, pad.gpio), pad.row->padOffset);
}

DWORD GpioFunctionOf(const ImxGpioFamily& family, DWORD gpio) {
    return gpio < family.lowGpioFunctionBelow ? family.lowGpioFunction : family.gpioFunction;
}

// Only a level of exactly 1 drives high; 0 and every other value write 0. ImxSetDir differs: there
// any nonzero value means output.
void SetGpioLevel(GpioHandle handle, DWORD gpio, DWORD level) { WriteBankBit(handle, gpio, ImxBankData, level == 1); }

// ---- pulls and shared pins ----

constexpr INT PullNone = ImxPullNone;
constexpr INT PullKeeper = ImxPullKeeper;

// Takes the pull keyword's values: 5 switches pull and keeper off, 4 selects the keeper, and
// smaller values are pull selects. FALSE means the register was left untouched.
BOOL SetPull(GpioHandle handle, const Pad& pad, INT value) {
    const ImxPadLayout& layout = Imx(handle)->family->pad;
    volatile ULONG* reg = PadControl(handle, pad);
    if (value == PullNone) {
        // Only the enable bit is cleared; the pull select keeps its old value, which ImxPullOf
        // ignores while the enable bit is 0.
        RegisterModifyField(reg, layout.pullEnable, 0);
        return TRUE;
    }
    if (value == PullKeeper) {
        // A pad without keeper has nothing to select: it stays as it is.
        if (!FieldPresent(layout.pullOrKeeper)) return FALSE;
        ModifyRegisterFields(reg, {{layout.pullEnable, 1}, {layout.pullOrKeeper, 0}});
        return TRUE;
    }
    if (value < 0 || static_cast<DWORD>(value) > layout.pullSelect.Max()) return FALSE;
    ModifyRegisterFields(
        reg, {{layout.pullEnable, 1}, {layout.pullOrKeeper, 1}, {layout.pullSelect, static_cast<DWORD>(value)}});
    return TRUE;
}

// Works on the companion through ImxSetDir and ImxSetAltFn, not ImxSetAsGpio, so the companion's
// own shared-pin rules are not triggered and two rules naming each other cannot recurse.
void ApplyCompanion(GpioHandle handle, const ImxSharedPin& rule) {
    const PinId companion = MakePinId(PinTypeGpio, rule.companionGpio);
    switch (rule.step) {
        case ImxCompanionStep::Release:
            ImxSetDir(handle, companion, 0);
            ImxSetAltFn(handle, companion, -1);
            if (const std::optional<Pad> pad = PadOf(handle, companion)) SetPull(handle, *pad, PullNone);
            break;
        case ImxCompanionStep::ReleaseFunctionFirst:
            ImxSetAltFn(handle, companion, -1);
            ImxSetDir(handle, companion, 0);
            if (const std::optional<Pad> pad = PadOf(handle, companion)) SetPull(handle, *pad, PullNone);
            break;
        case ImxCompanionStep::DriveHigh:
            // The data bit is written while the pin may still be an input. With the direction
            // changed first, a leftover 0 in the data register would be driven out for a moment.
            SetGpioLevel(handle, rule.companionGpio, 1);
            ImxSetDir(handle, companion, 1);
            ImxSetAltFn(handle, companion, -1);
            break;
    }
}

}  // namespace

// ---- operations ----

INT ImxGetDir(GpioHandle handle, PinId pin) {
    const std::optional<DWORD> gpio = GpioNumberOf(handle, pin);
    // A null handle has no family to ask, so it gives -1; with a handle, the family chooses the
    // result for a pin that does not translate.
    if (!gpio) return handle ? Imx(handle)->family->missingDir : -1;
    return ReadBankBit(handle, *gpio, ImxBankDirection) ? 1 : 0;
}

void ImxSetDir(GpioHandle handle, PinId pin, DWORD output) {
    const std::optional<DWORD> gpio = GpioNumberOf(handle, pin);
    if (!gpio) return;
    WriteBankBit(handle, *gpio, ImxBankDirection, output != 0);
}

INT ImxGetLevel(GpioHandle handle, PinId pin) {
    const std::optional<DWORD> gpio = GpioNumberOf(handle, pin);
    if (!gpio) return handle ? Imx(handle)->family->missingLevel : -1;
    // For an input the data register gives the pad's state.
    return ReadBankBit(handle, *gpio, ImxBankData) ? 1 : 0;
}

INT ImxGetAltFn(GpioHandle handle, PinId pin) {
    const std::optional<Pad> pad = PadOf(handle, pin);
    if (!pad) return handle ? Imx(handle)->family->missingAltFn : -1;
    return static_cast<INT>(ReadRegisterField(MuxRegister(handle, *pad), ImxMuxMode));
}

// Function -1 stands for the pad's GPIO function, which depends on the family and the GPIO number.
// Pins without a pad and functions outside the mode field are ignored silently, as there is no
// result to report them with.
void ImxSetAltFn(GpioHandle handle, PinId pin, INT function) {
    const std::optional<Pad> pad = PadOf(handle, pin);
    if (!pad) return;
    const ImxGpioFamily& family = *Imx(handle)->family;
    if (function == -1) function = static_cast<INT>(GpioFunctionOf(family, pad->gpio));
    // The mode field holds 0 to 15; the pad rows know input selections of functions 0 to 9.
    if (function < 0 || static_cast<DWORD>(function) > ImxMuxMode.Max()) return;
    // Functions 10 to 15 fit the mode field but have no inputSelect entry, so for 12, say, only
    // the mode is written. For 0 to 9 the input selection is written before the mode, so it is in
    // place when the pad switches over.
    if (static_cast<std::size_t>(function) < ImxPadFunctions) {
        const ImxInputSelect& select = pad->row->inputSelect[static_cast<std::size_t>(function)];
        if (select.offset != 0)
            WRITE_REGISTER_ULONG(GpioRegisterAt(handle, family.selectWindow, select.offset), select.value);
    }
    // Changes bits 0 to 3 only, so a SION bit set through its keyword survives a change of
    // function.
    RegisterModifyField(MuxRegister(handle, *pad), ImxMuxMode, static_cast<DWORD>(function));
}

// Selects the GPIO function and then applies the module's shared-pin rules; the pin's own
// direction and level stay as they were. The null check is needed because the rule loop reads the
// handle's tables even when ImxSetAltFn found no pad.
void ImxSetAsGpio(GpioHandle handle, PinId pin) {
    if (handle == nullptr) return;
    ImxSetAltFn(handle, pin, -1);
    const PinId gpio = GpioCommonMapPin(handle, pin);
    for (const ImxSharedPin& rule : Imx(handle)->tables->sharedPins) {
        // A rule with byGpio false compares the PinId as passed in, so the same GPIO reached under
        // another PinId does not trigger it. The loop does not stop at a match: all rules for a
        // pin run, in table order.
        const PinId subject = rule.byGpio ? gpio : pin;
        if (subject == rule.trigger) ApplyCompanion(handle, rule);
    }
}

namespace {

// ---- keyword handlers ----

INT MissingValue(GpioHandle handle, PinKeywordId id) { return handle ? Imx(handle)->family->missingKeyword[id] : -1; }

// The pin is looked up here because ImxSetDir returns nothing and would skip an unknown pin
// without a sign.
BOOL SetDirKeyword(GpioHandle handle, PinId pin, INT value, DWORD) {
    if (!GpioNumberOf(handle, pin)) return FALSE;
    ImxSetDir(handle, pin, value != 0 ? 1 : 0);
    return TRUE;
}
INT GetDirKeyword(GpioHandle handle, PinId pin, DWORD) { return ImxGetDir(handle, pin); }

BOOL SetLvlKeyword(GpioHandle handle, PinId pin, INT value, DWORD) {
    const std::optional<DWORD> gpio = GpioNumberOf(handle, pin);
    if (!gpio) return FALSE;
    SetGpioLevel(handle, *gpio, static_cast<DWORD>(value));
    return TRUE;
}
INT GetLvlKeyword(GpioHandle handle, PinId pin, DWORD) { return ImxGetLevel(handle, pin); }

BOOL SetAltFnKeyword(GpioHandle handle, PinId pin, INT value, DWORD) {
    if (!PadOf(handle, pin)) return FALSE;
    ImxSetAltFn(handle, pin, value);
    return TRUE;
}
INT GetAltFnKeyword(GpioHandle handle, PinId pin, DWORD) { return ImxGetAltFn(handle, pin); }

BOOL SetPullKeyword(GpioHandle handle, PinId pin, INT value, DWORD) {
    const std::optional<Pad> pad = PadOf(handle, pin);
    return pad ? SetPull(handle, *pad, value) : FALSE;
}
INT GetPullKeyword(GpioHandle handle, PinId pin, DWORD) {
    const std::optional<Pad> pad = PadOf(handle, pin);
    if (!pad) return MissingValue(handle, PinKeywordPull);
    // The register is read once, so enable, keeper and select are all judged from the same value.
    return ImxPullOf(Imx(handle)->family->pad, READ_REGISTER_ULONG(PadControl(handle, *pad)));
}

// One setter for all keywords that own a whole pad control field; ImxPadFieldOf picks the layout
// member at compile time. Negative values and fields the family lacks are refused, while too large
// ones are clamped: 9 for a three-bit field writes 7.
template <PinKeywordId Id>
BOOL SetPadFieldKeyword(GpioHandle handle, PinId pin, INT value, DWORD) {
    const std::optional<Pad> pad = PadOf(handle, pin);
    if (!pad || value < 0) return FALSE;
    const RegisterField field = Imx(handle)->family->pad.*ImxPadFieldOf<Id>();
    if (!FieldPresent(field)) return FALSE;
    // A value wider than the field is its strongest setting, never spilling into the next field.
    const DWORD clamped = static_cast<DWORD>(value) > field.Max() ? field.Max() : static_cast<DWORD>(value);
    RegisterModifyField(PadControl(handle, *pad), field, clamped);
    return TRUE;
}
template <PinKeywordId Id>
INT GetPadFieldKeyword(GpioHandle handle, PinId pin, DWORD) {
    const std::optional<Pad> pad = PadOf(handle, pin);
    // The handle is tested before the family is read, so a null handle gets as far as
    // MissingValue, which returns -1 for it.
    const RegisterField field = handle ? Imx(handle)->family->pad.*ImxPadFieldOf<Id>() : NoField;
    if (!pad || !FieldPresent(field)) return MissingValue(handle, Id);
    return static_cast<INT>(ReadRegisterField(PadControl(handle, *pad), field));
}

// Supplies the set<Id> and get<Id> members that BindPadFieldKeywords expects of its Handlers
// argument.
struct PadFieldHandlers {
    template <PinKeywordId Id>
    static constexpr PinSetter set = SetPadFieldKeyword<Id>;
    template <PinKeywordId Id>
    static constexpr PinGetter get = GetPadFieldKeyword<Id>;
};

BOOL SetSionKeyword(GpioHandle handle, PinId pin, INT value, DWORD) {
    const std::optional<Pad> pad = PadOf(handle, pin);
    if (!pad) return FALSE;
    RegisterModifyField(MuxRegister(handle, *pad), ImxMuxSion, value != 0 ? 1 : 0);
    return TRUE;
}
INT GetSionKeyword(GpioHandle handle, PinId pin, DWORD) {
    const std::optional<Pad> pad = PadOf(handle, pin);
    if (!pad) return MissingValue(handle, PinKeywordSion);
    return static_cast<INT>(ReadRegisterField(MuxRegister(handle, *pad), ImxMuxSion));
}

// The value is an index into ImxTriggerCodes, not a code: 0 (rising) sends code 2, 3 (low) sends
// code 0.
BOOL SetIrqTrigKeyword(GpioHandle handle, PinId pin, INT value, DWORD) {
    return ImxBoardTriggerKeyword(GpioNumberOf(handle, pin), value, ImxTriggerCodes);
}
INT GetIrqTrigKeyword(GpioHandle handle, PinId pin, DWORD) {
    const std::optional<DWORD> gpio = GpioNumberOf(handle, pin);
    if (!gpio) return MissingValue(handle, PinKeywordIrqTrig);
    const DWORD bit = *gpio % 32;
    // Each GPIO has two bits, so a bank needs two registers. GPIO 84 is bit 20 of its bank: second
    // register, field at bit 2 * (20 % 16) = 8. A value of 2 found there is reported as index 0,
    // rising.
    const ImxBankRegister reg = bit < 16 ? ImxBankInterruptConfig1 : ImxBankInterruptConfig2;
    const DWORD config = ReadRegisterField(BankRegister(handle, *gpio, reg), ImxInterruptConfigField(bit));
    // The configuration value read back through the trigger codes: its name's index.
    for (std::size_t name = 0; name < ImxTriggerCodes.size(); ++name)
        if (ImxTriggerCodes[name] == config) return static_cast<INT>(name);
    return MissingValue(handle, PinKeywordIrqTrig);
}

INT GetIrqKeyword(GpioHandle handle, PinId pin, DWORD) { return ImxBoardIrqKeyword(GpioNumberOf(handle, pin)); }

// The array starts out value-initialised, so keyword ids not assigned here keep empty handlers.
// Both families share this one set; their differences come from the layout and keyword rows.
constexpr PinKeywordHandlers MakeHandlers() {
    PinKeywordHandlers handlers{};
    handlers[PinKeywordDir] = {SetDirKeyword, GetDirKeyword};
    handlers[PinKeywordLvl] = {SetLvlKeyword, GetLvlKeyword};
    handlers[PinKeywordAltFn] = {SetAltFnKeyword, GetAltFnKeyword};
    handlers[PinKeywordPull] = {SetPullKeyword, GetPullKeyword};
    BindPadFieldKeywords<PadFieldHandlers>(handlers);
    handlers[PinKeywordIrqTrig] = {SetIrqTrigKeyword, GetIrqTrigKeyword};
    // The interrupt number can only be read, hence no setter.
    handlers[PinKeywordIrq] = {nullptr, GetIrqKeyword};
    handlers[PinKeywordSion] = {SetSionKeyword, GetSionKeyword};
    return handlers;
}

}  // namespace

BOOL ImxBoardSetTrigger(DWORD gpio, DWORD code) {
    // The control takes two consecutive DWORDs, GPIO first and then trigger code; only the low 16
    // bits of the GPIO number are passed on.
    DWORD request[2] = {gpio & 0xFFFFu, code};
    return KernelIoControl(ImxIoctlSetGpioTrigger, request, sizeof(request), nullptr, 0, nullptr) ? TRUE : FALSE;
}

BOOL ImxBoardTriggerKeyword(std::optional<DWORD> gpio, INT value, std::span<const DWORD> codes) {
    // The sign is checked before the cast; an index at or past the end of the family's code list
    // is refused without calling the kernel.
    if (!gpio || value < 0 || static_cast<std::size_t>(value) >= codes.size()) return FALSE;
    return ImxBoardSetTrigger(*gpio, codes[static_cast<std::size_t>(value)]);
}

INT ImxBoardIrqKeyword(std::optional<DWORD> gpio) { return gpio ? ImxBoardGpioIrq(*gpio) : -1; }

INT ImxBoardGpioIrq(DWORD gpio) {
    DWORD irq = 0;
    if (!KernelIoControl(ImxIoctlGpioToIrq, &gpio, sizeof(gpio), &irq, sizeof(irq), nullptr)) return -1;
    return static_cast<INT>(irq);
}

// Family and tables are kept by address, so both must outlive the handle.
void ImxUseTables(GpioHandleRecord* handle, const ImxGpioFamily& family, const ImxModuleTables& tables) {
    ImxGpioHandle* imx = GpioBackendHandle<ImxGpioHandle>(handle);
    imx->family = &family;
    imx->tables = &tables;
    handle->connectors = tables.connectors;
}

// Does nothing for a pin that does not translate. It is not part of ImxPinOps; ImxFamilyDesc hands
// it over separately as setLevel.
void ImxSetLevel(GpioHandle handle, PinId pin, DWORD level) {
    if (const std::optional<DWORD> gpio = GpioNumberOf(handle, pin)) SetGpioLevel(handle, *gpio, level);
}

// A constexpr array would have internal linkage by itself; the extern declaration in the header
// makes this one visible to the back-ends, so that include must stay.
constexpr std::array<PinKeyword, Imx6KeywordRows.size()> Imx6PinKeywords =
    BindPinKeywords(Imx6KeywordRows, MakeHandlers());
constexpr std::array<PinKeyword, Imx7KeywordRows.size()> Imx7PinKeywords =
    BindPinKeywords(Imx7KeywordRows, MakeHandlers());
