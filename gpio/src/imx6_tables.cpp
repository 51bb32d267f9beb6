// The i.MX6 modules' tables: the Zentaro SODIMM and extension connectors, the Ombrel MXM
// connector in its two variants, and the pad tables of the two i.MX6 layouts.
#include "imx6_tables.h"

#include <utility>

namespace {

// A row gives a connector pin, the GPIO it leads to and, for two pins, the GPIO of a second pad on
// the same contact. Pin 59 leads to GPIO 41, whose ZentaroPads row holds 0x344 and 0x72C, with
// GPIO 48 as its second pad; pin 67 leads to GPIO 1 with 49. ZentaroSharedPins names those same
// second GPIOs, 48 and 49, so a change here must be made there too. The 201 slots take pin numbers
// up to 200; the highest pin listed is 196, and numbers left out, such as 20 or 26, stay
// unpopulated.
constexpr auto SodimmTable = ConnectorTableOf<201>({
    {19, 201},  {21, 202},  {22, 23},   {23, 88},   {24, 116},  {25, 83},   {27, 84},    {28, 9},      {29, 89},
    {30, 42},   {31, 87},   {32, 46},   {33, 156},  {34, 45},   {35, 157},  {36, 47},    {37, 39},     {38, 44},
    {43, 37},   {44, 113},  {45, 54},   {46, 124},  {47, 20},   {48, 126},  {49, 17},    {50, 133},    {51, 19},
    {52, 134},  {53, 21},   {54, 135},  {55, 7},    {56, 112},  {57, 138},  {58, 120},   {59, 41, 48}, {60, 119},
    {61, 139},  {62, 125},  {63, 8},    {64, 137},  {65, 132},  {66, 136},  {67, 1, 49}, {68, 114},    {69, 11},
    {70, 118},  {71, 90},   {72, 122},  {73, 91},   {74, 127},  {75, 175},  {76, 117},   {77, 82},     {78, 121},
    {79, 51},   {80, 123},  {81, 93},   {82, 115},  {85, 166},  {86, 130},  {88, 85},    {89, 58},     {90, 86},
    {91, 57},   {92, 92},   {93, 10},   {94, 63},   {95, 128},  {96, 81},   {97, 50},    {98, 15},     {99, 12},
    {100, 43},  {101, 53},  {102, 36},  {103, 52},  {104, 40},  {105, 55},  {106, 14},   {107, 56},    {110, 72},
    {111, 64},  {112, 73},  {113, 65},  {114, 74},  {115, 66},  {116, 75},  {117, 67},   {118, 76},    {119, 68},
    {120, 77},  {121, 69},  {122, 78},  {123, 70},  {124, 79},  {125, 71},  {126, 60},   {127, 38},    {128, 61},
    {129, 95},  {130, 13},  {131, 94},  {132, 32},  {133, 35},  {134, 33},  {135, 34},   {136, 140},   {137, 204},
    {138, 141}, {140, 142}, {142, 143}, {144, 144}, {146, 145}, {149, 148}, {150, 59},   {151, 149},   {152, 191},
    {153, 150}, {154, 176}, {155, 151}, {156, 174}, {157, 152}, {158, 170}, {159, 153},  {160, 168},   {161, 154},
    {162, 169}, {163, 155}, {164, 171}, {165, 158}, {166, 167}, {167, 159}, {168, 101},  {169, 160},   {170, 147},
    {171, 161}, {172, 146}, {173, 162}, {174, 4},   {175, 163}, {176, 5},   {177, 164},  {178, 110},   {179, 165},
    {180, 2},   {184, 106}, {186, 107}, {188, 111}, {190, 18},  {192, 16},  {194, 6},    {196, 3},
});
// The list holds sixteen lines of nine pins and a last line of eight: 16 * 9 + 8 = 152. The count
// guards the pin column: a row dropped by mistake, or a pin number mistyped into one that is
// already listed, leaves fewer slots populated and stops the build. It doesn't look at which GPIO
// a pin leads to; for that the GPIO numbers are held against the pad map further down. Whoever
// adds or removes a pin has to change this number in the same edit.
static_assert(PopulatedRows(SodimmTable) == 152);

// The extension connector brings out two GPIOs that the SODIMM table doesn't list, 108 and 109.
// Through ZentaroGpioToRow they lead to rows 103 and 104 of ZentaroPads, so pin 15 is set up at
// offsets 0x250 and 0x638 and pin 16 at 0x264 and 0x64C. Both lie in the fourth bank of 32 GPIOs:
// 108 = 3 * 32 + 12, which puts the bank's registers at 3 * 0x4000 = 0xC000 in the GPIO window,
// with bit 12 for pin 15 and bit 13 for pin 16.
constexpr auto ExtTable = ConnectorTableOf<25>({{15, 108}, {16, 109}});

// Variant A of the Ombrel connector, and also the source of variant B, which is computed from it:
// an edit here reaches both variants, and an edit to one of the eight swapped pins shows up in B
// under the partner's number. As an example of a full path, pin 239 leads to GPIO 78, row 78 of
// OmbrelPads, with the multiplexer register at 0x14C and the pad register at 0x460; 78 = 2 * 32 +
// 14 makes it bit 14 of the third bank. The highest pin listed is 301, within the 321 slots.
constexpr auto MxmTableA = ConnectorTableOf<321>({
    {1, 36},    {2, 9},     {3, 37},    {4, 1},     {5, 38},    {6, 41},    {7, 39},    {8, 42},    {11, 170},
    {12, 8},    {13, 169},  {14, 7},    {15, 2},    {16, 111},  {17, 6},    {18, 110},  {35, 79},   {37, 4},
    {72, 24},   {77, 148},  {79, 171},  {83, 167},  {84, 0},    {85, 202},  {89, 176},  {91, 168},  {95, 40},
    {96, 3},    {99, 201},  {110, 88},  {112, 156}, {114, 84},  {116, 83},  {118, 157}, {120, 89},  {122, 63},
    {123, 43},  {124, 87},  {126, 47},  {128, 45},  {130, 46},  {132, 44},  {134, 102}, {135, 93},  {136, 103},
    {138, 104}, {140, 105}, {144, 19},  {146, 21},  {148, 32},  {150, 18},  {152, 33},  {154, 20},  {156, 34},
    {158, 35},  {159, 128}, {160, 16},  {162, 17},  {164, 116}, {173, 165}, {175, 164}, {176, 13},  {177, 163},
    {178, 12},  {179, 162}, {180, 11},  {181, 161}, {183, 160}, {184, 10},  {185, 159}, {186, 15},  {187, 158},
    {188, 14},  {190, 174}, {191, 146}, {193, 175}, {194, 101}, {195, 149}, {196, 139}, {197, 147}, {198, 59},
    {200, 138}, {201, 82},  {202, 141}, {203, 81},  {204, 140}, {205, 80},  {207, 62},  {209, 154}, {211, 155},
    {214, 114}, {215, 204}, {216, 115}, {217, 203}, {220, 107}, {221, 150}, {223, 152}, {225, 151}, {227, 153},
    {229, 57},  {231, 56},  {233, 58},  {235, 55},  {239, 78},  {243, 54},  {245, 76},  {247, 75},  {249, 74},
    {251, 49},  {253, 48},  {255, 166}, {257, 132}, {259, 95},  {261, 94},  {262, 85},  {263, 90},  {265, 91},
    {269, 65},  {271, 64},  {273, 61},  {274, 86},  {275, 60},  {277, 53},  {279, 52},  {281, 51},  {283, 50},
    {286, 77},  {287, 73},  {289, 72},  {291, 71},  {293, 70},  {295, 69},  {297, 68},  {299, 67},  {301, 66},
});
// Fifteen lines of nine pins give 135. Pin 84 leads to GPIO 0 and is part of that count, so a
// populated row can't be recognised by a GPIO number other than zero: 0 is a real GPIO here, and
// code that reads the table must not take it for an empty slot. The count holds for variant B as
// well, because swapping rows moves them between slots without adding or emptying one. Adding a
// pin to the list above means raising this number too.
static_assert(PopulatedRows(MxmTableA) == 135);

// Variant B: four pairs of rows swapped.
constexpr std::array<ConnectorRow, 321> SwappedRows(std::array<ConnectorRow, 321> table) {
    // The numbers are slots of the table, which are the MXM pin numbers. The eight of them are
    // distinct, so the order of the four swaps doesn't matter; a pin named in two pairs would make
    // the result depend on it. The eight pins are populated in variant A, and naming an
    // unpopulated one would move a GPIO to a contact that has none there. The function is
    // evaluated at compile time for MxmTableB, so an index of 321 or more would be rejected by the
    // compiler instead of reading past the array.
    constexpr std::array<std::pair<DWORD, DWORD>, 4> swaps{{{112, 118}, {126, 132}, {134, 136}, {138, 140}}};
    for (const auto& [first, second] : swaps) std::swap(table[first], table[second]);
    return table;
}
// The function takes its table by value, so MxmTableA keeps its own wiring. Traced through the
// four swaps, pin 112 goes from GPIO 156 to 157 and pin 118 from 157 to 156; pin 126 goes from 47
// to 44 and pin 132 from 44 to 47; pins 134 and 136 exchange 102 and 103; pins 138 and 140
// exchange 104 and 105. The other pins lead to the same GPIO in both variants. Using the wrong
// variant therefore still finds valid pads, but operates a neighbouring signal on these eight
// pins.
constexpr auto MxmTableB = SwappedRows(MxmTableA);

// The pad tables are the SoCs' multiplexing data: the Zentaro module carries an i.MX6
// DualLite/Solo, the Ombrel module an i.MX6 Quad/Dual, whose multiplexers differ throughout.
// One row per pad, in GPIO order; GPIOs that no pad carries map to -1.

// Zentaro (i.MX6 DualLite/Solo).
constexpr std::array<ImxPadRow, 197> ZentaroPads{
    PadRow(0x20C, 0x5DC, {{2, 0x8C0, 1}, {3, 0x794, 0}}),                                // GPIO 0
    PadRow(0x210, 0x5E0, {{0, 0x83C, 1}, {2, 0x8CC, 1}, {3, 0x790, 1}}),                 // GPIO 1
    PadRow(0x224, 0x5F4, {{0, 0x830, 1}, {2, 0x8D0, 1}, {7, 0x8E0, 1}}),                 // GPIO 2
    PadRow(0x228, 0x5F8, {{0, 0x834, 1}, {2, 0x878, 1}, {6, 0x924, 1}, {7, 0x8DC, 1}}),  // GPIO 3
    PadRow(0x22C, 0x5FC, {{0, 0x838, 1}, {2, 0x8C8, 1}}),                                // GPIO 4
    PadRow(0x230, 0x600, {{0, 0x84C, 1}, {2, 0x8D4, 1}, {6, 0x878, 2}}),                 // GPIO 5
    PadRow(0x234, 0x604, {{0, 0x840, 1}, {2, 0x87C, 2}, {7, 0x8E4, 1}}),                 // GPIO 6
    PadRow(0x238, 0x608, {{0, 0x854, 1}, {4, 0x904, 2}, {8, 0x880, 1}}),                 // GPIO 7
    PadRow(0x23C, 0x60C, {{0, 0x858, 1}, {3, 0x7C8, 0}, {4, 0x904, 3}, {8, 0x884, 1}}),  // GPIO 8
    PadRow(0x240, 0x610, {{0, 0x82C, 1}, {2, 0x8C4, 1}, {6, 0x92C, 1}}),                 // GPIO 9
    PadRow(0x2F4, 0x6DC, {{0, 0x930, 1}, {2, 0x8C0, 3}, {3, 0x7A4, 1}}),                 // GPIO 10
    PadRow(0x2F8, 0x6E0, {{2, 0x8CC, 2}, {3, 0x7A0, 1}}),                                // GPIO 11
    PadRow(0x308, 0x6F0, {{2, 0x8C4, 2}, {3, 0x7A8, 1}}),                                // GPIO 12
    PadRow(0x304, 0x6EC, {{3, 0x79C, 1}, {4, 0x8D0, 2}}),                                // GPIO 13
    PadRow(0x300, 0x6E8, {{3, 0x7AC, 1}, {4, 0x8C8, 2}}),                                // GPIO 14
    PadRow(0x2FC, 0x6E4, {{3, 0x798, 1}, {4, 0x8D4, 2}}),                                // GPIO 15
    PadRow(0x2E4, 0x6CC, {}),                                                            // GPIO 16
    PadRow(0x2E8, 0x6D0, {}),                                                            // GPIO 17
    PadRow(0x2E0, 0x6C8, {}),                                                            // GPIO 18
    PadRow(0x2EC, 0x6D4, {}),                                                            // GPIO 19
    PadRow(0x2DC, 0x6C4, {{0, 0x928, 1}}),                                               // GPIO 20
    PadRow(0x2F0, 0x6D8, {}),                                                            // GPIO 21
    PadRow(0x1EC, 0x5BC, {{1, 0x810, 0}, {2, 0x83C, 0}}),                                // GPIO 22
    PadRow(0x1F0, 0x5C0, {{2, 0x82C, 0}}),                                               // GPIO 23
    PadRow(0x1F4, 0x5C4, {{0, 0x790, 0}, {2, 0x834, 0}, {3, 0x8F0, 1}}),                 // GPIO 24
    PadRow(0x1E4, 0x5B4, {{1, 0x828, 0}, {2, 0x840, 0}, {3, 0x8F4, 0}}),                 // GPIO 25
    PadRow(0x1FC, 0x5CC, {{0, 0x8E4, 0}, {1, 0x81C, 0}, {2, 0x830, 0}}),                 // GPIO 26
    PadRow(0x1F8, 0x5C8, {{1, 0x818, 0}, {2, 0x838, 0}}),                                // GPIO 27
    PadRow(0x200, 0x5D0, {{2, 0x850, 0}, {9, 0x880, 0}}),                                // GPIO 28
    PadRow(0x208, 0x5D8, {{0, 0x8DC, 0}, {2, 0x84C, 0}, {9, 0x884, 0}}),                 // GPIO 29
    PadRow(0x204, 0x5D4, {{2, 0x854, 0}}),                                               // GPIO 30
    PadRow(0x1E8, 0x5B8, {{0, 0x8E0, 0}, {2, 0x858, 0}}),                                // GPIO 31
    PadRow(0x284, 0x66C, {}),                                                            // GPIO 32
    PadRow(0x288, 0x670, {}),                                                            // GPIO 33
    PadRow(0x28C, 0x674, {}),                                                            // GPIO 34
    PadRow(0x290, 0x678, {}),                                                            // GPIO 35
    PadRow(0x294, 0x67C, {}),                                                            // GPIO 36
    PadRow(0x298, 0x680, {}),                                                            // GPIO 37
    PadRow(0x29C, 0x684, {}),                                                            // GPIO 38
    PadRow(0x2A0, 0x688, {}),                                                            // GPIO 39
    PadRow(0x340, 0x728, {}),                                                            // GPIO 40
    PadRow(0x344, 0x72C, {}),                                                            // GPIO 41
    PadRow(0x348, 0x730, {}),                                                            // GPIO 42
    PadRow(0x34C, 0x734, {}),                                                            // GPIO 43
    PadRow(0x350, 0x738, {{2, 0x904, 6}}),                                               // GPIO 44
    PadRow(0x354, 0x73C, {{2, 0x900, 4}}),                                               // GPIO 45
    PadRow(0x358, 0x740, {{2, 0x900, 5}}),                                               // GPIO 46
    PadRow(0x35C, 0x744, {{2, 0x904, 7}}),                                               // GPIO 47
    PadRow(0x128, 0x4F8, {{2, 0x8A4, 0}}),                                               // GPIO 48
    PadRow(0x124, 0x4F4, {{2, 0x8A0, 0}}),                                               // GPIO 49
    PadRow(0x120, 0x4F0, {{2, 0x89C, 0}}),                                               // GPIO 50
    PadRow(0x11C, 0x4EC, {{2, 0x898, 0}}),                                               // GPIO 51
    PadRow(0x118, 0x4E8, {{2, 0x894, 0}}),                                               // GPIO 52
    PadRow(0x114, 0x4E4, {{2, 0x890, 0}}),                                               // GPIO 53
    PadRow(0x110, 0x4E0, {{2, 0x8B8, 0}}),                                               // GPIO 54
    PadRow(0x13C, 0x50C, {{2, 0x7F4, 2}}),                                               // GPIO 55
    PadRow(0x140, 0x510, {{2, 0x7FC, 2}}),                                               // GPIO 56
    PadRow(0x1D8, 0x5A8, {{2, 0x7F8, 2}}),                                               // GPIO 57
    PadRow(0x1DC, 0x5AC, {{2, 0x800, 2}}),                                               // GPIO 58
    PadRow(0x1D4, 0x5A4, {{2, 0x804, 1}}),                                               // GPIO 59
    PadRow(0x1C4, 0x594, {{2, 0x88C, 1}, {4, 0x7D4, 0}}),                                // GPIO 60
    PadRow(0x1C8, 0x598, {{2, 0x888, 1}}),                                               // GPIO 61
    PadRow(0x1CC, 0x59C, {{1, 0x7E4, 2}, {3, 0x8AC, 1}, {4, 0x860, 0}, {6, 0x870, 0}}),  // GPIO 62
    PadRow(0x1D0, 0x5A0, {{2, 0x908, 3}, {4, 0x8B4, 1}}),                                // GPIO 63
    PadRow(0x184, 0x554, {}),                                                            // GPIO 64
    PadRow(0x188, 0x558, {}),                                                            // GPIO 65
    PadRow(0x1A4, 0x574, {}),                                                            // GPIO 66
    PadRow(0x1A8, 0x578, {}),                                                            // GPIO 67
    PadRow(0x1AC, 0x57C, {}),                                                            // GPIO 68
    PadRow(0x1B0, 0x580, {}),                                                            // GPIO 69
    PadRow(0x1B4, 0x584, {}),                                                            // GPIO 70
    PadRow(0x1B8, 0x588, {}),                                                            // GPIO 71
    PadRow(0x1BC, 0x58C, {}),                                                            // GPIO 72
    PadRow(0x1C0, 0x590, {}),                                                            // GPIO 73
    PadRow(0x18C, 0x55C, {{2, 0x8B0, 1}}),                                               // GPIO 74
    PadRow(0x190, 0x560, {{2, 0x8B4, 0}}),                                               // GPIO 75
    PadRow(0x194, 0x564, {{2, 0x8BC, 1}}),                                               // GPIO 76
    PadRow(0x198, 0x568, {}),                                                            // GPIO 77
    PadRow(0x19C, 0x56C, {}),                                                            // GPIO 78
    PadRow(0x1A0, 0x570, {}),                                                            // GPIO 79
    PadRow(0x144, 0x514, {{1, 0x7D8, 2}, {3, 0x8A8, 1}, {4, 0x864, 0}, {6, 0x874, 0}}),  // GPIO 80
    PadRow(0x148, 0x518, {{1, 0x7DC, 2}, {3, 0x8B8, 1}, {6, 0x878, 0}}),                 // GPIO 81
    PadRow(0x14C, 0x51C, {{1, 0x7E0, 2}, {3, 0x8A4, 1}, {6, 0x87C, 0}}),                 // GPIO 82
    PadRow(0x150, 0x520, {{1, 0x7E8, 1}, {3, 0x8A0, 1}, {4, 0x8F8, 0}}),                 // GPIO 83
    PadRow(0x154, 0x524, {{1, 0x808, 0}, {3, 0x89C, 1}, {4, 0x8F8, 1}}),                 // GPIO 84
    PadRow(0x158, 0x528, {{3, 0x88C, 0}, {4, 0x920, 0}, {6, 0x868, 1}, {7, 0x8F0, 0}}),  // GPIO 85
    PadRow(0x15C, 0x52C, {{3, 0x888, 0}}),                                               // GPIO 86
    PadRow(0x160, 0x530, {{2, 0x908, 0}, {4, 0x8B0, 0}}),                                // GPIO 87
    PadRow(0x164, 0x534, {{2, 0x90C, 0}, {3, 0x7EC, 0}, {6, 0x7BC, 1}}),                 // GPIO 88
    PadRow(0x168, 0x538, {{2, 0x90C, 1}, {3, 0x7F0, 0}, {6, 0x7B8, 1}}),                 // GPIO 89
    PadRow(0x16C, 0x53C, {{3, 0x898, 1}, {4, 0x904, 0}}),                                // GPIO 90
    PadRow(0x170, 0x540, {{3, 0x894, 1}, {4, 0x904, 1}}),                                // GPIO 91
    PadRow(0x174, 0x544, {{1, 0x86C, 1}, {3, 0x890, 1}, {4, 0x900, 0}}),                 // GPIO 92
    PadRow(0x178, 0x548, {{2, 0x808, 1}, {4, 0x900, 1}, {6, 0x8BC, 0}}),                 // GPIO 93
    PadRow(0x17C, 0x54C, {{4, 0x908, 1}, {6, 0x924, 0}}),                                // GPIO 94
    PadRow(0x180, 0x550, {{4, 0x908, 2}}),                                               // GPIO 95
    PadRow(0x220, 0x5F0, {{0, 0x8C0, 2}}),                                               // GPIO 101
    PadRow(0x244, 0x62C, {{0, 0x7D8, 3}, {1, 0x824, 0}, {2, 0x7C0, 1}, {4, 0x914, 2}}),  // GPIO 102
    PadRow(0x258, 0x640, {{0, 0x7E0, 3}, {2, 0x7B4, 1}, {4, 0x914, 3}}),                 // GPIO 103
    PadRow(0x248, 0x630, {{0, 0x7DC, 3}, {1, 0x810, 1}, {2, 0x7C4, 1}, {4, 0x91C, 2}}),  // GPIO 104
    PadRow(0x25C, 0x644, {{0, 0x7E4, 3}, {2, 0x7B0, 1}, {4, 0x91C, 3}}),                 // GPIO 105
    PadRow(0x24C, 0x634, {{0, 0x7E8, 2}, {1, 0x820, 0}}),                                // GPIO 106
    PadRow(0x260, 0x648, {{0, 0x7EC, 1}, {2, 0x7C8, 1}, {6, 0x85C, 1}}),                 // GPIO 107
    PadRow(0x250, 0x638, {{0, 0x7F0, 1}, {2, 0x860, 1}, {4, 0x870, 1}, {6, 0x8F0, 3}}),  // GPIO 108
    PadRow(0x264, 0x64C, {{1, 0x794, 2}, {2, 0x864, 1}, {4, 0x874, 1}}),                 // GPIO 109
    PadRow(0x254, 0x63C, {{2, 0x920, 1}, {4, 0x918, 2}}),                                // GPIO 110
    PadRow(0x268, 0x650, {{0, 0x7CC, 0}, {4, 0x918, 3}}),                                // GPIO 111
    PadRow(0x09C, 0x3B0, {}),                                                            // GPIO 112
    PadRow(0x0A0, 0x3B4, {}),                                                            // GPIO 113
    PadRow(0x0A4, 0x3B8, {{1, 0x8D8, 0}}),                                               // GPIO 114
    PadRow(0x0A8, 0x3BC, {}),                                                            // GPIO 115
    PadRow(0x0AC, 0x3C0, {{1, 0x8D8, 1}, {3, 0x92C, 0}}),                                // GPIO 116
    PadRow(0x0B0, 0x3C4, {}),                                                            // GPIO 117
    PadRow(0x0B4, 0x3C8, {}),                                                            // GPIO 118
    PadRow(0x0E0, 0x3F4, {}),                                                            // GPIO 119
    PadRow(0x0F4, 0x408, {}),                                                            // GPIO 120
    PadRow(0x0F8, 0x40C, {}),                                                            // GPIO 121
    PadRow(0x0FC, 0x410, {}),                                                            // GPIO 122
    PadRow(0x100, 0x414, {}),                                                            // GPIO 123
    PadRow(0x104, 0x418, {}),                                                            // GPIO 124
    PadRow(0x108, 0x41C, {}),                                                            // GPIO 125
    PadRow(0x10C, 0x420, {}),                                                            // GPIO 126
    PadRow(0x0B8, 0x3CC, {}),                                                            // GPIO 127
    PadRow(0x1E0, 0x5B0, {}),                                                            // GPIO 128
    PadRow(0x134, 0x504, {{6, 0x85C, 0}}),                                               // GPIO 130
    PadRow(0x130, 0x500, {{2, 0x8AC, 0}}),                                               // GPIO 132
    PadRow(0x0BC, 0x3D0, {}),                                                            // GPIO 133
    PadRow(0x0C0, 0x3D4, {}),                                                            // GPIO 134
    PadRow(0x0C4, 0x3D8, {{3, 0x7BC, 0}}),                                               // GPIO 135
    PadRow(0x0C8, 0x3DC, {{3, 0x7B8, 0}}),                                               // GPIO 136
    PadRow(0x0CC, 0x3E0, {{2, 0x7E8, 0}, {3, 0x804, 0}}),                                // GPIO 137
    PadRow(0x0D0, 0x3E4, {{2, 0x7FC, 1}, {3, 0x7C0, 0}, {4, 0x8E8, 0}}),                 // GPIO 138
    PadRow(0x0D4, 0x3E8, {{2, 0x7F8, 1}, {3, 0x7B4, 0}, {4, 0x8EC, 0}}),                 // GPIO 139
    PadRow(0x0D8, 0x3EC, {{2, 0x800, 1}, {3, 0x7C4, 0}, {4, 0x7A4, 0}}),                 // GPIO 140
    PadRow(0x0DC, 0x3F0, {{2, 0x7F4, 1}, {3, 0x7B0, 0}, {4, 0x7A0, 0}}),                 // GPIO 141
    PadRow(0x0E4, 0x3F8, {{2, 0x7D8, 1}, {3, 0x7A8, 0}}),                                // GPIO 142
    PadRow(0x0E8, 0x3FC, {{2, 0x7E0, 1}, {3, 0x79C, 0}}),                                // GPIO 143
    PadRow(0x0EC, 0x400, {{2, 0x7DC, 1}, {3, 0x7AC, 0}}),                                // GPIO 144
    PadRow(0x0F0, 0x404, {{2, 0x7E4, 1}, {3, 0x798, 0}}),                                // GPIO 145
    PadRow(0x094, 0x3A8, {}),                                                            // GPIO 146
    PadRow(0x090, 0x3A4, {}),                                                            // GPIO 147
    PadRow(0x08C, 0x3A0, {}),                                                            // GPIO 148
    PadRow(0x098, 0x3AC, {}),                                                            // GPIO 149
    PadRow(0x074, 0x388, {{2, 0x7D8, 0}, {3, 0x8C0, 0}}),                                // GPIO 150
    PadRow(0x078, 0x38C, {{2, 0x7E0, 0}, {3, 0x8CC, 0}}),                                // GPIO 151
    PadRow(0x07C, 0x390, {{2, 0x7DC, 0}, {3, 0x8C4, 0}}),                                // GPIO 152
    PadRow(0x080, 0x394, {{2, 0x7E4, 0}, {3, 0x8D0, 0}}),                                // GPIO 153
    PadRow(0x084, 0x398, {{2, 0x7F4, 0}, {3, 0x8C8, 0}, {4, 0x86C, 0}}),                 // GPIO 154
    PadRow(0x088, 0x39C, {{2, 0x7FC, 0}, {3, 0x8D4, 0}, {4, 0x868, 0}}),                 // GPIO 155
    PadRow(0x04C, 0x360, {{2, 0x7F8, 0}, {3, 0x8FC, 0}}),                                // GPIO 156
    PadRow(0x050, 0x364, {{2, 0x800, 0}, {3, 0x8FC, 1}}),                                // GPIO 157
    PadRow(0x054, 0x368, {{3, 0x914, 0}}),                                               // GPIO 158
    PadRow(0x058, 0x36C, {{3, 0x914, 1}}),                                               // GPIO 159
    PadRow(0x05C, 0x370, {{3, 0x91C, 0}}),                                               // GPIO 160
    PadRow(0x060, 0x374, {{3, 0x91C, 1}}),                                               // GPIO 161
    PadRow(0x064, 0x378, {{3, 0x910, 0}}),                                               // GPIO 162
    PadRow(0x068, 0x37C, {{3, 0x910, 1}}),                                               // GPIO 163
    PadRow(0x06C, 0x380, {{3, 0x918, 0}}),                                               // GPIO 164
    PadRow(0x070, 0x384, {{3, 0x918, 1}}),                                               // GPIO 165
    PadRow(0x12C, 0x4FC, {{2, 0x8A8, 0}}),                                               // GPIO 166
    PadRow(0x270, 0x658, {}),                                                            // GPIO 167
    PadRow(0x26C, 0x654, {}),                                                            // GPIO 168
    PadRow(0x2A8, 0x690, {{9, 0x880, 2}}),                                               // GPIO 169
    PadRow(0x2A4, 0x68C, {}),                                                            // GPIO 170
    PadRow(0x274, 0x65C, {}),                                                            // GPIO 171
    PadRow(0x278, 0x660, {}),                                                            // GPIO 174
    PadRow(0x27C, 0x664, {{2, 0x844, 1}}),                                               // GPIO 175
    PadRow(0x280, 0x668, {{2, 0x848, 1}, {9, 0x884, 2}}),                                // GPIO 176
    PadRow(0x330, 0x718, {{1, 0x8FC, 3}}),                                               // GPIO 177
    PadRow(0x32C, 0x714, {{1, 0x8FC, 2}}),                                               // GPIO 178
    PadRow(0x2D8, 0x6C0, {{2, 0x8F4, 1}}),                                               // GPIO 179
    PadRow(0x2C4, 0x6AC, {}),                                                            // GPIO 180
    PadRow(0x2C8, 0x6B0, {}),                                                            // GPIO 181
    PadRow(0x2CC, 0x6B4, {}),                                                            // GPIO 182
    PadRow(0x2D0, 0x6B8, {}),                                                            // GPIO 183
    PadRow(0x2BC, 0x6A4, {{1, 0x828, 1}}),                                               // GPIO 184
    PadRow(0x2AC, 0x694, {{1, 0x818, 1}}),                                               // GPIO 185
    PadRow(0x2D4, 0x6BC, {{7, 0x80C, 1}}),                                               // GPIO 186
    PadRow(0x2B0, 0x698, {{1, 0x81C, 1}}),                                               // GPIO 187
    PadRow(0x2B4, 0x69C, {{1, 0x820, 1}}),                                               // GPIO 188
    PadRow(0x2B8, 0x6A0, {{1, 0x824, 1}}),                                               // GPIO 189
    PadRow(0x2C0, 0x6A8, {{1, 0x814, 1}}),                                               // GPIO 190
    PadRow(0x138, 0x508, {}),                                                            // GPIO 191
    PadRow(0x328, 0x710, {{1, 0x904, 5}}),                                               // GPIO 192
    PadRow(0x324, 0x70C, {{1, 0x904, 4}}),                                               // GPIO 193
    PadRow(0x310, 0x6F8, {{1, 0x900, 3}}),                                               // GPIO 194
    PadRow(0x30C, 0x6F4, {{0, 0x934, 1}, {1, 0x900, 2}, {2, 0x7C8, 2}}),                 // GPIO 195
    PadRow(0x314, 0x6FC, {{1, 0x8F8, 2}}),                                               // GPIO 196
    PadRow(0x318, 0x700, {{1, 0x8F8, 3}, {2, 0x7CC, 1}}),                                // GPIO 197
    PadRow(0x31C, 0x704, {}),                                                            // GPIO 198
    PadRow(0x320, 0x708, {{1, 0x908, 4}}),                                               // GPIO 199
    PadRow(0x334, 0x71C, {{1, 0x908, 5}}),                                               // GPIO 200
    PadRow(0x33C, 0x724, {{2, 0x90C, 3}}),                                               // GPIO 201
    PadRow(0x338, 0x720, {{0, 0x938, 1}, {2, 0x90C, 2}}),                                // GPIO 202
    PadRow(0x214, 0x5E4, {{0, 0x850, 1}, {2, 0x80C, 0}, {4, 0x8F0, 2}, {6, 0x87C, 1}}),  // GPIO 203
    PadRow(0x218, 0x5E8, {{0, 0x844, 0}, {2, 0x7D4, 1}, {3, 0x8E8, 1}}),                 // GPIO 204
    PadRow(0x21C, 0x5EC, {{0, 0x848, 0}, {1, 0x814, 0}, {3, 0x8EC, 1}, {4, 0x794, 1}}),  // GPIO 205
};

// The position is the GPIO number, the value its row in ZentaroPads. The 224 entries are seven
// banks of 32, matching the GPIO window: 0x1C000 / 0x4000 = 7. Up to GPIO 95 row and GPIO agree;
// after that the row falls behind by the GPIOs without a pad. 96 to 100 are missing, so GPIO 101
// is row 96; 129 and 131 are missing, so 130 is row 124 and 132 is row 125; 172 and 173 are
// missing, so 174 is row 165. GPIO 205 is the last, at row 196. An entry of -1 must never be used
// as an index.
constexpr ImxGpioToRow ZentaroGpioToRow{
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,   // GPIO 0-15
    16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,   // GPIO 16-31
    32,  33,  34,  35,  36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,   // GPIO 32-47
    48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,   // GPIO 48-63
    64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,   // GPIO 64-79
    80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,  95,   // GPIO 80-95
    -1,  -1,  -1,  -1,  -1,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106,  // GPIO 96-111
    107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122,  // GPIO 112-127
    123, -1,  124, -1,  125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136,  // GPIO 128-143
    137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152,  // GPIO 144-159
    153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, -1,  -1,  165, 166,  // GPIO 160-175
    167, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177, 178, 179, 180, 181, 182,  // GPIO 176-191
    183, 184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 195, 196, -1,  -1,   // GPIO 192-207
    -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,   // GPIO 208-223
};
// The GPIO number of a pad row stands only in its trailing comment, so the map is what ties a row
// to its GPIO, and the two have to be edited together. The 197 rows correspond to the 197 entries
// that aren't -1, each index from 0 to 196 occurring once. Giving GPIO 129 a pad, for example,
// would mean a new row after that of GPIO 128, the value 124 in place of its -1, one more on each
// index after it, and an array size of 198.
static_assert(ImxPadTableConsistent(ZentaroPads, ZentaroGpioToRow));
// A connector pin whose GPIO maps to -1 would have no registers to set up, so the build stops on
// one instead of leaving it to show at run time. The map has such holes in the middle as well as
// at its end, so checking that a GPIO number is small enough wouldn't do: 129 is within the range
// of the map and has no pad. Companion GPIOs 182 and 183 of ZentaroSharedPins are in neither
// connector table; their map entries are rows 173 and 174.
static_assert(ImxConnectorPadsExist(SodimmTable, ZentaroGpioToRow) &&
              ImxConnectorPadsExist(ExtTable, ZentaroGpioToRow));
// This pins the start of the table to known values. GPIO 0 is row 0, with its multiplexer register
// at 0x20C and its pad register at 0x5DC; functions 2 and 3 each need an input select written,
// while function 5, the GPIO function, needs none. It also tells the two layouts apart: in
// OmbrelPads the offsets 0x20C and 0x5DC belong to GPIO 107, so the wrong pad table under this
// name would fail here. A change to the row has to be repeated in this line.
static_assert(ImxGpioRowIs(ZentaroPads, ZentaroGpioToRow, 0, PadRow(0x20C, 0x5DC, {{2, 0x8C0, 1}, {3, 0x794, 0}})));
// GPIO 183 lies behind the gaps in the middle of the map, so this catches a slip in the shifted
// part that GPIO 0 can't show. Nine GPIOs below it have no pad (96 to 100, 129, 131, 172 and 173),
// hence row 183 - 9 = 174, with registers at 0x2D0 and 0x6B8 and no input selects. The pad matters
// although no connector row leads to it: it is the companion that is driven high for SODIMM 93,
// and a wrong row would set up some other pad in its place.
static_assert(ImxGpioRowIs(ZentaroPads, ZentaroGpioToRow, 183, PadRow(0x2D0, 0x6B8, {})));

// Ombrel (i.MX6 Quad/Dual). GPIO 1 in function 3 and GPIO 24 in function 0 take the USB OTG ID
// through a general-purpose register of the multiplexer, not through an input select: their
// rows select nothing for those functions.
constexpr std::array<ImxPadRow, 197> OmbrelPads{
    PadRow(0x220, 0x5F0, {{2, 0x8E8, 0}, {3, 0x7B0, 1}}),                                // GPIO 0
    PadRow(0x224, 0x5F4, {{0, 0x86C, 1}, {2, 0x8F4, 0}}),                                // GPIO 1
    PadRow(0x234, 0x604, {{0, 0x860, 1}, {2, 0x8F8, 1}, {7, 0x904, 1}}),                 // GPIO 2
    PadRow(0x22C, 0x5FC, {{0, 0x864, 1}, {2, 0x8A8, 1}, {6, 0x948, 1}, {7, 0x900, 1}}),  // GPIO 3
    PadRow(0x238, 0x608, {{0, 0x868, 1}, {2, 0x8F0, 1}}),                                // GPIO 4
    PadRow(0x23C, 0x60C, {{0, 0x87C, 1}, {2, 0x8FC, 1}, {6, 0x8A8, 2}}),                 // GPIO 5
    PadRow(0x230, 0x600, {{0, 0x870, 1}, {2, 0x8AC, 1}, {7, 0x908, 1}}),                 // GPIO 6
    PadRow(0x240, 0x610, {{0, 0x884, 1}, {4, 0x928, 2}}),                                // GPIO 7
    PadRow(0x244, 0x614, {{0, 0x888, 1}, {3, 0x7E4, 1}, {4, 0x928, 3}}),                 // GPIO 8
    PadRow(0x228, 0x5F8, {{0, 0x85C, 1}, {2, 0x8EC, 0}, {6, 0x94C, 1}}),                 // GPIO 9
    PadRow(0x354, 0x73C, {{1, 0x828, 1}, {2, 0x8E8, 3}, {3, 0x7C0, 1}}),                 // GPIO 10
    PadRow(0x358, 0x740, {{1, 0x830, 1}, {2, 0x8F4, 2}, {3, 0x7BC, 1}}),                 // GPIO 11
    PadRow(0x35C, 0x744, {{2, 0x8EC, 2}, {3, 0x7C4, 1}}),                                // GPIO 12
    PadRow(0x050, 0x364, {{1, 0x838, 0}, {3, 0x7B8, 0}, {4, 0x8F8, 0}}),                 // GPIO 13
    PadRow(0x04C, 0x360, {{1, 0x834, 0}, {3, 0x7C8, 0}, {4, 0x8F0, 0}}),                 // GPIO 14
    PadRow(0x054, 0x368, {{1, 0x82C, 0}, {3, 0x7B4, 0}, {4, 0x8FC, 0}}),                 // GPIO 15
    PadRow(0x340, 0x728, {{1, 0x82C, 1}}),                                               // GPIO 16
    PadRow(0x33C, 0x724, {{1, 0x834, 1}}),                                               // GPIO 17
    PadRow(0x348, 0x730, {{1, 0x830, 0}}),                                               // GPIO 18
    PadRow(0x34C, 0x734, {{1, 0x838, 1}}),                                               // GPIO 19
    PadRow(0x350, 0x738, {{1, 0x828, 0}}),                                               // GPIO 20
    PadRow(0x344, 0x72C, {}),                                                            // GPIO 21
    PadRow(0x1D0, 0x4E4, {{1, 0x840, 0}, {2, 0x86C, 0}}),                                // GPIO 22
    PadRow(0x1D4, 0x4E8, {{2, 0x85C, 0}}),                                               // GPIO 23
    PadRow(0x1D8, 0x4EC, {{2, 0x864, 0}, {3, 0x914, 1}}),                                // GPIO 24
    PadRow(0x1DC, 0x4F0, {{1, 0x858, 1}, {2, 0x870, 0}, {3, 0x918, 1}}),                 // GPIO 25
    PadRow(0x1E0, 0x4F4, {{0, 0x908, 0}, {1, 0x84C, 1}, {2, 0x860, 0}}),                 // GPIO 26
    PadRow(0x1E4, 0x4F8, {{1, 0x848, 1}, {2, 0x868, 0}}),                                // GPIO 27
    PadRow(0x1E8, 0x4FC, {{2, 0x880, 0}}),                                               // GPIO 28
    PadRow(0x1EC, 0x500, {{0, 0x900, 0}, {2, 0x87C, 0}}),                                // GPIO 29
    PadRow(0x1F0, 0x504, {{2, 0x884, 0}}),                                               // GPIO 30
    PadRow(0x1F4, 0x508, {{0, 0x904, 0}, {2, 0x888, 0}}),                                // GPIO 31
    PadRow(0x2FC, 0x6E4, {}),                                                            // GPIO 32
    PadRow(0x300, 0x6E8, {}),                                                            // GPIO 33
    PadRow(0x304, 0x6EC, {}),                                                            // GPIO 34
    PadRow(0x308, 0x6F0, {}),                                                            // GPIO 35
    PadRow(0x30C, 0x6F4, {}),                                                            // GPIO 36
    PadRow(0x310, 0x6F8, {}),                                                            // GPIO 37
    PadRow(0x314, 0x6FC, {}),                                                            // GPIO 38
    PadRow(0x318, 0x700, {}),                                                            // GPIO 39
    PadRow(0x31C, 0x704, {}),                                                            // GPIO 40
    PadRow(0x320, 0x708, {}),                                                            // GPIO 41
    PadRow(0x324, 0x70C, {}),                                                            // GPIO 42
    PadRow(0x328, 0x710, {}),                                                            // GPIO 43
    PadRow(0x32C, 0x714, {{2, 0x928, 6}}),                                               // GPIO 44
    PadRow(0x330, 0x718, {{2, 0x924, 4}}),                                               // GPIO 45
    PadRow(0x334, 0x71C, {{2, 0x924, 5}}),                                               // GPIO 46
    PadRow(0x338, 0x720, {{2, 0x928, 7}}),                                               // GPIO 47
    PadRow(0x0DC, 0x3F0, {{2, 0x8CC, 1}}),                                               // GPIO 48
    PadRow(0x0E0, 0x3F4, {{2, 0x8C8, 1}}),                                               // GPIO 49
    PadRow(0x0E4, 0x3F8, {{2, 0x8C4, 1}}),                                               // GPIO 50
    PadRow(0x0E8, 0x3FC, {{2, 0x8C0, 1}}),                                               // GPIO 51
    PadRow(0x0EC, 0x400, {{2, 0x8BC, 1}}),                                               // GPIO 52
    PadRow(0x0F0, 0x404, {{2, 0x8B8, 1}}),                                               // GPIO 53
    PadRow(0x0F4, 0x408, {{2, 0x8E0, 1}}),                                               // GPIO 54
    PadRow(0x0F8, 0x40C, {{2, 0x810, 0}}),                                               // GPIO 55
    PadRow(0x0FC, 0x410, {{2, 0x818, 0}}),                                               // GPIO 56
    PadRow(0x100, 0x414, {{2, 0x814, 0}}),                                               // GPIO 57
    PadRow(0x104, 0x418, {{2, 0x81C, 0}}),                                               // GPIO 58
    PadRow(0x108, 0x41C, {{2, 0x820, 0}}),                                               // GPIO 59
    PadRow(0x10C, 0x420, {{2, 0x8B4, 1}, {4, 0x7F0, 0}}),                                // GPIO 60
    PadRow(0x110, 0x424, {{2, 0x8B0, 1}}),                                               // GPIO 61
    PadRow(0x08C, 0x3A0, {{1, 0x800, 0}, {3, 0x8D4, 0}, {4, 0x890, 0}, {6, 0x8A0, 0}}),  // GPIO 62
    PadRow(0x0B0, 0x3C4, {{2, 0x92C, 1}, {4, 0x8DC, 0}}),                                // GPIO 63
    PadRow(0x114, 0x428, {}),                                                            // GPIO 64
    PadRow(0x118, 0x42C, {}),                                                            // GPIO 65
    PadRow(0x11C, 0x430, {}),                                                            // GPIO 66
    PadRow(0x120, 0x434, {}),                                                            // GPIO 67
    PadRow(0x124, 0x438, {}),                                                            // GPIO 68
    PadRow(0x128, 0x43C, {}),                                                            // GPIO 69
    PadRow(0x12C, 0x440, {}),                                                            // GPIO 70
    PadRow(0x130, 0x444, {}),                                                            // GPIO 71
    PadRow(0x134, 0x448, {}),                                                            // GPIO 72
    PadRow(0x138, 0x44C, {}),                                                            // GPIO 73
    PadRow(0x13C, 0x450, {{2, 0x8D8, 1}}),                                               // GPIO 74
    PadRow(0x140, 0x454, {{2, 0x8DC, 1}}),                                               // GPIO 75
    PadRow(0x144, 0x458, {{2, 0x8E4, 1}}),                                               // GPIO 76
    PadRow(0x148, 0x45C, {}),                                                            // GPIO 77
    PadRow(0x14C, 0x460, {}),                                                            // GPIO 78
    PadRow(0x150, 0x464, {}),                                                            // GPIO 79
    PadRow(0x090, 0x3A4, {{1, 0x7F4, 0}, {3, 0x8D0, 0}, {4, 0x894, 0}, {6, 0x8A4, 0}}),  // GPIO 80
    PadRow(0x094, 0x3A8, {{1, 0x7F8, 0}, {3, 0x8E0, 0}, {6, 0x8A8, 0}}),                 // GPIO 81
    PadRow(0x098, 0x3AC, {{1, 0x7FC, 0}, {3, 0x8CC, 0}, {6, 0x8AC, 0}}),                 // GPIO 82
    PadRow(0x09C, 0x3B0, {{1, 0x804, 0}, {3, 0x8C8, 0}, {4, 0x91C, 0}}),                 // GPIO 83
    PadRow(0x0A0, 0x3B4, {{1, 0x824, 0}, {3, 0x8C4, 0}, {4, 0x91C, 1}}),                 // GPIO 84
    PadRow(0x0A4, 0x3B8, {{3, 0x8B4, 0}, {4, 0x944, 0}, {6, 0x898, 0}, {7, 0x914, 0}}),  // GPIO 85
    PadRow(0x0A8, 0x3BC, {{3, 0x8B0, 0}}),                                               // GPIO 86
    PadRow(0x0AC, 0x3C0, {{2, 0x92C, 0}, {4, 0x8D8, 0}}),                                // GPIO 87
    PadRow(0x0B4, 0x3C8, {{2, 0x930, 0}, {3, 0x808, 0}, {6, 0x7D8, 0}}),                 // GPIO 88
    PadRow(0x0B8, 0x3CC, {{2, 0x930, 1}, {3, 0x80C, 0}, {6, 0x7D4, 0}}),                 // GPIO 89
    PadRow(0x0BC, 0x3D0, {{3, 0x8C0, 0}, {4, 0x928, 0}}),                                // GPIO 90
    PadRow(0x0C0, 0x3D4, {{3, 0x8BC, 0}, {4, 0x928, 1}}),                                // GPIO 91
    PadRow(0x0C4, 0x3D8, {{1, 0x89C, 0}, {3, 0x8B8, 0}, {4, 0x924, 0}}),                 // GPIO 92
    PadRow(0x0C8, 0x3DC, {{2, 0x824, 1}, {4, 0x924, 1}, {6, 0x8E4, 0}}),                 // GPIO 93
    PadRow(0x0CC, 0x3E0, {{4, 0x92C, 2}, {6, 0x948, 0}}),                                // GPIO 94
    PadRow(0x0D0, 0x3E4, {{4, 0x92C, 3}}),                                               // GPIO 95
    PadRow(0x254, 0x624, {{0, 0x8E8, 1}}),                                               // GPIO 101
    PadRow(0x1F8, 0x5C8, {{0, 0x7F4, 2}, {1, 0x854, 1}, {2, 0x7DC, 1}, {4, 0x938, 0}}),  // GPIO 102
    PadRow(0x1FC, 0x5CC, {{0, 0x7FC, 2}, {2, 0x7D0, 1}, {4, 0x938, 1}}),                 // GPIO 103
    PadRow(0x200, 0x5D0, {{0, 0x7F8, 2}, {1, 0x840, 1}, {2, 0x7E0, 1}, {4, 0x940, 0}}),  // GPIO 104
    PadRow(0x204, 0x5D4, {{0, 0x800, 2}, {2, 0x7CC, 1}, {4, 0x940, 1}}),                 // GPIO 105
    PadRow(0x208, 0x5D8, {{0, 0x804, 2}, {1, 0x850, 1}}),                                // GPIO 106
    PadRow(0x20C, 0x5DC, {{0, 0x808, 1}, {2, 0x7E4, 0}, {6, 0x88C, 1}}),                 // GPIO 107
    PadRow(0x210, 0x5E0, {{0, 0x80C, 1}, {2, 0x890, 1}, {4, 0x8A0, 1}, {6, 0x914, 2}}),  // GPIO 108
    PadRow(0x214, 0x5E4, {{1, 0x7B0, 0}, {2, 0x894, 1}, {4, 0x8A4, 1}}),                 // GPIO 109
    PadRow(0x218, 0x5E8, {{2, 0x944, 1}, {4, 0x93C, 0}}),                                // GPIO 110
    PadRow(0x21C, 0x5EC, {{0, 0x7E8, 0}, {4, 0x93C, 1}}),                                // GPIO 111
    PadRow(0x15C, 0x470, {}),                                                            // GPIO 112
    PadRow(0x160, 0x474, {}),                                                            // GPIO 113
    PadRow(0x164, 0x478, {}),                                                            // GPIO 114
    PadRow(0x168, 0x47C, {}),                                                            // GPIO 115
    PadRow(0x16C, 0x480, {{3, 0x94C, 0}}),                                               // GPIO 116
    PadRow(0x170, 0x484, {}),                                                            // GPIO 117
    PadRow(0x174, 0x488, {}),                                                            // GPIO 118
    PadRow(0x178, 0x48C, {}),                                                            // GPIO 119
    PadRow(0x17C, 0x490, {}),                                                            // GPIO 120
    PadRow(0x180, 0x494, {}),                                                            // GPIO 121
    PadRow(0x184, 0x498, {}),                                                            // GPIO 122
    PadRow(0x188, 0x49C, {}),                                                            // GPIO 123
    PadRow(0x18C, 0x4A0, {}),                                                            // GPIO 124
    PadRow(0x190, 0x4A4, {}),                                                            // GPIO 125
    PadRow(0x194, 0x4A8, {}),                                                            // GPIO 126
    PadRow(0x198, 0x4AC, {}),                                                            // GPIO 127
    PadRow(0x154, 0x468, {}),                                                            // GPIO 128
    PadRow(0x088, 0x39C, {{6, 0x88C, 0}}),                                               // GPIO 130
    PadRow(0x0D4, 0x3E8, {{2, 0x8D4, 1}}),                                               // GPIO 132
    PadRow(0x19C, 0x4B0, {}),                                                            // GPIO 133
    PadRow(0x1A0, 0x4B4, {}),                                                            // GPIO 134
    PadRow(0x1A4, 0x4B8, {{3, 0x7D8, 1}}),                                               // GPIO 135
    PadRow(0x1A8, 0x4BC, {{3, 0x7D4, 1}}),                                               // GPIO 136
    PadRow(0x1AC, 0x4C0, {{2, 0x804, 1}, {3, 0x820, 1}}),                                // GPIO 137
    PadRow(0x1B0, 0x4C4, {{2, 0x818, 1}, {3, 0x7DC, 0}, {4, 0x90C, 0}}),                 // GPIO 138
    PadRow(0x1B4, 0x4C8, {{2, 0x814, 1}, {3, 0x7D0, 0}, {4, 0x910, 0}}),                 // GPIO 139
    PadRow(0x1B8, 0x4CC, {{2, 0x81C, 1}, {3, 0x7E0, 0}, {4, 0x7C0, 0}}),                 // GPIO 140
    PadRow(0x1BC, 0x4D0, {{2, 0x810, 1}, {3, 0x7CC, 0}, {4, 0x7BC, 0}}),                 // GPIO 141
    PadRow(0x1C0, 0x4D4, {{2, 0x7F4, 1}, {3, 0x7C4, 0}}),                                // GPIO 142
    PadRow(0x1C4, 0x4D8, {{2, 0x7FC, 1}, {3, 0x7B8, 1}}),                                // GPIO 143
    PadRow(0x1C8, 0x4DC, {{2, 0x7F8, 1}, {3, 0x7C8, 1}}),                                // GPIO 144
    PadRow(0x1CC, 0x4E0, {{2, 0x800, 1}, {3, 0x7B4, 1}}),                                // GPIO 145
    PadRow(0x258, 0x628, {}),                                                            // GPIO 146
    PadRow(0x25C, 0x62C, {}),                                                            // GPIO 147
    PadRow(0x260, 0x630, {}),                                                            // GPIO 148
    PadRow(0x264, 0x634, {}),                                                            // GPIO 149
    PadRow(0x268, 0x638, {{2, 0x7F4, 3}, {3, 0x8E8, 2}}),                                // GPIO 150
    PadRow(0x26C, 0x63C, {{2, 0x7FC, 3}, {3, 0x8F4, 1}}),                                // GPIO 151
    PadRow(0x270, 0x640, {{2, 0x7F8, 3}, {3, 0x8EC, 1}}),                                // GPIO 152
    PadRow(0x274, 0x644, {{2, 0x800, 3}, {3, 0x8F8, 2}}),                                // GPIO 153
    PadRow(0x278, 0x648, {{2, 0x810, 2}, {3, 0x8F0, 2}, {4, 0x89C, 1}}),                 // GPIO 154
    PadRow(0x27C, 0x64C, {{2, 0x818, 2}, {3, 0x8FC, 2}, {4, 0x898, 1}}),                 // GPIO 155
    PadRow(0x280, 0x650, {{2, 0x814, 2}, {3, 0x920, 0}}),                                // GPIO 156
    PadRow(0x284, 0x654, {{2, 0x81C, 2}, {3, 0x920, 1}}),                                // GPIO 157
    PadRow(0x288, 0x658, {{3, 0x938, 2}}),                                               // GPIO 158
    PadRow(0x28C, 0x65C, {{3, 0x938, 3}}),                                               // GPIO 159
    PadRow(0x290, 0x660, {{3, 0x940, 2}}),                                               // GPIO 160
    PadRow(0x294, 0x664, {{3, 0x940, 3}}),                                               // GPIO 161
    PadRow(0x298, 0x668, {{3, 0x934, 0}}),                                               // GPIO 162
    PadRow(0x29C, 0x66C, {{3, 0x934, 1}}),                                               // GPIO 163
    PadRow(0x2A0, 0x670, {{3, 0x93C, 2}}),                                               // GPIO 164
    PadRow(0x2A4, 0x674, {{3, 0x93C, 3}}),                                               // GPIO 165
    PadRow(0x0D8, 0x3EC, {{2, 0x8D0, 1}}),                                               // GPIO 166
    PadRow(0x2D4, 0x6BC, {}),                                                            // GPIO 167
    PadRow(0x2D8, 0x6C0, {}),                                                            // GPIO 168
    PadRow(0x2DC, 0x6C4, {}),                                                            // GPIO 169
    PadRow(0x2E0, 0x6C8, {}),                                                            // GPIO 170
    PadRow(0x2E4, 0x6CC, {}),                                                            // GPIO 171
    PadRow(0x2E8, 0x6D0, {}),                                                            // GPIO 174
    PadRow(0x2EC, 0x6D4, {{2, 0x874, 1}}),                                               // GPIO 175
    PadRow(0x2F0, 0x6D8, {{2, 0x878, 1}}),                                               // GPIO 176
    PadRow(0x2A8, 0x690, {{1, 0x920, 2}}),                                               // GPIO 177
    PadRow(0x2AC, 0x694, {{1, 0x920, 3}}),                                               // GPIO 178
    PadRow(0x058, 0x36C, {{2, 0x918, 0}}),                                               // GPIO 179
    PadRow(0x05C, 0x370, {}),                                                            // GPIO 180
    PadRow(0x060, 0x374, {}),                                                            // GPIO 181
    PadRow(0x064, 0x378, {}),                                                            // GPIO 182
    PadRow(0x068, 0x37C, {}),                                                            // GPIO 183
    PadRow(0x06C, 0x380, {{1, 0x858, 0}}),                                               // GPIO 184
    PadRow(0x070, 0x384, {{1, 0x848, 0}}),                                               // GPIO 185
    PadRow(0x074, 0x388, {{7, 0x83C, 0}}),                                               // GPIO 186
    PadRow(0x078, 0x38C, {{1, 0x84C, 0}}),                                               // GPIO 187
    PadRow(0x07C, 0x390, {{1, 0x850, 0}}),                                               // GPIO 188
    PadRow(0x080, 0x394, {{1, 0x854, 0}}),                                               // GPIO 189
    PadRow(0x084, 0x398, {{1, 0x844, 0}}),                                               // GPIO 190
    PadRow(0x158, 0x46C, {}),                                                            // GPIO 191
    PadRow(0x2B0, 0x698, {{1, 0x928, 4}}),                                               // GPIO 192
    PadRow(0x2B4, 0x69C, {{1, 0x928, 5}}),                                               // GPIO 193
    PadRow(0x2B8, 0x6A0, {{1, 0x924, 2}}),                                               // GPIO 194
    PadRow(0x2BC, 0x6A4, {{1, 0x924, 3}, {2, 0x7E4, 2}}),                                // GPIO 195
    PadRow(0x2C0, 0x6A8, {{1, 0x91C, 2}}),                                               // GPIO 196
    PadRow(0x2C4, 0x6AC, {{1, 0x91C, 3}, {2, 0x7E8, 1}}),                                // GPIO 197
    PadRow(0x2C8, 0x6B0, {}),                                                            // GPIO 198
    PadRow(0x2CC, 0x6B4, {{1, 0x92C, 4}}),                                               // GPIO 199
    PadRow(0x2D0, 0x6B8, {{1, 0x92C, 5}}),                                               // GPIO 200
    PadRow(0x2F4, 0x6DC, {{2, 0x930, 2}}),                                               // GPIO 201
    PadRow(0x2F8, 0x6E0, {{2, 0x930, 3}}),                                               // GPIO 202
    PadRow(0x248, 0x618, {{0, 0x880, 1}, {2, 0x83C, 1}, {4, 0x914, 3}, {6, 0x8AC, 2}}),  // GPIO 203
    PadRow(0x24C, 0x61C, {{0, 0x874, 0}, {2, 0x7F0, 1}, {3, 0x90C, 1}}),                 // GPIO 204
    PadRow(0x250, 0x620, {{0, 0x878, 0}, {1, 0x844, 1}, {3, 0x910, 1}, {4, 0x7B0, 2}}),  // GPIO 205
};

// The numbers equal those of ZentaroGpioToRow because both pad tables cover the same 197 GPIOs in
// the same order; what differs is the registers in the rows. GPIO 183, for instance, is row 174 in
// both, but 0x068 and 0x37C here against 0x2D0 and 0x6B8 there. Each map belongs to its own pad
// table: when a row is added to one of them or removed, only that table's map changes, and the two
// stop being equal. GPIOs 206 to 223 fill up the seventh bank and have no pad.
constexpr ImxGpioToRow OmbrelGpioToRow{
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,   // GPIO 0-15
    16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,   // GPIO 16-31
    32,  33,  34,  35,  36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,   // GPIO 32-47
    48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,   // GPIO 48-63
    64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,   // GPIO 64-79
    80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,  95,   // GPIO 80-95
    -1,  -1,  -1,  -1,  -1,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106,  // GPIO 96-111
    107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122,  // GPIO 112-127
    123, -1,  124, -1,  125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136,  // GPIO 128-143
    137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152,  // GPIO 144-159
    153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, -1,  -1,  165, 166,  // GPIO 160-175
    167, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177, 178, 179, 180, 181, 182,  // GPIO 176-191
    183, 184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 195, 196, -1,  -1,   // GPIO 192-207
    -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,   // GPIO 208-223
};
// The rows must stay in GPIO order, which on this layout is far from register order: row 12 has
// its multiplexer register at 0x35C and row 13 at 0x050. Sorting the table by offset would put the
// pad of GPIO 14, at 0x04C, into row 0, and the map would send GPIO 0 there. As with the Zentaro
// pair, the map is the only link in code between a row and its GPIO, so the row, the index and the
// array size of 197 change together.
static_assert(ImxPadTableConsistent(OmbrelPads, OmbrelGpioToRow));
// Checking variant A is enough for both variants: SwappedRows only moves rows to other pins, so
// MxmTableB holds exactly the same set of GPIOs. The table comes close to the gaps of the map,
// which makes the check worth having: pin 79 leads to GPIO 171, row 164, and pin 190 to GPIO 174,
// row 165, with the two GPIOs between them having no pad. A digit mistyped into 172 or 173 stops
// the build here. If variant B ever gets a GPIO of its own, it needs a check of its own.
static_assert(ImxConnectorPadsExist(MxmTableA, OmbrelGpioToRow));
// The same GPIO as in the Zentaro check, with other registers: 0x220 and 0x5F0 here, 0x20C and
// 0x5DC there. The offsets aren't merely different, they are reused: in ZentaroPads 0x220 and
// 0x5F0 are the registers of GPIO 101. Setting up GPIO 0 with the other module's table would
// therefore succeed without an error and change an unrelated pad, which is why the mix-up has to
// be caught at compile time. Functions 2 and 3 have input selects on both layouts, at different
// offsets and with different values.
static_assert(ImxGpioRowIs(OmbrelPads, OmbrelGpioToRow, 0, PadRow(0x220, 0x5F0, {{2, 0x8E8, 0}, {3, 0x7B0, 1}})));

// Second pads and routing controls wired to a connector pin, by the PinId the caller gives.
constexpr std::array<ImxSharedPin, 4> ZentaroSharedPins{{
    {0x20003B, false, 48, ImxCompanionStep::Release},     // SODIMM 59
    {0x200043, false, 49, ImxCompanionStep::Release},     // SODIMM 67
    {0x20005D, false, 183, ImxCompanionStep::DriveHigh},  // SODIMM 93
    {0x200063, false, 182, ImxCompanionStep::DriveHigh},  // SODIMM 99
}};
// The id is the connector kind in the upper digits and the pin number in the lower ones: 0xEF =
// 239. The pin itself leads to GPIO 78; the row adds GPIO 130, which has to be driven high along
// with it. No row of the MXM tables leads to GPIO 130, so this entry is what brings it into play,
// through row 124 of OmbrelPads, at 0x088 and 0x39C. One list serves both variants because pin 239
// isn't among the eight pins that are swapped; an entry for one of those would have to differ
// between A and B.
constexpr std::array<ImxSharedPin, 1> OmbrelSharedPins{{
    {0x3000EF, false, 130, ImxCompanionStep::DriveHigh},  // MXM 239
}};

// The arrays above have different types, as the slot count is part of a std::array's type: 201, 25
// and 321 slots. Wrapped as ConnectorTable they share one type, so that the module tables at the
// end can hold any of them in the same slots and the lookup code needs no version per connector.
// This one stands in two slots of the Zentaro tables, so a change to SodimmTable shows under both
// kinds of pin id that lead to it.
constexpr ConnectorTable Sodimm{SodimmTable, 0};
// Only the Zentaro tables use this one. It must stay in the middle of the three connector slots,
// since the slots share one type and the compiler wouldn't notice an exchange: in the place of
// Sodimm it would leave the SODIMM ids with the two pins 15 and 16, of which the SODIMM table
// lists neither. GPIO 108 and 109 would then be offered under ids that belong to another
// connector.
constexpr ConnectorTable Ext{ExtTable, 0};
// Variant A and variant B have the same type, the same number of slots and the same populated
// pins, so nothing in the build tells them apart if the names are exchanged. The pins that show
// the difference are the eight in SwappedRows: in this table pin 126 leads to GPIO 47 and pin 132
// to GPIO 44. A test on hardware that avoids those eight pins passes with either table.
constexpr ConnectorTable MxmA{MxmTableA, 0};
// Wraps the swapped copy, in which pin 126 leads to GPIO 44 and pin 132 to GPIO 47. The copy is a
// table in its own right, computed at compile time, so choosing the variant at run time comes down
// to choosing between two finished sets of tables; no row is changed once the program runs, and a
// handle on one variant can't disturb the other.
constexpr ConnectorTable MxmB{MxmTableB, 0};
// Takes the place of the extension connector in the Ombrel tables. The three connector slots are
// told apart by position alone, so a connector that the module doesn't have still needs an entry;
// leaving it out would move the MXM table into the extension slot and leave the last slot without
// one. Built from no rows, it offers no GPIO for an extension pin. In GpioNumberOf a pin whose
// translation isn't a valid id comes back as nullopt, which callers have to expect.
constexpr ConnectorTable None{};

}  // namespace

