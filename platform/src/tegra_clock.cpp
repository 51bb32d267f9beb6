// Tegra clocks over the clock-and-reset controller and the microsecond counter.
#include "tegra_clock.h"

#include <atomic>
#include <cstdlib>

#include "cpu_id.h"
#include "kernel_map.h"
#include "tegra_clock_tables.h"

namespace {

using tegra_clock::kPeriphTable;
using tegra_clock::PeriphRow;
using tegra_clock::Source;
using tegra_clock::SourceTable;

// TegraClkOpen maps both blocks, and the register offsets in this code count from the start of
// their block.
constexpr DWORD_PTR kControllerPhysical = 0x60006000;
constexpr DWORD kControllerBytes = 4096;
constexpr DWORD_PTR kTimerPhysical = 0x60005000;
constexpr DWORD kTimerBytes = 96;
constexpr DWORD kMicrosecondCounter = 0x10;

constexpr DWORD kTegra2SocId = 0x411FC09;
constexpr DWORD kTegra3SocId = 0x412FC09;

// Controller registers of a peripheral's group g.
constexpr DWORD ClockSetRegister(DWORD g) { return g <= 2 ? 0x320 + 8 * g : 0x428 + 8 * g; }
// Set and clear are separate registers, so switching one peripheral is a single write of its bit,
// with no read-modify-write that could disturb its neighbours.
constexpr DWORD ClockClearRegister(DWORD g) { return ClockSetRegister(g) + 4; }
constexpr DWORD ResetSetRegister(DWORD g) { return g <= 2 ? 0x300 + 8 * g : 0x418 + 8 * g; }
constexpr DWORD ResetClearRegister(DWORD g) { return ResetSetRegister(g) + 4; }
// State registers are 4 bytes apart, not 8, because there is one per group instead of a set and
// clear pair. Group 3 is at 0x354 + 12 = 0x360.
constexpr DWORD ClockStateRegister(DWORD g) { return g <= 2 ? 0x10 + 4 * g : 0x354 + 4 * g; }
static_assert(ClockSetRegister(3) == 0x440 && ClockClearRegister(3) == 0x444);
static_assert(ResetSetRegister(3) == 0x430 && ResetClearRegister(3) == 0x434);
static_assert(ClockStateRegister(3) == 0x360 && ClockStateRegister(2) == 0x18);

constexpr DWORD kOscillatorControl = 0x50;
constexpr DWORD kSourceFieldMask = 0x7;
// Marks a divisor that is out of range. It exceeds any real error, since the fastest source a
// choice may take runs at 500 MHz.
constexpr double kNoFit = 999999999.9;

// The SoC whose source table is in use; process-wide, chosen again by every open.
enum class Soc { Tegra2, Tegra3 };
std::atomic<Soc> selectedSoc{Soc::Tegra2};
const SourceTable& Sources() {
    return selectedSoc.load(std::memory_order_relaxed) == Soc::Tegra3 ? tegra_clock::kTegra3Sources
                                                                      : tegra_clock::kTegra2Sources;
}

bool OnTegra() {
    const DWORD soc = CpuGetSocId();
    return soc == kTegra2SocId || soc == kTegra3SocId;
}

// Peripheral 103 is bit 7 of group 3, because 103 = 3 * 32 + 7.
DWORD Bit(DWORD peripheral) { return 1u << (peripheral % 32); }
DWORD Group(DWORD peripheral) { return peripheral / 32; }

DWORD ReadController(const TegraClkHandle* handle, DWORD offset) {
    return RegisterRead(handle->controller + offset, 32);
}
void WriteController(const TegraClkHandle* handle, DWORD offset, DWORD value) {
    RegisterWrite(handle->controller + offset, value, 32);
}

// Waits until `microseconds` have passed on the counter; correct across its wrap.
void WaitUs(const TegraClkHandle* handle, DWORD microseconds) {
    const DWORD start = RegisterRead(handle->timer + kMicrosecondCounter, 32);
    while (static_cast<std::int32_t>(start + microseconds - RegisterRead(handle->timer + kMicrosecondCounter, 32)) >
           0) {}
}

bool HasDivider(const PeriphRow& row) {
    return row.dividerFormat == tegra_clock::kDivider8 || row.dividerFormat == tegra_clock::kDivider16;
}
DWORD DividerMask(const PeriphRow& row) { return row.dividerFormat == tegra_clock::kDivider8 ? 0xFF : 0xFFFF; }
DWORD SourceRegister(const PeriphRow& row) { return 4u * row.sourceRegisterIndex; }
DWORD FieldOf(const PeriphRow& row, DWORD value) { return (value >> row.fieldShift) & kSourceFieldMask; }

// The source table index a field value selects, or kNoSource.
std::uint8_t SourceOfField(const PeriphRow& row, DWORD field) {
    return field <= 4 ? row.sources[field] : tegra_clock::kNoSource;
}

// An unknown source counts as 0 Hz, so Configure treats it as slower than any real one.
DWORD NominalRate(std::uint8_t source) { return source < tegra_clock::kSources ? Sources()[source].rateHz : 0; }

// Works out the running rate from the PLL's own settings instead of the nominal table. On Tegra2,
// m = 13, n = 216 and p = 0 give 13000 / 13 * 216 = 216000 kHz, returned as 216000000 Hz.
DWORD CurrentRate(const TegraClkHandle* handle, std::uint8_t source) {
    if (source >= tegra_clock::kSources) return 0;
    const DWORD pll = tegra_clock::kPllBaseRegister[source];
    // A source without a PLL register runs at a fixed rate, so the table value is the answer.
    if (pll == 0) return Sources()[source].rateHz;
    const DWORD base = ReadController(handle, pll);
    const DWORD m = base & 0x1F, n = (base >> 8) & 0x3FF, p = (base >> 20) & 0x3;
    // Guards the division below; the caller sees a rate of 0.
    if (m == 0) return 0;
    DWORD referenceKHz = 13000;
    if (selectedSoc.load(std::memory_order_relaxed) == Soc::Tegra3) {
        const DWORD oscillator = ReadController(handle, kOscillatorControl);
        // The top four bits pick 12 or 26 MHz and the next two halve it that many times, so 26000
        // with a shift of 1 gives 13000 kHz.
        referenceKHz = ((oscillator >> 28) == 8 ? 12000 : 26000) >> ((oscillator >> 26) & 0x3);
    }
    // The product is cut to whole kHz before the shift, so the result can be slightly under the
    // exact rate.
    DWORD kHz = static_cast<DWORD>(static_cast<double>(referenceKHz) / m * n) >> p;
    if (source == tegra_clock::kHalvedSource) kHz /= 2;
    return kHz * 1000;
}

void WriteField(const TegraClkHandle* handle, const PeriphRow& row, DWORD field) {
    const DWORD reg = SourceRegister(row);
    // For a shift of 30 the mask is 0xC0000000, as its third bit falls off the top. The divider
    // bits in the same register are kept.
    const DWORD mask = kSourceFieldMask << row.fieldShift;
    WriteController(handle, reg, (ReadController(handle, reg) & ~mask) | ((field << row.fieldShift) & mask));
}

void WriteDivider(const TegraClkHandle* handle, const PeriphRow& row, DWORD value) {
    const DWORD reg = SourceRegister(row);
    // The source field shares this register, so only the divider bits may change.
    WriteController(handle, reg, (ReadController(handle, reg) & ~DividerMask(row)) | (value & DividerMask(row)));
}

// Both markers lie outside what a row can hold: a field has 3 bits and a divider at most 16.
constexpr DWORD kDefaultSource = 255;
constexpr DWORD kDefaultDivider = 0xFFFFFFFF;

// Source and divider first (in the order that never runs the peripheral faster than either
// setting allows), then the clock on; or the clock off.
void Configure(const TegraClkHandle* handle, DWORD peripheral, bool enable, DWORD field, DWORD divider) {
    const DWORD g = Group(peripheral);
    if (!enable) {
        WriteController(handle, ClockClearRegister(g), Bit(peripheral));
        return;
    }
    const PeriphRow& row = kPeriphTable[peripheral];
    if (row.sourceRegisterIndex != tegra_clock::kNoRegister) {
        const DWORD current = FieldOf(row, ReadController(handle, SourceRegister(row)));
        if (field == kDefaultSource)
            field = row.defaultSource == tegra_clock::kNone ? current : static_cast<DWORD>(row.defaultSource);
        if (divider == kDefaultDivider) divider = row.defaultDivider;
        const bool divided = HasDivider(row);
        if (field == current) {
            if (divided) {
                WriteDivider(handle, row, divider);
                WaitUs(handle, 2);
            }
        } else if (NominalRate(SourceOfField(row, field)) < NominalRate(SourceOfField(row, current))) {
            WriteField(handle, row, field);
            WaitUs(handle, 2);
            if (divided) {
                WriteDivider(handle, row, divider);
                WaitUs(handle, 3);
            }
        } else {
            if (divided) {
                WriteDivider(handle, row, divider);
                WaitUs(handle, 2);
            }
            WriteField(handle, row, field);
            WaitUs(handle, 3);
        }
    }
    WriteController(handle, ClockSetRegister(g), Bit(peripheral));
    ReadController(handle, ClockSetRegister(g));
}

// Also guards the index into kPeriphTable, so each public call that takes a peripheral runs it
// before looking up a row.
bool Valid(const TegraClkHandle* handle, DWORD peripheral) { return handle && peripheral < tegra_clock::kPeripherals; }

// Whether a divisor fits the row's divider field.
bool Fits(const PeriphRow& row, DWORD divisor) {
    // Zero is turned away first because divisor - 1 would wrap.
    if (divisor == 0) return false;
    // Half-step fields take whole divisors up to 128, stored as 254; 16-bit fields take up to
    // 65536.
    return row.dividerFormat == tegra_clock::kDivider8 ? (divisor - 1) * 2 <= 0xFF : divisor - 1 <= 0xFFFF;
}

// The source a rate choice may take for a field value, or null: a source of the row's map that
// the choice does not skip, with the lowest rate the row's divider reaches.
const Source* Candidate(const PeriphRow& row, DWORD field, DWORD& floor) {
    const std::uint8_t source = SourceOfField(row, field);
    if (source >= tegra_clock::kSources) return nullptr;
    // The skip list holds source indexes, not field values, so it applies wherever a row places
    // those sources.
    for (unsigned skipped : tegra_clock::kNeverChosen) {
        if (source == skipped) return nullptr;
    }
    const Source& s = Sources()[source];
    floor = row.dividerFormat == tegra_clock::kDivider8 ? s.lowest8Hz : s.lowest16Hz;
    return &s;
}

// The divisor is a plain whole number here; TegraClkSetRate turns it into the register's format.
struct Choice {
    DWORD field = 0;
    DWORD divisor = 0;
};

// Takes the most preferred source that can land in the range, at the lowest rate it can reach
// there. On Tegra2, for 1 to 2 MHz with sources 0 to 3, source 0 fits with divisor 128, but the 13
// MHz source has the better preference and wins with divisor 13, exactly 1 MHz.
bool ChooseByPreference(const PeriphRow& row, DWORD low, DWORD high, Choice& choice) {
    // Starting at 6 with a strict test also leaves out source 6, whose preference is 6.
    DWORD best = 6;
    bool taken = false;
    for (DWORD field = 0; field <= 4; ++field) {
        DWORD floor = 0;
        const Source* candidate = Candidate(row, field, floor);
        if (!candidate) continue;
        const Source& s = *candidate;
        if (!(s.preference < best && s.rateHz > low && floor < high)) continue;
        // Aims at the bottom of the range, or at the divider's own floor if that is higher.
        // Rounding the divisor down keeps the resulting rate at or above this aim.
        const DWORD m = floor > low ? floor : low;
        const DWORD d = s.rateHz / m;
        const DWORD r = d ? s.rateHz / d : 0;
        if (m <= r && r <= (s.rateHz < high ? s.rateHz : high) && Fits(row, d)) {
            choice = {field, d};
            best = s.preference;
            taken = true;
        }
    }
    return taken;
}

// Tries, for each source, the two divisors on either side of the target and keeps the smallest
// error. For a 5 MHz target on Tegra2, 216 MHz / 43 misses by 23255 Hz while 13 MHz / 3 misses by
// 666667 Hz, so the first wins.
bool ChooseClosest(const PeriphRow& row, DWORD low, DWORD high, DWORD target, Choice& choice) {
    double best = kNoFit;
    bool taken = false;
    const auto errorOf = [&](DWORD rate, DWORD divisor, bool above) {
        const DWORD r = rate / divisor;
        if (r < low || r > high || !Fits(row, divisor)) return kNoFit;
        // The rates are unsigned, so the caller says which side of the target the result lies on
        // and the subtraction cannot wrap.
        return above ? static_cast<double>(r - target) : static_cast<double>(target - r);
    };
    for (DWORD field = 0; field <= 4; ++field) {
        DWORD floor = 0;
        const Source* candidate = Candidate(row, field, floor);
        if (!candidate) continue;
        const Source& s = *candidate;
        // Both tests are strict: a source running exactly at the target is passed over. The first
        // also keeps a zero target away from the division below.
        if (!(floor < target && target < s.rateHz)) continue;
        const DWORD d = s.rateHz / target;
        const double e1 = errorOf(s.rateHz, d, true);
        const double e2 = errorOf(s.rateHz, d + 1, false);
        const double error = e2 < e1 ? e2 : e1;
        // Equal errors keep the earlier field, and a source with no fitting divisor never gets in
        // because kNoFit is not below itself.
        if (error < best) {
            choice = {field, e2 < e1 ? d + 1 : d};
            best = error;
            taken = true;
        }
    }
    return taken;
}

}  // namespace

