// The Tegra clock-and-reset controller: groups of reset and clock-enable bits with their set and
// clear registers, clock-source registers, and PLLs that come up at the profile's rates.
#include <array>
#include <optional>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "sim/board.h"
#include "sim/tegra_car.h"

namespace sim {
namespace {

// Holds the clock and reset controller as a flat array of register words and works out every
// answer from those words when asked. PowerOn fills them from the configured rates. A write goes
// through SetClearAt, which turns a set or clear address into the state register behind it, and a
// reset bit that goes from 0 to 1 is passed to the listeners before WriteWord returns.
// PeripheralAnswers and PeripheralClockHz read the same words, so a register write shows in the
// next query with nothing to refresh.
constexpr std::uint32_t kCarBytes = 0x1000;

// One group of peripherals: its state registers and their set and clear registers.
struct CarGroup {
    std::uint32_t rstDevices;
    std::uint32_t clkOutEnb;
    std::uint32_t rstSet, rstClr;
    std::uint32_t clkSet, clkClr;
};
constexpr std::array<CarGroup, 5> kCarGroups{{
    {kCarRstDevicesL, kCarClkOutEnbL, kCarRstDevLSet, kCarRstDevLClr, kCarClkEnbLSet, kCarClkEnbLClr},
    {kCarRstDevicesH, kCarClkOutEnbH, kCarRstDevHSet, kCarRstDevHClr, kCarClkEnbHSet, kCarClkEnbHClr},
    {kCarRstDevicesU, kCarClkOutEnbU, kCarRstDevUSet, kCarRstDevUClr, kCarClkEnbUSet, kCarClkEnbUClr},
    {kCarRstDevicesV, kCarClkOutEnbV, kCarRstDevVSet, kCarRstDevVClr, kCarClkEnbVSet, kCarClkEnbVClr},
    {kCarRstDevicesW, kCarClkOutEnbW, kCarRstDevWSet, kCarRstDevWClr, kCarClkEnbWSet, kCarClkEnbWClr},
}};
// Groups V and W stand last in the table, so a smaller count is enough to drop them. Loops bounded
// by this count then treat the V and W offsets as plain words.
constexpr unsigned GroupsOf(TegraSoc soc) { return soc == TegraSoc::Tegra3 ? 5 : 3; }

// Peripherals that the module's boot leaves clocked and out of reset: the processor (0), the
// real-time clock (4), the timers (5) and the GPIO controller (8), all in group L.
constexpr std::uint32_t kBootClockedL = 1u << 0 | 1u << 4 | 1u << kCarPeripheralTimer | 1u << 8;

// OSC_FREQ codes by oscillator frequency.
struct OscillatorCode {
    std::uint32_t hz;
    std::uint32_t tegra2;        // 2-bit field; ~0u: not on Tegra 2
    std::uint32_t tegra3;        // 4-bit field
    std::uint32_t tegra3RefDiv;  // PLL_REF_DIV that brings the PLL reference to 12-19.2 MHz
};
constexpr std::array<OscillatorCode, 7> kOscillatorCodes{{
    {13000000, 0, 0, 0},
    {16800000, ~0u, 1, 0},
    {19200000, 1, 4, 0},
    {38400000, ~0u, 5, 1},
    {12000000, 2, 8, 0},
    {48000000, ~0u, 9, 2},
    {26000000, 3, 12, 0},
}};

const OscillatorCode& CodeOf(std::uint32_t hz) {
    for (const OscillatorCode& code : kOscillatorCodes) {
        if (code.hz == hz) return code;
    }
    return kOscillatorCodes[0];  // the profile reader admits only the frequencies above
}

// Needs bits below 32, since shifting 1u by 32 is undefined.
std::uint32_t Field(std::uint32_t value, unsigned shift, unsigned bits) {
    return (value >> shift) & ((1u << bits) - 1);
}

// PLLx_BASE for a rate: enabled, with the M, N and P nearest to it (the lowest M and P win ties).
std::uint32_t PllBaseFor(std::uint64_t referenceHz, std::uint64_t wantedHz) {
    // Stays 0 when no N fits, as for a wanted rate of 0; PllHz then reports 0 Hz, because M is 0.
    std::uint32_t best = 0;
    std::uint64_t bestError = ~std::uint64_t{0};
    for (std::uint32_t p = 0; p < 4; ++p) {
        for (std::uint32_t m = 1; m < (1u << kPllDivmBits); ++m) {
            // Adding half the reference rounds N to the nearest integer. For 216 MHz from 13 MHz,
            // M 1 and P 0 give 222.5 / 13 = 17 and so 221 MHz, while M 13 would give N 216 and the
            // exact rate.
            std::uint64_t n = (wantedHz * m * (1u << p) + referenceHz / 2) / referenceHz;
            if (n == 0 || n >= (1u << kPllDivnBits)) continue;
            // The shift binds loosest, so this divides by M first and then by 2^P. PllHz rounds in
            // the same order, and the error measured here is therefore that of the rate it will
            // report.
            const std::uint64_t rate = referenceHz * n / m >> p;
            const std::uint64_t error = rate > wantedHz ? rate - wantedHz : wantedHz - rate;
            // The strict comparison keeps the first of equal candidates, so N 18 with M 1 is not
            // replaced by N 36 with M 2.
            if (error < bestError) {
                bestError = error;
                best = kPllEnable | p << kPllDivpShift | static_cast<std::uint32_t>(n) << kPllDivnShift |
                    m << kPllDivmShift;
            }
        }
    }
    return best;
}

// One word for each aligned offset of the window, so a register with no behaviour of its own reads
// back what was written to it.
struct CarState {
    std::uint32_t words[kCarBytes / 4];
};

class TegraCarModel final : public TegraCar, public WordRegisterDevice {
public:
    TegraCarModel(const HardwareState& state, StateRef<CarState> ref, TegraClocksConfig clocks)
        : state_(state), ref_(ref), clocks_(clocks) {}

