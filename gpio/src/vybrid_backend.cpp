// The Vybrid GPIO back-end. Levels live in five GPIO ports with set and clear registers; all
// else of a pin is in its one pad register, changed by a single read-modify-write (UpdatePad)
// shared by the direction, the alternate functions and the pad keywords.
#include "vybrid_backend.h"

#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <optional>

#include "ce/debug.h"
#include "ce/kernel.h"
#include "cpu_id.h"
#include "gpio_registers.h"
#include "keyword_handlers.h"
#include "keyword_tables.h"
#include "sys_info.h"
#include "vybrid_registers.h"
#include "vybrid_tables.h"

namespace {

// ---- the SODIMM table, chosen per process ----

// The module's product identifier (product << 16, then hardware version major << 12, minor << 8
// and assembly); 0 when the system information cannot be read.
DWORD ReadProductId() {
    DWORD id = 0;
    const SysHandle sys = SysInit();
    if (sys == nullptr) return 0;
    if (SysGetParam(sys, SysParamPid8, &id) != sizeof(DWORD)) id = 0;
    SysDeinit(sys);
    return id;
}

// Hardware version 1.0 with any assembly, or earlier.
constexpr bool EarlyHardware(DWORD productId) {
    const DWORD version = productId & 0xFFFFu;
    return version >= 1 && version <= 0x10FF;
}
static_assert(EarlyHardware(0x10FF) && !EarlyHardware(0x1100) && !EarlyHardware(0));

struct SocTables {
    DWORD socId;
    const VybridSodimmTable* current;
    const VybridSodimmTable* early;
};
// Both SoCs of the family wire the SODIMM connector alike.
constexpr std::array<SocTables, 2> Socs{{
    {0x500000, &VybridSodimm, &VybridSodimmEarly},
    {0x610000, &VybridSodimm, &VybridSodimmEarly},
}};

// Set by every GpioInit of the family; translation of SODIMM pins goes through it. Once a module
// of early hardware was seen, the process keeps its pin 102.
std::atomic<const VybridSodimmTable*> activeSodimm{nullptr};
std::atomic<bool> earlyPin102{false};

BOOL ChooseTables(GpioHandleRecord* handle) {
    if (EarlyHardware(ReadProductId())) earlyPin102.store(true, std::memory_order_relaxed);
    const DWORD socId = CpuGetSocId();
    const VybridSodimmTable* table = nullptr;
    for (const SocTables& soc : Socs)
        if (soc.socId == socId) table = earlyPin102.load(std::memory_order_relaxed) ? soc.early : soc.current;
    activeSodimm.store(table, std::memory_order_relaxed);
    if (table != nullptr) handle->connectors[ConnectorSodimm] = {*table, 0};
    return TRUE;
}

PinId VybridMapPin(GpioHandle handle, PinId pin) {
    if (handle == nullptr) return InvalidPinId;
    switch (PinIdType(pin)) {
        case PinTypeGpio: return pin;
        case PinTypeSodimm: {
            const VybridSodimmTable* table = activeSodimm.load(std::memory_order_relaxed);
            const DWORD number = PinIdNumber(pin);
            return table != nullptr && number < table->size() ? (*table)[number].gpio : InvalidPinId;
        }
        default: return InvalidPinId;
    }
}

std::optional<DWORD> GpioOf(GpioHandle handle, PinId pin) {
    const PinId gpio = VybridMapPin(handle, pin);
    if (!PinIdIsValid(gpio)) return std::nullopt;
    return PinIdNumber(gpio);
}

// ---- registers: plain reads and writes, the pad changed through RegisterModify ----

volatile ULONG* PortRegister(GpioHandle handle, DWORD gpio, VybridPortRegister reg) {
    return GpioRegisterAt(handle, VybridGpioWindow, gpio / 32 * VybridPortSpacing + reg);
}
constexpr RegisterField PortBit(DWORD gpio) { return GpioBitField(gpio % 32); }

// The pad of a GPIO through the GPIO-to-pad table (direction and functions).
std::optional<DWORD> PadOfGpio(DWORD gpio) {
    if (gpio >= VybridGpioToPad.size() || VybridGpioToPad[gpio] < 0) return std::nullopt;
    return static_cast<DWORD>(VybridGpioToPad[gpio]);
}
std::optional<DWORD> PadOf(GpioHandle handle, PinId pin) {
    const std::optional<DWORD> gpio = GpioOf(handle, pin);
    return gpio ? PadOfGpio(*gpio) : std::nullopt;
}
// The pad option keywords take the pad numbered like the GPIO; only pad registers count.
std::optional<DWORD> PadNumbered(GpioHandle handle, PinId pin) {
    const std::optional<DWORD> gpio = GpioOf(handle, pin);
    if (!gpio || *gpio >= VybridPadCount) return std::nullopt;
    return *gpio;
}

volatile ULONG* PadRegister(GpioHandle handle, DWORD pad) { return GpioRegisterAt(handle, VybridIomuxWindow, 4 * pad); }

ULONG ReadPad(GpioHandle handle, DWORD pad) { return READ_REGISTER_ULONG(PadRegister(handle, pad)); }
DWORD FieldOf(ULONG reg, const RegisterField& field) { return field.Extract(reg); }

// A field of the pad register and its new value; -1 keeps it.
struct PadValue {
    RegisterField field;
    INT value;
};

// The one pad update: outside the pad registers nothing changes (0); otherwise one
// read-modify-write with each given field replaced (a one-bit field set for any nonzero value),
// reporting 1.
BOOL UpdatePad(GpioHandle handle, DWORD pad, std::initializer_list<PadValue> values) {
    if (pad >= VybridPadCount) return FALSE;
    FieldChanges changes;
    for (const PadValue& v : values) {
        if (v.value == -1) continue;
        changes.Set(v.field, v.field.width == 1 ? (v.value != 0 ? 1u : 0u) : static_cast<DWORD>(v.value));
    }
    changes.ApplyTo(PadRegister(handle, pad));
    return TRUE;
}

void ReportAltFnError() {
    NKDbgPrintfW(u"ERROR: GPIOLib: Error setting GPIO pin alternate function (procID: %x)\n\r", CpuGetSocId());
}

constexpr INT GpioFunction = 0;
constexpr INT HighestFunction = static_cast<INT>(VybridAltFunctions);

// ---- operations ----

INT VybridGetDir(GpioHandle handle, PinId pin) {
    const std::optional<DWORD> pad = PadOf(handle, pin);
    return pad && FieldOf(ReadPad(handle, *pad), VybridPad.outputBuffer) != 0 ? 1 : 0;
}

void VybridSetDir(GpioHandle handle, PinId pin, DWORD output) {
    const std::optional<DWORD> pad = PadOf(handle, pin);
    const INT outputBuffer = (output & 1u) != 0 ? 1 : 0;
    if (!pad || !UpdatePad(handle, *pad, {{VybridPad.outputBuffer, outputBuffer}, {VybridPad.inputBuffer, 1}}))
        NKDbgPrintfW(u"ERROR: GPIOLib: Error setting pin direction (procID: %x)\n\r", CpuGetSocId());
}

INT VybridGetLevel(GpioHandle handle, PinId pin) {
    const std::optional<DWORD> gpio = GpioOf(handle, pin);
    if (!gpio || *gpio >= VybridGpioCount) return 0;
    return ReadRegisterField(PortRegister(handle, *gpio, VybridPortDataInput), PortBit(*gpio)) != 0 ? 1 : 0;
}

// One write of the GPIO's bit to the set or clear register: the other bits of the port stay.
void VybridSetLevel(GpioHandle handle, PinId pin, DWORD level) {
    const std::optional<DWORD> gpio = GpioOf(handle, pin);
    if (!gpio || *gpio >= VybridGpioCount) {
        NKDbgPrintfW(u"ERROR: GPIOLib: Error changing pin state (procID: %x)\n\r", CpuGetSocId());
        return;
    }
    const VybridPortRegister reg = (level & 1u) != 0 ? VybridPortSetOutput : VybridPortClearOutput;
    WRITE_REGISTER_ULONG(PortRegister(handle, *gpio, reg), PortBit(*gpio).Mask());
}

void VybridSetAsGpio(GpioHandle handle, PinId pin) {
    const std::optional<DWORD> pad = PadOf(handle, pin);
    if (!pad) {
        ReportAltFnError();
        return;
    }
    UpdatePad(handle, *pad, {{VybridPad.muxMode, GpioFunction}});
}

INT VybridGetAltFn(GpioHandle handle, PinId pin) {
    const std::optional<DWORD> pad = PadOf(handle, pin);
    if (!pad) return -1;
    const INT mode = static_cast<INT>(FieldOf(ReadPad(handle, *pad), VybridPad.muxMode));
    return mode == GpioFunction ? -1 : mode;
}

}  // namespace