TegraClkHandle* TegraClkOpen() {
    auto* handle = static_cast<TegraClkHandle*>(std::calloc(1, sizeof(TegraClkHandle)));
    if (!handle) return nullptr;
    handle->controllerPhysical = kControllerPhysical;
    handle->timerPhysical = kTimerPhysical;
    handle->timer = static_cast<volatile BYTE*>(MapRegisters(kTimerPhysical, kTimerBytes));
    handle->controller =
        handle->timer ? static_cast<volatile BYTE*>(MapRegisters(kControllerPhysical, kControllerBytes)) : nullptr;
    if (!handle->controller) {
        if (handle->timer) Unmap(const_cast<BYTE*>(handle->timer));
        std::free(handle);
        return nullptr;
    }
    const DWORD soc = CpuGetSocId();
    if (soc == kTegra2SocId) selectedSoc.store(Soc::Tegra2, std::memory_order_relaxed);
    if (soc == kTegra3SocId) selectedSoc.store(Soc::Tegra3, std::memory_order_relaxed);
    return handle;
}

BOOL TegraClkClose(TegraClkHandle* handle) {
    if (!handle) return FALSE;
    Unmap(const_cast<BYTE*>(handle->controller));
    Unmap(const_cast<BYTE*>(handle->timer));
    std::free(handle);
    return TRUE;
}