    TegraSoc soc() const override { return clocks_.soc; }

    void PowerOn() override {
        CarState& s = state_.At(ref_);
        s = CarState{};
        for (unsigned g = 0; g < GroupsOf(soc()); ++g) {
            // A reset bit of 1 holds the peripheral and an enable bit of 1 clocks it, so the two
            // words start as complements: each peripheral either answers or is both held and
            // unclocked.
            Word(s, kCarGroups[g].rstDevices) = g == 0 ? ~kBootClockedL : ~0u;
            Word(s, kCarGroups[g].clkOutEnb) = g == 0 ? kBootClockedL : 0;
        }
        const OscillatorCode& code = CodeOf(clocks_.oscillatorHz);
        Word(s, kCarOscCtrl) = soc() == TegraSoc::Tegra3
            ? code.tegra3 << kTegra3OscFreqShift | code.tegra3RefDiv << kTegra3PllRefDivShift
            : code.tegra2 << kTegra2OscFreqShift;
        // OSC_CTRL has to be written before this, since on Tegra 3 the reference is divided by the
        // field just stored there. With the word still 0, a 48 MHz oscillator would give a
        // reference of 48 MHz instead of 12 MHz.
        const std::uint64_t reference = PllReferenceHz(s);
        Word(s, kCarPllCBase) = PllBaseFor(reference, clocks_.pllCHz);
        Word(s, kCarPllMBase) = PllBaseFor(reference, clocks_.pllMHz);
        Word(s, kCarPllPBase) = PllBaseFor(reference, clocks_.pllPHz);
        Word(s, kCarPllABase) = PllBaseFor(reference, clocks_.pllAHz);
        Word(s, kCarPllDBase) = PllBaseFor(reference, clocks_.pllDHz);
    }