void VybridSetAltFn(GpioHandle handle, PinId pin, INT function) {
    if (function == -1) function = GpioFunction;
    const std::optional<DWORD> pad = PadOf(handle, pin);
    if (!pad) {
        ReportAltFnError();
        return;
    }
    // A mode the multiplexer does not have changes nothing.
    if (function < GpioFunction || function > HighestFunction) return;
    if (function == GpioFunction) {
        UpdatePad(handle, *pad, {{VybridPad.muxMode, GpioFunction}});
        return;
    }
    const VybridAltFnRow& row = VybridAltFns[*pad][static_cast<std::size_t>(function - 1)];
    const ImxPadLayout& options = VybridPad.options;
    UpdatePad(handle, *pad,
              {{VybridPad.muxMode, function},
               {options.outMode, row.openDrain},
               {options.pullSelect, row.pullSelect},
               {options.pullEnable, row.pullEnable},
               {options.pullOrKeeper, row.pullOrKeeper},
               {VybridPad.outputBuffer, row.outputBuffer},
               {VybridPad.inputBuffer, row.inputBuffer}});
    if (row.selectValue != -1) {
        const DWORD offset = VybridInputSelectBase + (static_cast<DWORD>(row.selectOffset) & ~3u);
        WRITE_REGISTER_ULONG(GpioRegisterAt(handle, VybridIomuxWindow, offset), static_cast<ULONG>(row.selectValue));
    }
}