// Switching on also writes the row's default source and divider, so a rate set earlier through
// TegraClkSetRate is replaced.
BOOL TegraClkEnable(TegraClkHandle* handle, DWORD peripheral, BOOL on) {
    if (!Valid(handle, peripheral)) return FALSE;
    Configure(handle, peripheral, on != 0, kDefaultSource, kDefaultDivider);
    return TRUE;
}

DWORD TegraClkSetRate(TegraClkHandle* handle, DWORD peripheral, DWORD lowHz, DWORD highHz, DWORD policy) {
    if (!Valid(handle, peripheral)) return 0;
    if (lowHz > highHz) std::swap(lowHz, highHz);
    const PeriphRow& row = kPeriphTable[peripheral];
    if (!HasDivider(row)) return 0;  // no candidate qualifies without a divider
    Choice choice;
    bool taken = false;
    switch (policy) {
        case TegraClkPolicyPreference: taken = ChooseByPreference(row, lowHz, highHz, choice); break;
        case TegraClkPolicyMiddle:
            taken = ChooseClosest(row, lowHz, highHz, lowHz / 2 + highHz / 2 + (lowHz % 2 + highHz % 2) / 2, choice);
            break;
        case TegraClkPolicyHigh: taken = ChooseClosest(row, lowHz, highHz, highHz, choice); break;
        case TegraClkPolicyLow: taken = ChooseClosest(row, lowHz, highHz, lowHz, choice); break;
        default: break;
    }
    if (!taken) return 0;
    DWORD value = choice.divisor - 1;
    if (row.dividerFormat == tegra_clock::kDivider8) value *= 2;
    Configure(handle, peripheral, true, choice.field, value);
    return TegraClkGetRate(handle, peripheral);
}

