// The keyword tables of the four families and their value filters. Each back-end binds its
// family's rows to its handlers with BindPinKeywords.
#pragma once

#include <array>
#include <string_view>

#include "pin_keyword.h"

namespace pin_values {
using namespace std::string_view_literals;

// A name's position is its value, so the order is part of the contract with the handlers: "out" is
// index 1, which TegraSetDir writes as the output-enable bit.
inline constexpr std::array InOut{u"in"sv, u"out"sv};
// "out" is 2 here, not 1 as in InOut, so a dir value means nothing without its family's table.
inline constexpr std::array InOutonlyOut{u"in"sv, u"outonly"sv, u"out"sv};
// The first entry takes index 0, which makes "in" 1, "outonly" 2 and "out" 3, each one higher than
// in InOutonlyOut.
inline constexpr std::array VybridDir{u""sv, u"in"sv, u"outonly"sv, u"out"sv};
// The 100 kOhm pulls are indexes 3 (up) and 0 (down), and the plain "up" and "down" are 6 and 7.
// The i.MX7 value filters work on these numbers, so reordering the names means changing the
// filters too.
inline constexpr std::array Imx7Pull{u"down100k"sv, u"up5k"sv, u"up47k"sv, u"up100k"sv,
                                     u"buskeep"sv,  u"none"sv, u"up"sv,    u"down"sv};
// "up100k" is index 2 here but 3 in Imx7Pull, so the two families cannot share value filters.
inline constexpr std::array Imx6Pull{u"down100k"sv, u"up47k"sv, u"up100k"sv, u"up22k"sv,
                                     u"buskeep"sv,  u"none"sv,  u"up"sv,     u"down"sv};
// SetPullKeyword writes the index unchanged into the two-bit pull field, so this order is the
// register encoding: "up" stores 2.
inline constexpr std::array TegraPull{u"none"sv, u"down"sv, u"up"sv};
// The i.MX7 order; SlowFast is the reverse, so "fast" is 0 here and 1 there. Swapping the two
// lists would silently invert the slew rate.
inline constexpr std::array FastSlow{u"fast"sv, u"slow"sv};
inline constexpr std::array SlowFast{u"slow"sv, u"fast"sv};
inline constexpr std::array StdOd{u"std"sv, u"od"sv};
// The index goes straight into the Tegra tristate field. TegraSetAltFn clears that field, so an
// altfn set after "tristate" puts the pin back to "std".
inline constexpr std::array StdTristate{u"std"sv, u"tristate"sv};
inline constexpr std::array StdSchmitt{u"std"sv, u"schmitt"sv};
// "rsvd" holds index 2 so that "high" stays at 3.
inline constexpr std::array Imx6Speed{u"low"sv, u"medium"sv, u"rsvd"sv, u"high"sv};
// The entry at index 2 is a placeholder that keeps "high" at 3, as in Imx6Speed.
inline constexpr std::array VybridSpeed{u"low"sv, u"medium"sv, u""sv, u"high"sv};
// IrqTrigUnknown repeats these five in the same order. The Tegra back-end's TriggerCodes is
// indexed by that order, e.g. "low" is 3 and selects code 6.
inline constexpr std::array IrqTrig{u"rising"sv, u"falling"sv, u"anyedge"sv, u"low"sv, u"high"sv};
// "Unknown" keeps its capital: a lower-cased token never matches it, so it can be read but not set.
inline constexpr std::array IrqTrigUnknown{u"rising"sv, u"falling"sv, u"anyedge"sv, u"low"sv, u"high"sv, u"Unknown"sv};
inline constexpr std::array Sion{u"normal"sv, u"force"sv};
// Tegra 2 pin groups by index; the group table has 116 groups, the last without a name.
inline constexpr std::array TegraGroupNames{
    u"--"sv,    u"RM"sv,    u"ATA"sv,   u"ATC"sv,   u"ATD"sv,   u"ATB"sv,   u"ATE"sv,   u"UDA"sv,  u"UAD"sv,
    u"UAC"sv,   u"UAB"sv,   u"UAA"sv,   u"DTE"sv,   u"DTD"sv,   u"DTC"sv,   u"DTB"sv,   u"DTA"sv,  u"UCB"sv,
    u"UCA"sv,   u"OWC"sv,   u"GMC"sv,   u"GMA"sv,   u"GMD"sv,   u"GMB"sv,   u"DDC"sv,   u"SDD"sv,  u"SDC"sv,
    u"SDB"sv,   u"GPU"sv,   u"GPV"sv,   u"GME"sv,   u"LM1"sv,   u"LM0"sv,   u"LVS"sv,   u"LHS"sv,  u"LDC"sv,
    u"LD9"sv,   u"LD8"sv,   u"LD7"sv,   u"LD6"sv,   u"LD5"sv,   u"LD4"sv,   u"LD3"sv,   u"LD2"sv,  u"LD1"sv,
    u"LD0"sv,   u"DTF"sv,   u"PTA"sv,   u"PMC"sv,   u"LDI"sv,   u"LPP"sv,   u"KBCE"sv,  u"KBCF"sv, u"SLXK"sv,
    u"SLXD"sv,  u"SLXC"sv,  u"SLXA"sv,  u"DAP4"sv,  u"DAP3"sv,  u"DAP2"sv,  u"DAP1"sv,  u"IRRX"sv, u"IRTX"sv,
    u"KBCC"sv,  u"KBCB"sv,  u"KBCA"sv,  u"I2CP"sv,  u"CSUS"sv,  u"SPIA"sv,  u"SPIB"sv,  u"SPIC"sv, u"SPID"sv,
    u"SPIE"sv,  u"SPIF"sv,  u"SPIG"sv,  u"SPIH"sv,  u"SPDI"sv,  u"SPDO"sv,  u"LVP0"sv,  u"LSC1"sv, u"LSC0"sv,
    u"LSCK"sv,  u"LCSN"sv,  u"LSPI"sv,  u"LSDA"sv,  u"LSDI"sv,  u"LPW2"sv,  u"LPW1"sv,  u"LPW0"sv, u"LD15"sv,
    u"LD14"sv,  u"LD13"sv,  u"LD12"sv,  u"LD11"sv,  u"LD10"sv,  u"GPU7"sv,  u"KBCD"sv,  u"CRTP"sv, u"LHP0"sv,
    u"LVP1"sv,  u"LHP2"sv,  u"LHP1"sv,  u"LD17"sv,  u"LD16"sv,  u"DAC3"sv,  u"DAC2"sv,  u"DAC1"sv, u"SDIO1"sv,
    u"HDINT"sv, u"CDEV2"sv, u"CDEV1"sv, u"DAP4M"sv, u"DAP3M"sv, u"DAP2M"sv, u"DAP1M"sv, u""sv,
};
}  // namespace pin_values