    // A peripheral number is 32 times its group plus its bit: 47 is bit 15 of group 1. Numbers
    // past the SoC's last group never answer.
    bool PeripheralAnswers(unsigned peripheral) const override {
        const unsigned g = peripheral / 32;
        if (g >= GroupsOf(soc())) return false;
        const CarState& s = state_.At(ref_);
        const std::uint32_t bit = 1u << (peripheral % 32);
        return (Word(s, kCarGroups[g].clkOutEnb) & bit) != 0 && (Word(s, kCarGroups[g].rstDevices) & bit) == 0;
    }

    std::uint64_t PeripheralClockHz(std::uint32_t sourceRegister, TegraDivider divider) const override {
        if (sourceRegister >= kCarBytes || sourceRegister % 4) return 0;
        const CarState& s = state_.At(ref_);
        const std::uint32_t value = Word(s, sourceRegister);
        // The position is the source code in the register: 0, 1 and 2 pick these PLLs, and any
        // higher code falls back to the oscillator.
        constexpr std::array<std::uint32_t, 3> kPlls{kCarPllPBase, kCarPllCBase, kCarPllMBase};
        const std::uint32_t source = value >> kClkSourceShift;
        const std::uint64_t sourceHz = source < kPlls.size() ? PllHz(s, kPlls[source]) : clocks_.oscillatorHz;
        // The field holds the divisor less one: 216 MHz with a field of 26 gives 216 / 27 = 8 MHz.
        if (divider == TegraDivider::Whole16) return sourceHz / (Field(value, 0, 16) + 1);
        // The 8-bit divider counts in halves, as 1 + field / 2. A field of 3 divides by 2.5, and
        // 216 MHz becomes 432 / 5 = 86.4 MHz.
        return sourceHz * 2 / (Field(value, 0, 8) + 2);
    }

    // Only the pointer is kept and there is no way to withdraw it, so the listener must live as
    // long as resets can be written. Registering twice means being called twice.
    void WatchReset(unsigned peripheral, TegraResetListener& listener) override {
        watchers_.push_back({peripheral, &listener});
    }

protected:
    std::uint32_t ReadWord(std::uint64_t offset) override {
        const auto [group, setOrClear] = SetClearAt(static_cast<std::uint32_t>(offset));
        if (group) return 0;  // the set and clear registers are write-only
        return Word(state_.At(ref_), static_cast<std::uint32_t>(offset));
    }

    void WriteWord(std::uint64_t offset, std::uint32_t value, std::uint32_t byteMask) override {
        CarState& s = state_.At(ref_);
        const auto register_ = static_cast<std::uint32_t>(offset);
        const auto [group, target] = SetClearAt(register_);
        const std::uint32_t changed = group ? target : register_;
        // Taken before the store so that the end of the method can tell newly asserted resets from
        // those already held.
        const std::uint32_t before = Word(s, changed);
        if (!group) {
            std::uint32_t& word = Word(s, register_);
            // Expects value to be 0 outside byteMask; stray bits there would be ORed into the
            // bytes the write does not cover.
            word = (word & ~byteMask) | value;
        } else {
            std::uint32_t& word = Word(s, target);
            const bool set = register_ == group->rstSet || register_ == group->clkSet;
            // Only the 1 bits act. Writing 0x1000 to a group's reset set register holds bit 12 and
            // leaves the other 31 peripherals as they were.
            word = set ? word | value : word & ~value;
        }
        // Runs after the store, so a listener that asks PeripheralAnswers already sees the reset.
        // Direct writes to a reset register count as well as set writes; releasing a reset, or
        // asserting one already held, notifies nobody.
        if (const std::optional<unsigned> g = ResetGroupOf(changed)) NotifyResets(*g, Word(s, changed) & ~before);
    }

private:
    struct ResetWatcher {
        unsigned peripheral;
        TegraResetListener* listener;
    };

