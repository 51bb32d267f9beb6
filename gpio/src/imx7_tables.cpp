// The i.MX7 module's tables: the SODIMM connector and the pad table.
#include "imx7_tables.h"

namespace {

constexpr auto SodimmTable = ImxConnectorTable<200>({
    {19, 101}, {21, 100}, {22, 3}, {23, 142}, {24, 177}, {25, 179}, {27, 180}, {28, 9},
    {29, 7}, {30, 10}, {31, 143}, {32, 181}, {33, 97}, {34, 182}, {35, 96}, {36, 99},
    {37, 6}, {38, 98}, {43, 0}, {44, 65}, {45, 1}, {46, 76}, {47, 131}, {48, 78},
    {49, 134}, {50, 80}, {51, 135}, {52, 81}, {53, 136}, {54, 82}, {55, 195}, {56, 64},
    {57, 85}, {58, 72}, {59, 8, 117}, {60, 71}, {61, 86}, {62, 77}, {63, 194}, {64, 84},
    {65, 119}, {66, 83}, {67, 11, 116}, {68, 66}, {69, 128}, {70, 70}, {71, 129}, {72, 74},
    {73, 130}, {74, 79}, {75, 111}, {76, 69}, {77, 176}, {78, 73}, {79, 114}, {80, 75},
    {81, 108}, {82, 67}, {85, 118}, {86, 107}, {88, 106}, {89, 41}, {90, 104}, {91, 40},
    {92, 105}, {93, 68}, {94, 109}, {95, 45}, {96, 110}, {97, 115}, {98, 139}, {99, 203},
    {100, 144}, {101, 112}, {102, 145}, {103, 113}, {104, 59}, {105, 42}, {106, 60}, {107, 47},
    {110, 61}, {111, 32}, {112, 62}, {113, 33}, {114, 48}, {115, 34}, {116, 49}, {117, 35},
    {118, 50}, {119, 36}, {120, 51}, {121, 37}, {122, 52}, {123, 38}, {124, 53}, {125, 39},
    {126, 46}, {127, 54}, {128, 63}, {129, 103}, {130, 55}, {131, 102}, {132, 56}, {133, 58},
    {134, 57}, {135, 2}, {136, 87}, {137, 206}, {138, 88}, {140, 89}, {142, 90}, {144, 91},
    {146, 92}, {150, 44}, {152, 43}, {169, 172}, {178, 15}, {184, 140}, {186, 141}, {188, 14},
    {190, 132}, {192, 133}, {194, 201}, {196, 200},
});
static_assert(ImxPopulatedRows(SodimmTable) == 124);

// Row per pad, in GPIO order; GPIO 0 to 7 lie in the low-power multiplexer.
constexpr std::array<ImxPadRow, 158> Pads{
    PadRow(0x000, 0x030, {}),  // GPIO 0
    PadRow(0x004, 0x034, {}),  // GPIO 1
    PadRow(0x008, 0x038, {{3, 0x704, 1}}),  // GPIO 2
    PadRow(0x00C, 0x03C, {{1, 0x538, 2}}),  // GPIO 3
    PadRow(0x010, 0x040, {{4, 0x4D8, 0}}),  // GPIO 4
    PadRow(0x014, 0x044, {{2, 0x4F4, 0}, {4, 0x4DC, 0}, {7, 0x54C, 0}}),  // GPIO 5
    PadRow(0x018, 0x048, {{1, 0x514, 1}, {4, 0x4CC, 0}}),  // GPIO 6
    PadRow(0x01C, 0x04C, {{4, 0x4D0, 0}}),  // GPIO 7
    PadRow(0x014, 0x26C, {{4, 0x5E4, 0}, {5, 0x608, 0}}),  // GPIO 8
    PadRow(0x018, 0x270, {{4, 0x4D4, 1}}),  // GPIO 9
    PadRow(0x01C, 0x274, {{4, 0x4C4, 3}}),  // GPIO 10
    PadRow(0x020, 0x278, {{4, 0x4C8, 3}}),  // GPIO 11
    PadRow(0x024, 0x27C, {{3, 0x544, 0}}),  // GPIO 12
    PadRow(0x028, 0x280, {{4, 0x520, 0}}),  // GPIO 13
    PadRow(0x02C, 0x284, {}),  // GPIO 14
    PadRow(0x030, 0x288, {}),  // GPIO 15
    PadRow(0x034, 0x28C, {}),  // GPIO 16
    PadRow(0x038, 0x290, {{0, 0x500, 1}}),  // GPIO 17
    PadRow(0x03C, 0x294, {}),  // GPIO 18
    PadRow(0x040, 0x298, {{6, 0x550, 2}}),  // GPIO 19
    PadRow(0x044, 0x29C, {}),  // GPIO 20
    PadRow(0x048, 0x2A0, {}),  // GPIO 21
    PadRow(0x04C, 0x2A4, {}),  // GPIO 22
    PadRow(0x050, 0x2A8, {{1, 0x524, 1}}),  // GPIO 23
    PadRow(0x054, 0x2AC, {}),  // GPIO 24
    PadRow(0x058, 0x2B0, {{2, 0x504, 0}}),  // GPIO 25
    PadRow(0x05C, 0x2B4, {}),  // GPIO 26
    PadRow(0x060, 0x2B8, {}),  // GPIO 27
    PadRow(0x064, 0x2BC, {}),  // GPIO 28
    PadRow(0x068, 0x2C0, {}),  // GPIO 29
    PadRow(0x06C, 0x2C4, {}),  // GPIO 30
    PadRow(0x070, 0x2C8, {}),  // GPIO 31
    PadRow(0x074, 0x2CC, {{4, 0x524, 0}}),  // GPIO 32
    PadRow(0x078, 0x2D0, {{2, 0x4E8, 2}}),  // GPIO 33
    PadRow(0x07C, 0x2D4, {}),  // GPIO 34
    PadRow(0x080, 0x2D8, {{3, 0x504, 1}}),  // GPIO 35
    PadRow(0x084, 0x2DC, {}),  // GPIO 36
    PadRow(0x088, 0x2E0, {}),  // GPIO 37
    PadRow(0x08C, 0x2E4, {{3, 0x540, 0}}),  // GPIO 38
    PadRow(0x090, 0x2E8, {{7, 0x704, 2}}),  // GPIO 39
    PadRow(0x094, 0x2EC, {}),  // GPIO 40
    PadRow(0x098, 0x2F0, {}),  // GPIO 41
    PadRow(0x09C, 0x2F4, {{0, 0x4EC, 0}}),  // GPIO 42
    PadRow(0x0A0, 0x2F8, {}),  // GPIO 43
    PadRow(0x0A4, 0x2FC, {}),  // GPIO 44
    PadRow(0x0A8, 0x300, {}),  // GPIO 45
    PadRow(0x0AC, 0x304, {}),  // GPIO 46
    PadRow(0x0B0, 0x308, {}),  // GPIO 47
    PadRow(0x0B4, 0x30C, {}),  // GPIO 48
    PadRow(0x0B8, 0x310, {}),  // GPIO 49
    PadRow(0x0BC, 0x314, {}),  // GPIO 50
    PadRow(0x0C0, 0x318, {{4, 0x4E0, 1}}),  // GPIO 51
    PadRow(0x0C4, 0x31C, {{2, 0x50C, 1}}),  // GPIO 52
    PadRow(0x0C8, 0x320, {}),  // GPIO 53
    PadRow(0x0CC, 0x324, {}),  // GPIO 54
    PadRow(0x0D0, 0x328, {{1, 0x510, 0}, {3, 0x534, 0}}),  // GPIO 55
    PadRow(0x0D4, 0x32C, {{3, 0x518, 0}}),  // GPIO 56
    PadRow(0x0D8, 0x330, {}),  // GPIO 57
    PadRow(0x0DC, 0x334, {}),  // GPIO 58
    PadRow(0x0E0, 0x338, {}),  // GPIO 59
    PadRow(0x0E4, 0x33C, {}),  // GPIO 60
    PadRow(0x0E8, 0x340, {}),  // GPIO 61
    PadRow(0x0EC, 0x344, {}),  // GPIO 62
    PadRow(0x0F0, 0x348, {{7, 0x4F8, 0}}),  // GPIO 63
    PadRow(0x0F4, 0x34C, {{2, 0x4FC, 1}}),  // GPIO 64
    PadRow(0x0F8, 0x350, {}),  // GPIO 65
    PadRow(0x0FC, 0x354, {{2, 0x528, 2}, {6, 0x514, 0}}),  // GPIO 66
    PadRow(0x100, 0x358, {{0, 0x4E0, 0}}),  // GPIO 67
    PadRow(0x104, 0x35C, {{3, 0x54C, 1}}),  // GPIO 68
    PadRow(0x108, 0x360, {{7, 0x51C, 2}}),  // GPIO 69
    PadRow(0x10C, 0x364, {}),  // GPIO 70
    PadRow(0x110, 0x368, {}),  // GPIO 71
    PadRow(0x114, 0x36C, {{2, 0x548, 0}}),  // GPIO 72
    PadRow(0x118, 0x370, {}),  // GPIO 73
    PadRow(0x11C, 0x374, {{6, 0x538, 1}}),  // GPIO 74
    PadRow(0x120, 0x378, {{0, 0x50C, 0}}),  // GPIO 75
    PadRow(0x124, 0x37C, {}),  // GPIO 76
    PadRow(0x128, 0x380, {{6, 0x534, 1}}),  // GPIO 77
    PadRow(0x12C, 0x384, {{1, 0x51C, 1}}),  // GPIO 78
    PadRow(0x130, 0x388, {{6, 0x548, 2}}),  // GPIO 79
    PadRow(0x134, 0x38C, {}),  // GPIO 80
    PadRow(0x138, 0x390, {{4, 0x52C, 1}}),  // GPIO 81
    PadRow(0x140, 0x394, {{1, 0x53C, 0}, {2, 0x510, 2}, {3, 0x54C, 2}, {4, 0x704, 0}, {7, 0x4F0, 0}}),  // GPIO 82
    PadRow(0x144, 0x398, {{6, 0x518, 1}}),  // GPIO 83
    PadRow(0x148, 0x39C, {}),  // GPIO 84
    PadRow(0x14C, 0x3A0, {}),  // GPIO 85
    PadRow(0x150, 0x3A4, {}),  // GPIO 86
    PadRow(0x154, 0x3A8, {{4, 0x53C, 1}}),  // GPIO 87
    PadRow(0x158, 0x3B0, {{4, 0x540, 2}}),  // GPIO 88
    PadRow(0x15C, 0x3B4, {{4, 0x4EC, 1}, {6, 0x5E4, 1}}),  // GPIO 89
    PadRow(0x160, 0x3B8, {{6, 0x4D4, 0}}),  // GPIO 90
    PadRow(0x164, 0x3BC, {{6, 0x4C4, 1}}),  // GPIO 91
    PadRow(0x168, 0x3C0, {{6, 0x4C8, 1}}),  // GPIO 92
    PadRow(0x16C, 0x3C4, {}),  // GPIO 93
    PadRow(0x170, 0x3C8, {}),  // GPIO 94
    PadRow(0x174, 0x3CC, {}),  // GPIO 95
    PadRow(0x178, 0x3D0, {}),  // GPIO 96
    PadRow(0x17C, 0x3D4, {{0, 0x544, 1}}),  // GPIO 97
    PadRow(0x180, 0x3D8, {{1, 0x4CC, 1}}),  // GPIO 98
    PadRow(0x184, 0x3DC, {{1, 0x4D0, 1}}),  // GPIO 99
    PadRow(0x188, 0x3E0, {{0, 0x500, 0}}),  // GPIO 100
    PadRow(0x13C, 0x3AC, {{0, 0x704, 3}}),  // GPIO 101
    PadRow(0x18C, 0x3E4, {}),  // GPIO 102
    PadRow(0x190, 0x3E8, {}),  // GPIO 103
    PadRow(0x194, 0x3EC, {}),  // GPIO 104
    PadRow(0x198, 0x3F0, {}),  // GPIO 105
    PadRow(0x19C, 0x3F4, {{0, 0x4CC, 2}}),  // GPIO 106
    PadRow(0x1A0, 0x3F8, {{0, 0x4D0, 2}}),  // GPIO 107
    PadRow(0x1A4, 0x3FC, {{0, 0x5E4, 2}}),  // GPIO 108
    PadRow(0x1A8, 0x400, {{0, 0x4D4, 2}}),  // GPIO 109
    PadRow(0x1AC, 0x404, {{0, 0x4C4, 4}}),  // GPIO 110
    PadRow(0x1B0, 0x408, {{0, 0x4C8, 4}, {3, 0x4F0, 1}}),  // GPIO 111
    PadRow(0x1B4, 0x40C, {{2, 0x528, 0}}),  // GPIO 112
    PadRow(0x1B8, 0x410, {}),  // GPIO 113
    PadRow(0x1BC, 0x414, {}),  // GPIO 114
    PadRow(0x1C0, 0x418, {}),  // GPIO 115
    PadRow(0x1C4, 0x41C, {}),  // GPIO 116
    PadRow(0x1C8, 0x420, {{7, 0x4E8, 1}}),  // GPIO 117
    PadRow(0x1CC, 0x424, {}),  // GPIO 118
    PadRow(0x1D0, 0x428, {{3, 0x528, 1}}),  // GPIO 119
    PadRow(0x1D4, 0x42C, {}),  // GPIO 120
    PadRow(0x1D8, 0x430, {{4, 0x510, 1}}),  // GPIO 121
    PadRow(0x1DC, 0x434, {}),  // GPIO 122
    PadRow(0x1E0, 0x438, {{6, 0x554, 1}}),  // GPIO 123
    PadRow(0x1E4, 0x43C, {}),  // GPIO 124
    PadRow(0x1E8, 0x440, {}),  // GPIO 125
    PadRow(0x1EC, 0x444, {{0, 0x530, 1}, {7, 0x508, 0}}),  // GPIO 126
    PadRow(0x1F0, 0x448, {{1, 0x554, 0}}),  // GPIO 127
    PadRow(0x1F4, 0x44C, {{6, 0x538, 0}}),  // GPIO 128
    PadRow(0x1F8, 0x450, {{0, 0x4E4, 1}, {7, 0x51C, 0}}),  // GPIO 129
    PadRow(0x1FC, 0x454, {}),  // GPIO 130
    PadRow(0x200, 0x458, {{2, 0x4F8, 1}}),  // GPIO 131
    PadRow(0x204, 0x45C, {}),  // GPIO 132
    PadRow(0x208, 0x460, {}),  // GPIO 133
    PadRow(0x20C, 0x464, {{2, 0x4E8, 0}}),  // GPIO 134
    PadRow(0x210, 0x468, {}),  // GPIO 135
    PadRow(0x214, 0x46C, {{6, 0x52C, 0}}),  // GPIO 136
    PadRow(0x218, 0x470, {{3, 0x520, 1}}),  // GPIO 137
    PadRow(0x21C, 0x474, {}),  // GPIO 139
    PadRow(0x220, 0x478, {}),  // GPIO 140
    PadRow(0x224, 0x47C, {{4, 0x548, 1}, {7, 0x530, 0}}),  // GPIO 141
    PadRow(0x228, 0x480, {}),  // GPIO 142
    PadRow(0x22C, 0x484, {}),  // GPIO 143
    PadRow(0x230, 0x488, {}),  // GPIO 144
    PadRow(0x234, 0x48C, {{3, 0x550, 1}, {4, 0x508, 1}}),  // GPIO 145
    PadRow(0x238, 0x490, {}),  // GPIO 172
    PadRow(0x23C, 0x494, {{3, 0x4C4, 2}}),  // GPIO 176
    PadRow(0x240, 0x498, {{0, 0x550, 0}, {3, 0x4C8, 2}, {4, 0x540, 1}}),  // GPIO 177
    PadRow(0x244, 0x49C, {{0, 0x4FC, 0}}),  // GPIO 179
    PadRow(0x248, 0x4A0, {{1, 0x4EC, 2}}),  // GPIO 180
    PadRow(0x24C, 0x4A4, {}),  // GPIO 181
    PadRow(0x250, 0x4A8, {}),  // GPIO 182
    PadRow(0x254, 0x4AC, {{1, 0x4E4, 0}}),  // GPIO 194
    PadRow(0x258, 0x4B0, {}),  // GPIO 195
    PadRow(0x25C, 0x4B4, {{1, 0x4F4, 1}, {3, 0x4C4, 0}}),  // GPIO 200
    PadRow(0x260, 0x4B8, {{3, 0x4C8, 0}}),  // GPIO 201
    PadRow(0x264, 0x4BC, {}),  // GPIO 203
    PadRow(0x268, 0x4C0, {}),  // GPIO 206
};

constexpr ImxGpioToRow GpioToRow{
      0,   1,   2,   3,   4,   5,   6,   7,   8,   9,  10,  11,  12,  13,  14,  15,  // GPIO 0-15
     16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  // GPIO 16-31
     32,  33,  34,  35,  36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,  // GPIO 32-47
     48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,  // GPIO 48-63
     64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  // GPIO 64-79
     80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,  95,  // GPIO 80-95
     96,  97,  98,  99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,  // GPIO 96-111
    112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127,  // GPIO 112-127
    128, 129, 130, 131, 132, 133, 134, 135, 136, 137,  -1, 138, 139, 140, 141, 142,  // GPIO 128-143
    143, 144,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  // GPIO 144-159
     -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1, 145,  -1,  -1,  -1,  // GPIO 160-175
    146, 147,  -1, 148, 149, 150, 151,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  // GPIO 176-191
     -1,  -1, 152, 153,  -1,  -1,  -1,  -1, 154, 155,  -1, 156,  -1,  -1, 157,  -1,  // GPIO 192-207
     -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  -1,  // GPIO 208-223
};
static_assert(ImxPadTableConsistent(Pads, GpioToRow, 7));

// SODIMM pins 59 and 67 are wired to both pads of a pair: whichever side becomes the GPIO, the
// other lets go.
constexpr std::array<ImxSharedPin, 4> SharedPins{{
    {0x100008, true, 117, ImxCompanionStep::ReleaseFunctionFirst},
    {0x100075, true, 8, ImxCompanionStep::ReleaseFunctionFirst},
    {0x10000B, true, 116, ImxCompanionStep::ReleaseFunctionFirst},
    {0x100074, true, 11, ImxCompanionStep::ReleaseFunctionFirst},
}};

constexpr ConnectorTable Sodimm{SodimmTable, 0};
constexpr ConnectorTable None{};

}  // namespace

// One table for SODIMM and MXM pins; there is no extension connector.
const ImxModuleTables Imx7ZentaroTables{{Sodimm, None, Sodimm}, {Pads, &GpioToRow}, SharedPins};