// Zentaro: SODIMM and MXM pins through the SODIMM table.
const ImxModuleTables Imx6ZentaroTables{{Sodimm, Ext, Sodimm}, {ZentaroPads, &ZentaroGpioToRow}, ZentaroSharedPins};
// ChooseTables picks this set on an Ombrel module when the configuration block's word at 4 is 1
// and its word at 6 is 0. Connector table, pads and companions belong together and must come from
// the same module: pin 126 leads to GPIO 47, OmbrelGpioToRow gives row 47, and only in OmbrelPads
// does that row hold the right registers, 0x338 and 0x720. The map is passed by address, which
// holds for the whole run because it is a constant at namespace scope. The MXM table fills the
// first and the last slot, so SODIMM ids go through it as well.
const ImxModuleTables Imx6OmbrelTablesA{{MxmA, None, MxmA}, {OmbrelPads, &OmbrelGpioToRow}, OmbrelSharedPins};
// The fallback for Ombrel modules: any pair of configuration words other than 1 and 0 ends here,
// so 1 and 1 as well as 2 and 0 select it, and a new variant would get this wiring until
// ChooseTables learns about it. Only the connector table differs from variant A; the pads and the
// companion of pin 239 are shared. Pin 126 now leads to GPIO 44 and thus to the registers at 0x32C
// and 0x714. Like its neighbours it is const and used from the back-end, so it relies on the
// declaration in the included header for external linkage.
const ImxModuleTables Imx6OmbrelTablesB{{MxmB, None, MxmB}, {OmbrelPads, &OmbrelGpioToRow}, OmbrelSharedPins};