// Row of the "pull" keyword in every family's table; the value filters act on it alone.
inline constexpr DWORD PinPullRow = 3;

// Rows are found by position, handlers by id: "sion" is row 7 but has id 11, and BindPinKeywords
// uses the id. "pull" must stay at row 3 to match PinPullRow. "inmode" has an id of its own here
// and is left out of full listings.
inline constexpr std::array<PinKeywordRow, 10> Imx7KeywordRows{{
    {PinKeywordDir, u"dir", pin_values::InOut, 0, 1, true, false},
    {PinKeywordLvl, u"lvl", {}, 0, 1, true, false},
    {PinKeywordAltFn, u"altfn", {}, -1, 9, true, false},
    {PinKeywordPull, u"pull", pin_values::Imx7Pull, 0, 7, true, false},
    {PinKeywordStrength, u"strength", {}, 0, 7, true, false},
    {PinKeywordSlew, u"slew", pin_values::FastSlow, 0, 1, true, false},
    {PinKeywordIrqTrig, u"irqtrig", pin_values::IrqTrig, 0, 4, true, false},
    {PinKeywordSion, u"sion", pin_values::Sion, 0, 1, true, false},
    {PinKeywordIrq, u"irq", {}, 0, 256, false, true},
    {PinKeywordImx7InMode, u"inmode", pin_values::StdSchmitt, 0, 1, false, false},
}};

// For a named row, max is the index of the last name, so "dir" ends at 2 for "out". New rows
// belong after "pull", since an insertion before it would shift it away from PinPullRow.
inline constexpr std::array<PinKeywordRow, 12> Imx6KeywordRows{{
    {PinKeywordDir, u"dir", pin_values::InOutonlyOut, 0, 2, true, false},
    {PinKeywordLvl, u"lvl", {}, 0, 1, true, false},
    {PinKeywordAltFn, u"altfn", {}, -1, 9, true, false},
    {PinKeywordPull, u"pull", pin_values::Imx6Pull, 0, 7, true, false},
    {PinKeywordStrength, u"strength", {}, 0, 7, true, false},
    {PinKeywordOutMode, u"outmode", pin_values::StdOd, 0, 1, true, false},
    {PinKeywordInMode, u"inmode", pin_values::StdSchmitt, 0, 1, true, false},
    {PinKeywordSlew, u"slew", pin_values::SlowFast, 0, 1, true, false},
    {PinKeywordSpeed, u"speed", pin_values::Imx6Speed, 0, 3, true, false},
    {PinKeywordIrqTrig, u"irqtrig", pin_values::IrqTrig, 0, 4, true, false},
    {PinKeywordSion, u"sion", pin_values::Sion, 0, 1, true, false},
    {PinKeywordIrq, u"irq", {}, 0, 256, false, true},
}};