// Follows the register back to its source and divides that source's running rate. It does not look
// at the gate, so a stopped clock still reports a rate.
DWORD TegraClkGetRate(TegraClkHandle* handle, DWORD peripheral) {
    if (!Valid(handle, peripheral)) return 0;
    const PeriphRow& row = kPeriphTable[peripheral];
    if (row.sourceRegisterIndex == tegra_clock::kNoRegister) return 0;
    const DWORD reg = ReadController(handle, SourceRegister(row));
    const std::uint8_t source = SourceOfField(row, FieldOf(row, reg));
    if (source >= tegra_clock::kSources) return 0;
    // Held in 64 bits because the doubled rate below may not fit in 32. Without a divider the
    // value is 0 and the source rate comes back undivided.
    const std::uint64_t value = HasDivider(row) ? reg & DividerMask(row) : 0;
    const std::uint64_t rate = CurrentRate(handle, source);
    // Half steps: rate / (1 + value / 2) is rate * 2 / (value + 2).
    if (row.dividerFormat == tegra_clock::kDivider8) return static_cast<DWORD>(rate * 2 / (value + 2));
    return static_cast<DWORD>(rate / (value + 1));
}

DWORD TegraClkGetSourceReg(TegraClkHandle* handle, DWORD peripheral) {
    if (!Valid(handle, peripheral) || kPeriphTable[peripheral].sourceRegisterIndex == tegra_clock::kNoRegister)
        return 0;
    return ReadController(handle, SourceRegister(kPeriphTable[peripheral]));
}

