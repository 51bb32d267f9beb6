// The Tegra clock tables: one row per peripheral (by clock-enable bit) and the clock sources.
#pragma once

#include <array>
#include <cstdint>

namespace tegra_clock {

// Constant data, built at compile time, that leads from a peripheral's clock-enable bit to its
// clock settings. The bit number picks a row of kPeriphTable, which gives the source register, the
// place of the source field and the divider format. The field's value then picks an entry of the
// row's sources, and that entry is an index into a source table, where the rate is. Tegra 2 and
// Tegra 3 share the peripheral rows but have source tables of their own. kPllBaseRegister uses the
// same source numbers, so the order of the sources must agree across these tables.
inline constexpr std::uint8_t kNoRegister = 255;
inline constexpr std::uint8_t kNoSource = 255;
inline constexpr std::int8_t kNone = -1;
// Value 99 divides by 1 + 99 / 2 = 50.5, and 255, the largest, by 128.5.
inline constexpr std::int8_t kDivider8 = 8;    // bits 0-7 in half steps: divisor 1 + value / 2
// Value 99 divides by 100 here, not by 50.5, so a default divider means nothing without its
// format.
inline constexpr std::int8_t kDivider16 = 16;  // bits 0-15: divisor value + 1

struct PeriphRow {
    std::uint8_t sourceRegisterIndex;  // the clock-source register is at 4 x index
    std::int8_t defaultSource;         // source field value, or kNone
    // Shift 30 leaves two bits of a 32-bit register, so field values end at 3; shift 28 has room
    // for value 4.
    std::uint8_t fieldShift;           // of the 3-bit source field
    std::int8_t dividerFormat;         // kDivider8, kDivider16 or kNone
    std::uint8_t defaultDivider;
    std::uint8_t sources[5];  // source table index per field value 0-4, or kNoSource
};
// The members are one byte wide each, so there is no padding and the byte positions given at
// kPeriphTable hold.
static_assert(sizeof(PeriphRow) == 10);

inline constexpr unsigned kPeripherals = 128;

namespace detail {
struct Described {
    unsigned peripheral;
    PeriphRow row;
};
// The index must stay below 255, which stands for no register; the highest offset listed here,
// 0x3CC, gives 243.
constexpr std::uint8_t Index(unsigned offset) { return static_cast<std::uint8_t>(offset / 4); }
// A row from its clock-source register's byte offset in the controller.
constexpr PeriphRow Row(unsigned offset, std::int8_t source, std::uint8_t shift, std::int8_t divider,
                        std::uint8_t defaultDivider, std::array<std::uint8_t, 5> sources) {
    return {Index(offset), source,         shift,
            divider,       defaultDivider, {sources[0], sources[1], sources[2], sources[3], sources[4]}};
}
constexpr std::uint8_t X = kNoSource;
constexpr std::array<std::uint8_t, 5> kPllPCMOsc{0, 1, 2, 3, X};
constexpr std::array<std::uint8_t, 5> kAudioFirst{4, X, 0, 3, X};
// The position is the field value and the entry the source index: default 2 in the rows with this
// list means source 0.
constexpr std::array<std::uint8_t, 5> kMemoryFirst{2, 1, 0, 4, X};
// Field value 2 selects no source, and value 4 selects source 5, so this list needs a shift that
// leaves three bits.
constexpr std::array<std::uint8_t, 5> kWith32k{0, 1, X, 3, 5};
constexpr std::array<std::uint8_t, 5> kWithPllD{0, 6, 1, 3, X};

// Peripheral 17 on Tegra 2, traced: field value 0 is source 0 at 216 MHz, and divider 7 divides by
// 4.5, which gives 48 MHz. The array size must equal the number of rows, as a spare element would
// be all zeros and so describe peripheral 0.
constexpr std::array<Described, 46> kDescribedRows{{
    {6, Row(0x178, 3, 30, kNone, 0, kPllPCMOsc)},         {7, Row(0x17C, 3, 30, kNone, 0, kPllPCMOsc)},
    {9, Row(0x154, 3, 30, kDivider8, 99, kPllPCMOsc)},    {10, Row(0x108, 3, 30, kDivider8, 99, kAudioFirst)},
    {11, Row(0x100, 3, 30, kDivider8, 99, kAudioFirst)},  {12, Row(0x124, 3, 30, kDivider16, 15, kPllPCMOsc)},
    {13, Row(0x160, 3, 30, kDivider8, 99, kPllPCMOsc)},   {14, Row(0x150, 3, 30, kDivider8, 99, kPllPCMOsc)},
    {15, Row(0x164, 3, 30, kDivider8, 99, kPllPCMOsc)},   {16, Row(0x12C, 3, 30, kDivider8, 99, kPllPCMOsc)},
    {17, Row(0x110, 0, 28, kDivider8, 7, kWith32k)},      {18, Row(0x104, 3, 30, kDivider8, 99, kAudioFirst)},
    {19, Row(0x16C, 2, 30, kDivider8, 99, kMemoryFirst)}, {20, Row(0x148, 2, 30, kDivider8, 99, kMemoryFirst)},
    {21, Row(0x15C, 2, 30, kDivider8, 99, kMemoryFirst)}, {24, Row(0x158, 2, 30, kDivider8, 99, kMemoryFirst)},
    {25, Row(0x144, 3, 30, kDivider8, 99, kPllPCMOsc)},   {26, Row(0x13C, kNone, 30, kNone, 0, kWithPllD)},
    {27, Row(0x138, kNone, 30, kNone, 0, kWithPllD)},     {28, Row(0x180, 2, 30, kDivider8, 99, kMemoryFirst)},
    {41, Row(0x134, 0, 30, kDivider8, 255, kPllPCMOsc)},  {42, Row(0x1D0, 3, 30, kDivider8, 5, kPllPCMOsc)},
    {43, Row(0x114, 0, 30, kDivider8, 255, kPllPCMOsc)},  {44, Row(0x118, 0, 30, kDivider8, 255, kPllPCMOsc)},
    {45, Row(0x120, 3, 30, kDivider8, 99, kPllPCMOsc)},   {46, Row(0x11C, 0, 30, kDivider8, 255, kPllPCMOsc)},
    {47, Row(0x128, 3, 30, kDivider16, 99, kPllPCMOsc)},  {49, Row(0x140, 3, 30, kDivider8, 99, kPllPCMOsc)},
    {50, Row(0x174, 3, 30, kDivider8, 99, kPllPCMOsc)},   {51, Row(0x18C, 3, 30, kDivider8, 99, kPllPCMOsc)},
    {53, Row(0x194, 3, 30, kDivider8, 99, kPllPCMOsc)},   {54, Row(0x198, 3, 30, kDivider16, 15, kPllPCMOsc)},
    {55, Row(0x1A0, 3, 30, kNone, 0, kPllPCMOsc)},        {57, Row(0x19C, 3, 30, kDivider8, 99, kPllPCMOsc)},
    {60, Row(0x170, 2, 30, kDivider8, 99, kMemoryFirst)}, {61, Row(0x1C8, 3, 30, kDivider8, 99, kPllPCMOsc)},
    {65, Row(0x1C0, 3, 30, kNone, 0, kPllPCMOsc)},        {66, Row(0x1C4, 3, 30, kNone, 0, kPllPCMOsc)},
    {67, Row(0x1B8, 3, 30, kDivider16, 15, kPllPCMOsc)},  {68, Row(0x1B4, 0, 30, kDivider8, 255, kPllPCMOsc)},
    {69, Row(0x1BC, 3, 30, kDivider8, 99, kPllPCMOsc)},   {71, Row(0x1CC, 3, 30, kDivider8, 99, kPllPCMOsc)},
    {73, Row(0x1D4, 3, 30, kDivider8, 99, kPllPCMOsc)},   {103, Row(0x3C4, 3, 30, kDivider16, 15, kPllPCMOsc)},
    {104, Row(0x3C8, 0, 30, kDivider8, 255, kPllPCMOsc)}, {105, Row(0x3CC, 0, 30, kDivider8, 255, kPllPCMOsc)},
}};
}  // namespace detail

// Peripherals without a row hold 255 in byte 0, -1 in bytes 1-3, 0 in byte 4, 255 in bytes 5-9.
inline constexpr std::array<PeriphRow, kPeripherals> kPeriphTable = [] {
    std::array<PeriphRow, kPeripherals> table{};
    for (PeriphRow& row : table) {
        // The zeros of table{} would read as register 0 with source 0, so the rows are marked
        // empty before the described ones go in.
        row = PeriphRow{kNoRegister, kNone, static_cast<std::uint8_t>(kNone),
                        kNone,       0,     {kNoSource, kNoSource, kNoSource, kNoSource, kNoSource}};
    }
    // In a constant expression an index of 128 or more fails the build. A peripheral listed twice
    // does not: the later row wins.
    for (const detail::Described& described : detail::kDescribedRows) table[described.peripheral] = described.row;
    return table;
}();
static_assert(kPeriphTable[12].sourceRegisterIndex * 4 == 0x124);
static_assert(kPeriphTable[103].sourceRegisterIndex * 4 == 0x3C4);
static_assert(kPeriphTable[17].fieldShift == 28 && kPeriphTable[17].sources[4] == 5);
// Neither peripheral has a described row, so both must still be empty; a zeroed spare element in
// kDescribedRows would break the first half.
static_assert(kPeriphTable[0].sourceRegisterIndex == kNoRegister && kPeriphTable[127].fieldShift == 0xFF);

struct Source {
    std::uint32_t rateHz;      // nominal
    // 128.5 and 65536 are the largest divisors of the two formats. For 216 MHz the quotients are
    // 1680933.9 and 3295.9, held as 1680934 and 3296.
    std::uint32_t lowest8Hz;   // rate / 128.5, rounded up
    std::uint32_t lowest16Hz;  // rate / 65536, rounded up
    // The values differ within each table, so two sources never tie.
    std::uint32_t preference;  // lower is preferred
};
inline constexpr unsigned kSources = 7;
using SourceTable = std::array<Source, kSources>;

inline constexpr SourceTable kTegra2Sources{{
    {216000000, 1680934, 3296, 3},
    {600000000, 4669261, 9156, 4},
    {800000000, 6225681, 12208, 5},
    {13000000, 101168, 199, 2},
    {11289600, 87857, 173, 1},
    {32768, 255, 0, 0},
    {500000000, 3891050, 7630, 6},
}};
inline constexpr SourceTable kTegra3Sources{{
    {408000000, 3175097, 6257, 3},
    {600000000, 4669261, 9156, 4},
    {800000000, 6225681, 12208, 5},
    {12000000, 93385, 184, 2},
    {11289600, 87857, 173, 1},
    {32768, 255, 0, 0},
    {500000000, 3891050, 7630, 6},
}};

// PLL base register of each source (0: a fixed source), and the sources a rate choice skips.
inline constexpr std::array<std::uint32_t, kSources> kPllBaseRegister{0xA0, 0x80, 0x90, 0, 0xB0, 0, 0xD0};
inline constexpr unsigned kHalvedSource = 6;
// These sources still need their entries in the source tables, since field values 1 and 2 of
// kPllPCMOsc lead to them.
inline constexpr unsigned kNeverChosen[] = {1, 2};

}  // namespace tegra_clock