// "pull" uses the i.MX6 names at the same row, which is what allows the i.MX6 filters to serve
// this family. "irqtrig" runs to 5 to cover the extra "Unknown".
inline constexpr std::array<PinKeywordRow, 11> VybridKeywordRows{{
    {PinKeywordDir, u"dir", pin_values::VybridDir, 0, 3, true, false},
    {PinKeywordLvl, u"lvl", {}, 0, 1, true, false},
    {PinKeywordAltFn, u"altfn", {}, -1, 7, true, false},
    {PinKeywordPull, u"pull", pin_values::Imx6Pull, 0, 7, true, false},
    {PinKeywordStrength, u"strength", {}, 0, 7, true, false},
    {PinKeywordOutMode, u"outmode", pin_values::StdOd, 0, 1, true, false},
    {PinKeywordInMode, u"inmode", pin_values::StdSchmitt, 0, 1, true, false},
    {PinKeywordSlew, u"slew", pin_values::SlowFast, 0, 1, true, false},
    {PinKeywordSpeed, u"speed", pin_values::VybridSpeed, 0, 3, true, false},
    {PinKeywordIrqTrig, u"irqtrig", pin_values::IrqTrigUnknown, 0, 5, true, false},
    {PinKeywordIrq, u"irq", {}, 0, 256, false, true},
}};

// "altfn" accepts up to 9, but TegraSetAltFn writes only functions 0 to 3; with 4 to 9 the pin
// leaves GPIO mode and keeps its old function. The value -1 selects GPIO mode.
inline constexpr std::array<PinKeywordRow, 8> TegraKeywordRows{{
    {PinKeywordDir, u"dir", pin_values::InOut, 0, 1, true, false},
    {PinKeywordLvl, u"lvl", {}, 0, 1, true, false},
    {PinKeywordAltFn, u"altfn", {}, -1, 9, true, false},
    {PinKeywordPull, u"pull", pin_values::TegraPull, 0, 2, true, false},
    {PinKeywordOutMode, u"outmode", pin_values::StdTristate, 0, 1, true, false},
    {PinKeywordGroupName, u"groupname", pin_values::TegraGroupNames, 0, 200, true, true},
    {PinKeywordIrqTrig, u"irqtrig", pin_values::IrqTrigUnknown, 0, 5, true, false},
    {PinKeywordIrq, u"irq", {}, 0, 256, false, true},
}};

// Stops the build on an id out of range, min above max, or a named row whose max misses a name:
// "pull" has 8 names, so a max of 6 would fail. Row order is not checked, so the place of "pull"
// must be kept by hand.
static_assert(PinKeywordRowsConsistent(Imx7KeywordRows));
static_assert(PinKeywordRowsConsistent(Imx6KeywordRows));
static_assert(PinKeywordRowsConsistent(VybridKeywordRows));
// TegraGetAltFn's -1 for GPIO mode fits because "altfn" has no names; a named row with a negative
// min is rejected.
static_assert(PinKeywordRowsConsistent(TegraKeywordRows));

// Value filters ("pull" only): "up" and "down" are set as the family's 100 kOhm pulls, and
// those pulls read back as "up" and "down". Tegra has none (null filters).
BOOL Imx7SetFilter(DWORD row, INT* value);
// Reverse of the set filter, so that a pull set as "up" also reads back as "up" rather than
// "up100k".
BOOL Imx7ReadFilter(DWORD row, INT* value);
// By the rule above, "up" (6) becomes "up100k" (2) and "down" (7) becomes "down100k" (0) in the
// Imx6Pull numbering.
BOOL Imx6SetFilter(DWORD row, INT* value);
BOOL Imx6ReadFilter(DWORD row, INT* value);
// Sharing holds only while both families use Imx6Pull; a Vybrid pull list of its own would need
// its own filters.
inline constexpr PinValueFilter VybridSetFilter = Imx6SetFilter;
inline constexpr PinValueFilter VybridReadFilter = Imx6ReadFilter;