BOOL TegraClkSetSourceReg(TegraClkHandle* handle, DWORD peripheral, DWORD value) {
    if (!Valid(handle, peripheral) || kPeriphTable[peripheral].sourceRegisterIndex == tegra_clock::kNoRegister)
        return FALSE;
    WriteController(handle, SourceRegister(kPeriphTable[peripheral]), value);
    return TRUE;
}

BOOL TegraClkIsEnabled(TegraClkHandle* handle, DWORD peripheral) {
    if (!Valid(handle, peripheral)) return FALSE;
    return (ReadController(handle, ClockStateRegister(Group(peripheral))) & Bit(peripheral)) != 0;
}

// Mode 0 releases the reset, 1 holds it, and any other value pulses it for at least that many
// microseconds.
BOOL TegraClkReset(TegraClkHandle* handle, DWORD peripheral, DWORD mode) {
    if (!Valid(handle, peripheral)) return FALSE;
    const DWORD g = Group(peripheral);
    if (mode == 0) {
        WriteController(handle, ResetClearRegister(g), Bit(peripheral));
    } else if (mode == 1) {
        WriteController(handle, ResetSetRegister(g), Bit(peripheral));
    } else {
        WriteController(handle, ResetSetRegister(g), Bit(peripheral));
        if (OnTegra()) WaitUs(handle, mode + 1);
        WriteController(handle, ResetClearRegister(g), Bit(peripheral));
    }
    return TRUE;
}

BOOL TegraClkDelayUs(TegraClkHandle* handle, DWORD microseconds) {
    if (!handle || !OnTegra()) return FALSE;
    // The extra microsecond covers a first tick that may come right after the start is read.
    WaitUs(handle, microseconds + 1);
    return TRUE;
}

// The caller provides room for three DWORDs.
BOOL TegraClkGetVersion(DWORD* record) {
    if (!record) return FALSE;
    record[0] = 2;
    record[1] = 6;
    record[2] = 0;
    return TRUE;
}