    // The offset must lie inside the window; nothing is checked here.
    static std::uint32_t& Word(CarState& s, std::uint32_t offset) { return s.words[offset / 4]; }
    static std::uint32_t Word(const CarState& s, std::uint32_t offset) { return s.words[offset / 4]; }

    // The group whose RST_DEVICES register this is.
    std::optional<unsigned> ResetGroupOf(std::uint32_t offset) const {
        for (unsigned g = 0; g < GroupsOf(soc()); ++g) {
            if (kCarGroups[g].rstDevices == offset) return g;
        }
        return std::nullopt;
    }

    void NotifyResets(unsigned group, std::uint32_t asserted) {
        if (asserted == 0) return;
        // A listener must not call WatchReset from its callback, because growing the vector would
        // invalidate this loop.
        for (const ResetWatcher& watcher : watchers_) {
            if (watcher.peripheral / 32 == group && (asserted >> (watcher.peripheral % 32) & 1))
                watcher.listener->ResetAsserted();
        }
    }

    // The group whose set or clear register this is, and the state register it acts on.
    std::pair<const CarGroup*, std::uint32_t> SetClearAt(std::uint32_t offset) const {
        for (unsigned g = 0; g < GroupsOf(soc()); ++g) {
            const CarGroup& group = kCarGroups[g];
            if (offset == group.rstSet || offset == group.rstClr) return {&group, group.rstDevices};
            if (offset == group.clkSet || offset == group.clkClr) return {&group, group.clkOutEnb};
        }
        // Offset 0 is a valid register too, so callers must test the group pointer before they use
        // the second value.
        return {nullptr, 0};
    }

    std::uint64_t PllReferenceHz(const CarState& s) const {
        if (soc() == TegraSoc::Tegra2) return clocks_.oscillatorHz;
        // The field is a power of two: 38.4 MHz with 1 gives 19.2 MHz. It is read from the
        // register each time, so rewriting OSC_CTRL moves every PLL rate.
        return clocks_.oscillatorHz >> Field(Word(s, kCarOscCtrl), kTegra3PllRefDivShift, 2);
    }

    std::uint64_t PllHz(const CarState& s, std::uint32_t baseRegister) const {
        const std::uint32_t base = Word(s, baseRegister);
        // Bypass is tested before enable, so a bypassed PLL passes the reference on even while
        // disabled.
        if (base & kPllBypass) return PllReferenceHz(s);
        const std::uint32_t m = Field(base, kPllDivmShift, kPllDivmBits);
        if (!(base & kPllEnable) || m == 0) return 0;
        // With a 12 MHz reference, N 432, M 12 and P 1 this is 432 MHz halved, 216 MHz.
        return PllReferenceHz(s) * Field(base, kPllDivnShift, kPllDivnBits) / m >>
            Field(base, kPllDivpShift, kPllDivpBits);
    }

    const HardwareState& state_;
    StateRef<CarState> ref_;
    TegraClocksConfig clocks_;
    // Kept outside the hardware state, so registrations survive PowerOn.
    std::vector<ResetWatcher> watchers_;
};

void InstallTegraCar(BoardAssembly& assembly) {
    const auto& clocks = assembly.profile().tegraClocks;
    // Without clocks in the profile there is no controller, and the I2C installer, which looks it
    // up by name, then adds none of its own.
    if (!clocks) return;
    auto car = std::make_unique<TegraCarModel>(assembly.state(),
                                               assembly.Reserve<CarState>("Tegra clock and reset controller"), *clocks);
    // Attached before Add takes the pointer away; the object itself does not move, so the
    // reference stays good.
    assembly.Attach("clock and reset controller", kTegraCarBase, kCarBytes, *car);
    assembly.Add(kTegraCarComponent, std::move(car));
}

}  // namespace

SIM_COMPONENT_INSTALLER(kInstallOrderClocks, InstallTegraCar);

}  // namespace sim
