// The Tegra GPIO back-end. The GPIO controller is the same on Tegra 2 and Tegra 3 apart from
// its bank spacing and where its masked-write registers lie; the pin multiplexers differ
// completely: Tegra 2 sets function, pull and tristate per pin group, Tegra 3 per pin. Both
// variants are rows of one table; the multiplexer scheme is one of its columns.
#include "tegra_backend.h"

#include <cstddef>
#include <optional>
#include <span>

#include "board_controls.h"
#include "ce/kernel.h"
#include "cpu_id.h"
#include "gpio_registers.h"
#include "keyword_handlers.h"
#include "keyword_tables.h"
#include "tegra_registers.h"
#include "tegra_tables.h"

namespace {

enum class TegraMuxScheme { PinGroups, PerPin };

struct TegraVariant {
    DWORD socId;
    DWORD_PTR pinmuxBase;
    DWORD bankShift;     // bank k lies at k << bankShift
    DWORD maskedOffset;  // masked-write registers, beyond the plain ones of the bank
    DWORD gpioLimit;     // highest GPIO number of a Zentaro module
    TegraMuxScheme scheme;
    std::span<const ConnectorRow> zentaroSodimm;
    std::span<const ConnectorRow> zentaroExtension;  // empty: no pin of it translates
};

constexpr std::array<TegraVariant, 2> Variants{{
    {0x411FC09, Tegra2PinmuxBase, 7, 0x800, 221, TegraMuxScheme::PinGroups, Tegra2ZentaroConnector,
     Tegra2ZentaroExtension},
    {0x412FC09, Tegra3PinmuxBase, 8, 0x80, 243, TegraMuxScheme::PerPin, Tegra3ZentaroConnector, {}},
}};
constexpr DWORD OmbrelGpioLimit = 243;

constexpr DWORD GpioWindow = 0;
constexpr DWORD PinmuxWindow = 1;

struct TegraGpioHandle {
    GpioHandleRecord common;
    const TegraVariant* variant;
};

const TegraVariant& VariantOf(GpioHandle handle) { return *GpioBackendHandle<TegraGpioHandle>(handle)->variant; }

// ---- register access: plain reads, masked writes, fields changed through RegisterModify ----

// The GPIO controller: bank k = n / 32, port p = (n / 8) % 4, bit b = n % 8.
DWORD PortOffset(GpioHandle handle, DWORD gpio, TegraGpioRegister reg) {
    return ((gpio / 32) << VariantOf(handle).bankShift) + (gpio / 8 % 4) * TegraPortStride + reg;
}

bool ReadGpioBit(GpioHandle handle, DWORD gpio, TegraGpioRegister reg) {
    volatile ULONG* port = GpioRegisterAt(handle, GpioWindow, PortOffset(handle, gpio, reg));
    return ReadRegisterField(port, GpioBitField(gpio % 8)) != 0;
}

// One write, no read: the upper byte selects the bit, so other bits of the port stay as they are.
void MaskedWrite(GpioHandle handle, DWORD gpio, TegraGpioRegister reg, DWORD value) {
    const DWORD offset = PortOffset(handle, gpio, reg) + VariantOf(handle).maskedOffset;
    WRITE_REGISTER_ULONG(GpioRegisterAt(handle, GpioWindow, offset), TegraMaskedWord(gpio % 8, value & 1u));
}

// ---- the pin multiplexer ----

enum class PinField { Function, Pull, Tristate, InputEnable, OpenDrain };

// A field of a pin-multiplexer register: the register's offset in the window and the field.
struct MuxField {
    DWORD offset;
    RegisterField field;
};

std::optional<MuxField> GroupField(DWORD gpio, PinField which) {
    const std::size_t group = gpio < TegraGpioToGroup.size() ? TegraGpioToGroup[gpio] : 0;
    const auto fieldIn = [](DWORD bank, const TegraGroupField& at, RegisterField (*field)(DWORD)) {
        return at.Present() ? std::optional<MuxField>{{bank + 4u * at.reg, field(at.bit)}} : std::nullopt;
    };
    switch (which) {
        case PinField::Function: return fieldIn(Tegra2MuxBank, TegraGroupMux[group], Tegra2MuxField);
        case PinField::Pull: return fieldIn(Tegra2PullBank, TegraGroupPull[group], Tegra2PullField);
        case PinField::Tristate: return fieldIn(Tegra2TristateBank, TegraGroupTristate[group], Tegra2TristateField);
        case PinField::InputEnable:
        case PinField::OpenDrain: break;  // the group multiplexer has neither
    }
    return std::nullopt;
}

std::optional<MuxField> PinRegisterField(DWORD gpio, PinField which) {
    if (gpio >= Tegra3GpioToRegister.size()) return std::nullopt;
    const DWORD offset = Tegra3PinStride * Tegra3GpioToRegister[gpio];
    switch (which) {
        case PinField::Function: return MuxField{offset, Tegra3Function};
        case PinField::Pull: return MuxField{offset, Tegra3Pull};
        case PinField::Tristate: return MuxField{offset, Tegra3Tristate};
        case PinField::InputEnable: return MuxField{offset, Tegra3InputEnable};
        case PinField::OpenDrain: return MuxField{offset, Tegra3OpenDrain};
    }
    return std::nullopt;
}

std::optional<MuxField> FieldOf(GpioHandle handle, DWORD gpio, PinField which) {
    return VariantOf(handle).scheme == TegraMuxScheme::PinGroups ? GroupField(gpio, which)
                                                                 : PinRegisterField(gpio, which);
}

// A field the pin does not have reads 0 and takes no writes.
DWORD ReadMuxField(GpioHandle handle, DWORD gpio, PinField which) {
    const std::optional<MuxField> mux = FieldOf(handle, gpio, which);
    if (!mux) return 0;
    return ReadRegisterField(GpioRegisterAt(handle, PinmuxWindow, mux->offset), mux->field);
}

// Read-modify-write of the one field; with onlyOnChange, a field that already holds the value
// is not written at all.
void WriteMuxField(GpioHandle handle, DWORD gpio, PinField which, DWORD value, bool onlyOnChange = false) {
    const std::optional<MuxField> mux = FieldOf(handle, gpio, which);
    if (!mux) return;
    volatile ULONG* reg = GpioRegisterAt(handle, PinmuxWindow, mux->offset);
    if (onlyOnChange && ReadRegisterField(reg, mux->field) == (value & mux->field.Max())) return;
    RegisterModifyField(reg, mux->field, value);
}

constexpr INT GpioModeFunction = -1;
constexpr INT HighestFunction = 3;

void SetTristate(GpioHandle handle, DWORD gpio, DWORD tristate) {
    WriteMuxField(handle, gpio, PinField::Tristate, tristate & 1u, true);
}

// ---- operations ----

INT TegraGetDir(GpioHandle handle, PinId pin) {
    const std::optional<DWORD> gpio = GpioNumberOf(handle, pin);
    return gpio && ReadGpioBit(handle, *gpio, TegraGpioOe) ? 1 : 0;
}

void TegraSetDir(GpioHandle handle, PinId pin, DWORD output) {
    const std::optional<DWORD> gpio = GpioNumberOf(handle, pin);
    if (!gpio) return;
    MaskedWrite(handle, *gpio, TegraGpioOe, output & 1u);
    // An open-drain output could only pull low.
    if ((output & 1u) != 0) WriteMuxField(handle, *gpio, PinField::OpenDrain, 0, true);
}

INT TegraGetLevel(GpioHandle handle, PinId pin) {
    const std::optional<DWORD> gpio = GpioNumberOf(handle, pin);
    return gpio && ReadGpioBit(handle, *gpio, TegraGpioIn) ? 1 : 0;
}

void TegraSetLevel(GpioHandle handle, PinId pin, DWORD level) {
    if (const std::optional<DWORD> gpio = GpioNumberOf(handle, pin))
        MaskedWrite(handle, *gpio, TegraGpioOut, level & 1u);
}

INT TegraGetAltFn(GpioHandle handle, PinId pin) {
    const std::optional<DWORD> gpio = GpioNumberOf(handle, pin);
    if (!gpio) return -2;
    if (ReadGpioBit(handle, *gpio, TegraGpioCnf)) return GpioModeFunction;
    return static_cast<INT>(ReadMuxField(handle, *gpio, PinField::Function));
}

void TegraSetAltFn(GpioHandle handle, PinId pin, INT function) {
    const std::optional<DWORD> gpio = GpioNumberOf(handle, pin);
    if (!gpio) return;
    if (function == GpioModeFunction) {
        MaskedWrite(handle, *gpio, TegraGpioCnf, 1);
    } else {
        // A function the multiplexer does not have leaves the field as it is.
        if (function >= 0 && function <= HighestFunction)
            WriteMuxField(handle, *gpio, PinField::Function, static_cast<DWORD>(function));
        MaskedWrite(handle, *gpio, TegraGpioCnf, 0);
    }
    SetTristate(handle, *gpio, 0);
    WriteMuxField(handle, *gpio, PinField::InputEnable, 1, true);
}

// SODIMM pins wired to two pads: the second pad lets go when the pin becomes a GPIO.
constexpr std::array<DWORD, 14> SharedSodimmPins{44, 59, 67, 93, 95, 99, 135, 136, 137, 138, 140, 142, 144, 146};

void TegraSetAsGpio(GpioHandle handle, PinId pin) {
    TegraSetAltFn(handle, pin, GpioModeFunction);
    if (PinIdType(pin) != PinTypeSodimm) return;
    bool shared = false;
    for (const DWORD number : SharedSodimmPins) shared = shared || number == PinIdNumber(pin);
    const ConnectorRow* row = shared ? GpioConnectorRow(handle, pin) : nullptr;
    if (row == nullptr || !PinIdIsValid(row->second)) return;
    TegraSetDir(handle, row->second, 0);
    TegraSetAltFn(handle, row->second, GpioModeFunction);
}

// ---- keyword handlers ----

BOOL SetPullKeyword(GpioHandle handle, PinId pin, INT value, DWORD) {
    const std::optional<DWORD> gpio = GpioNumberOf(handle, pin);
    if (!gpio) return FALSE;
    WriteMuxField(handle, *gpio, PinField::Pull, static_cast<DWORD>(value) & 3u);
    return TRUE;
}
INT GetPullKeyword(GpioHandle handle, PinId pin, DWORD) {
    const std::optional<DWORD> gpio = GpioNumberOf(handle, pin);
    return gpio ? static_cast<INT>(ReadMuxField(handle, *gpio, PinField::Pull)) : 0;
}

BOOL SetOutModeKeyword(GpioHandle handle, PinId pin, INT value, DWORD) {
    const std::optional<DWORD> gpio = GpioNumberOf(handle, pin);
    if (!gpio) return FALSE;
    SetTristate(handle, *gpio, static_cast<DWORD>(value));
    return TRUE;
}
INT GetOutModeKeyword(GpioHandle handle, PinId pin, DWORD) {
    const std::optional<DWORD> gpio = GpioNumberOf(handle, pin);
    return gpio ? static_cast<INT>(ReadMuxField(handle, *gpio, PinField::Tristate)) : 0;
}

// The Tegra 2 group, on both SoCs; GPIOs beyond the group table are in none ("--").
INT GetGroupNameKeyword(GpioHandle handle, PinId pin, DWORD) {
    const std::optional<DWORD> gpio = GpioNumberOf(handle, pin);
    return gpio && *gpio < TegraGpioToGroup.size() ? TegraGpioToGroup[*gpio] : 0;
}

// Board trigger codes, by the index of the irqtrig names ("rising", "falling", "anyedge",
// "low", "high").
constexpr std::array<BYTE, 5> TriggerCodes{1, 2, 3, 6, 5};
constexpr INT TriggerUnknown = 5;

BOOL SetIrqTrigKeyword(GpioHandle handle, PinId pin, INT value, DWORD) {
    const std::optional<DWORD> gpio = GpioNumberOf(handle, pin);
    if (!gpio || value < 0 || static_cast<std::size_t>(value) >= TriggerCodes.size()) return FALSE;
    BYTE irq = 0;
    if (!BoardTegraGpioToIrq(static_cast<BYTE>(*gpio), &irq)) return FALSE;
    return BoardTegraSetIrqTrigger(irq, TriggerCodes[static_cast<std::size_t>(value)]);
}
// The controller keeps no trigger that could be read back.
INT GetIrqTrigKeyword(GpioHandle, PinId, DWORD) { return TriggerUnknown; }

INT GetIrqKeyword(GpioHandle handle, PinId pin, DWORD) {
    const std::optional<DWORD> gpio = GpioNumberOf(handle, pin);
    BYTE irq = 0;
    if (!gpio || !BoardTegraGpioToIrq(static_cast<BYTE>(*gpio), &irq)) return -1;
    return irq;
}

constexpr PinKeywordHandlers MakeHandlers() {
    PinKeywordHandlers handlers{};
    handlers[PinKeywordDir] = {SetThrough<TegraSetDir, PinTranslates>, GetThrough<TegraGetDir>};
    handlers[PinKeywordLvl] = {SetThrough<TegraSetLevel, PinTranslates>, GetThrough<TegraGetLevel>};
    handlers[PinKeywordAltFn] = {SetThrough<TegraSetAltFn, PinTranslates>, GetThrough<TegraGetAltFn>};
    handlers[PinKeywordPull] = {SetPullKeyword, GetPullKeyword};
    handlers[PinKeywordOutMode] = {SetOutModeKeyword, GetOutModeKeyword};
    handlers[PinKeywordGroupName] = {nullptr, GetGroupNameKeyword};
    handlers[PinKeywordIrqTrig] = {SetIrqTrigKeyword, GetIrqTrigKeyword};
    handlers[PinKeywordIrq] = {nullptr, GetIrqKeyword};
    return handlers;
}

constexpr std::array<PinKeyword, TegraKeywordRows.size()> TegraPinKeywords =
    BindPinKeywords(TegraKeywordRows, MakeHandlers());
static_assert(pin_values::IrqTrigUnknown[TriggerUnknown] == u"Unknown");

// The module decides the connector table, the SoC the variant. On a SoC that is neither, the
// multiplexer window cannot be mapped and GpioInit fails with the mapping message.
BOOL ChooseTables(GpioHandleRecord* handle) {
    const DWORD socId = CpuGetSocId();
    const TegraVariant* variant = nullptr;
    for (const TegraVariant& row : Variants)
        if (row.socId == socId) variant = &row;
    GpioBackendHandle<TegraGpioHandle>(handle)->variant = variant;
    if (variant == nullptr) {
        handle->windows[PinmuxWindow] = {0, 0, nullptr};
        return TRUE;
    }
    handle->windows[PinmuxWindow] = {variant->pinmuxBase, TegraWindowBytes, nullptr};
    if (IsOmbrelModule() == 1) {
        handle->connectors[ConnectorSodimm] = handle->connectors[ConnectorMxm] = {Tegra3OmbrelConnector, 1};
        handle->gpioLimit = OmbrelGpioLimit;
    } else {
        handle->connectors[ConnectorSodimm] = handle->connectors[ConnectorMxm] = {variant->zentaroSodimm, 1};
        handle->connectors[ConnectorExt] = {variant->zentaroExtension, 1};
        handle->gpioLimit = variant->gpioLimit;
    }
    return TRUE;
}

constexpr GpioPinOps TegraPinOps{TegraGetDir, TegraSetDir, TegraGetLevel, TegraSetAsGpio, TegraGetAltFn, TegraSetAltFn};
constexpr GpioOps TegraOps = GpioFamilyOps(GpioInitOf<GpioTegraFamily>, TegraPinOps);

}  // namespace

const GpioFamilyDesc GpioTegraFamily{
    .cpuFamily = CpuFamilyTegra,
    .handleBytes = sizeof(TegraGpioHandle),
    .usesKernelTable = true,
    .windows = {{{TegraGpioBase, TegraWindowBytes}, {0, 0}, {}}},
    .windowCount = 2,
    .gpioLimit = 243,
    .chooseTables = ChooseTables,
    .config = {TegraPinKeywords, nullptr, nullptr, TRUE},
    .ops = &TegraOps,
    .setLevel = TegraSetLevel,
};