namespace {

// ---- keyword handlers ----

constexpr INT MissingPad = -1;

BOOL SetDirKeyword(GpioHandle handle, PinId pin, INT value, DWORD) {
    const std::optional<DWORD> pad = PadOf(handle, pin);
    return pad ? UpdatePad(handle, *pad, {{VybridPad.outputBuffer, value & 2}, {VybridPad.inputBuffer, value & 1}})
               : FALSE;
}
// Output buffer * 2 + input buffer: the empty text, "in", "outonly", "out".
INT GetDirKeyword(GpioHandle handle, PinId pin, DWORD) {
    const std::optional<DWORD> pad = PadOf(handle, pin);
    if (!pad) return MissingPad;
    const ULONG reg = ReadPad(handle, *pad);
    return static_cast<INT>(FieldOf(reg, VybridPad.outputBuffer) * 2 + FieldOf(reg, VybridPad.inputBuffer));
}

bool LevelActsOn(GpioHandle handle, PinId pin) {
    const std::optional<DWORD> gpio = GpioOf(handle, pin);
    return gpio && *gpio < VybridGpioCount;
}
bool HasPad(GpioHandle handle, PinId pin) { return PadOf(handle, pin).has_value(); }

// Pull values 0 to 3 are the pull selects; the keeper and "none" keep the select.
BOOL SetPullKeyword(GpioHandle handle, PinId pin, INT value, DWORD) {
    const std::optional<DWORD> pad = PadNumbered(handle, pin);
    if (!pad) return FALSE;
    const ImxPadLayout& options = VybridPad.options;
    if (value == ImxPullKeeper) return UpdatePad(handle, *pad, {{options.pullEnable, 1}, {options.pullOrKeeper, 0}});
    if (value == ImxPullNone) return UpdatePad(handle, *pad, {{options.pullEnable, 0}, {options.pullOrKeeper, 1}});
    if (value < 0 || static_cast<DWORD>(value) > options.pullSelect.Max()) return FALSE;
    return UpdatePad(handle, *pad, {{options.pullSelect, value}, {options.pullEnable, 1}, {options.pullOrKeeper, 1}});
}
INT GetPullKeyword(GpioHandle handle, PinId pin, DWORD) {
    const std::optional<DWORD> pad = PadNumbered(handle, pin);
    return pad ? ImxPullOf(VybridPad.options, ReadPad(handle, *pad)) : MissingPad;
}

template <PinKeywordId Id>
BOOL SetPadOptionKeyword(GpioHandle handle, PinId pin, INT value, DWORD) {
    const std::optional<DWORD> pad = PadNumbered(handle, pin);
    return pad ? UpdatePad(handle, *pad, {{VybridPad.options.*ImxPadFieldOf<Id>(), value}}) : FALSE;
}
template <PinKeywordId Id>
INT GetPadOptionKeyword(GpioHandle handle, PinId pin, DWORD) {
    const std::optional<DWORD> pad = PadNumbered(handle, pin);
    return pad ? static_cast<INT>(FieldOf(ReadPad(handle, *pad), VybridPad.options.*ImxPadFieldOf<Id>())) : MissingPad;
}

struct PadOptionHandlers {
    template <PinKeywordId Id>
    static constexpr PinSetter set = SetPadOptionKeyword<Id>;
    template <PinKeywordId Id>
    static constexpr PinGetter get = GetPadOptionKeyword<Id>;
};

// Trigger codes of the board's interrupt-trigger control, by the index of the irqtrig names
// ("rising", "falling", "anyedge", "low", "high").
constexpr std::array<DWORD, 5> TriggerCodes{9, 10, 11, 8, 12};
constexpr INT TriggerUnknown = 5;
static_assert(pin_values::IrqTrigUnknown[TriggerUnknown] == u"Unknown");

BOOL SetIrqTrigKeyword(GpioHandle handle, PinId pin, INT value, DWORD) {
    return ImxBoardTriggerKeyword(GpioOf(handle, pin), value, TriggerCodes);
}
// The trigger is the board's: nothing here could read it back.
INT GetIrqTrigKeyword(GpioHandle, PinId, DWORD) { return TriggerUnknown; }

INT GetIrqKeyword(GpioHandle handle, PinId pin, DWORD) { return ImxBoardIrqKeyword(GpioOf(handle, pin)); }

constexpr PinKeywordHandlers MakeHandlers() {
    PinKeywordHandlers handlers{};
    handlers[PinKeywordDir] = {SetDirKeyword, GetDirKeyword};
    handlers[PinKeywordLvl] = {SetThrough<VybridSetLevel, LevelActsOn>, GetThrough<VybridGetLevel>};
    handlers[PinKeywordAltFn] = {SetThrough<VybridSetAltFn, HasPad>, GetThrough<VybridGetAltFn>};
    handlers[PinKeywordPull] = {SetPullKeyword, GetPullKeyword};
    BindPadFieldKeywords<PadOptionHandlers>(handlers);
    handlers[PinKeywordIrqTrig] = {SetIrqTrigKeyword, GetIrqTrigKeyword};
    handlers[PinKeywordIrq] = {nullptr, GetIrqKeyword};
    return handlers;
}

constexpr std::array<PinKeyword, VybridKeywordRows.size()> VybridPinKeywords =
    BindPinKeywords(VybridKeywordRows, MakeHandlers());

constexpr GpioPinOps VybridPinOps{VybridGetDir,    VybridSetDir,   VybridGetLevel,
                                  VybridSetAsGpio, VybridGetAltFn, VybridSetAltFn};
constexpr GpioOps VybridOps = GpioFamilyOps(GpioInitOf<GpioVybridFamily>, VybridPinOps, VybridMapPin);

}  // namespace

const GpioFamilyDesc GpioVybridFamily{
    .cpuFamily = CpuFamilyVybrid,
    .handleBytes = sizeof(GpioHandleRecord),
    .usesKernelTable = false,
    .windows = {{{VybridGpioBase, VybridGpioWindowBytes}, {VybridIomuxBase, VybridIomuxWindowBytes}, {}}},
    .windowCount = 2,
    .gpioLimit = 0xFFFF,  // a GPIO PinId passes as it is
    .chooseTables = ChooseTables,
    .config = {VybridPinKeywords, VybridSetFilter, VybridReadFilter, FALSE},
    .ops = &VybridOps,
    .setLevel = VybridSetLevel,
};
