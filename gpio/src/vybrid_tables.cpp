// Vybrid pad data: the GPIO-to-pad table, the alternate functions of every pad and the SODIMM
// connector of the Zentaro Vybrid modules.
#include "vybrid_tables.h"

#include <initializer_list>

#include "connector_pins.h"

namespace {

// Pad k carries GPIO k for the 135 pads; GPIO 135 to 159 have a port bit but no pad.
constexpr std::array<std::int32_t, VybridGpioCount> MakeGpioToPad() {
    std::array<std::int32_t, VybridGpioCount> table{};
    for (std::size_t gpio = 0; gpio < table.size(); ++gpio)
        table[gpio] = gpio < VybridPadCount ? static_cast<std::int32_t>(gpio) : -1;
    return table;
}

// An alternate function's input selection: pad, function, input-select register (offset in
// the multiplexer window), value.
struct InputSelect {
    std::uint32_t pad;
    std::uint32_t function;
    std::uint32_t offset;
    std::int32_t value;
};

// Buffer and pull settings that an alternate function makes (-1 keeps the field).
struct FunctionOptions {
    std::uint32_t pad;
    std::uint32_t function;
    std::int32_t openDrain, pullSelect, pullEnable, pullOrKeeper, outputBuffer, inputBuffer;
};

constexpr VybridAltFnRow KeepAll{-1, -1, -1, -1, -1, -1, -1, -1};

constexpr VybridAltFnTable MakeAltFns(std::initializer_list<InputSelect> selects,
                                      std::initializer_list<FunctionOptions> options) {
    VybridAltFnTable table{};
    for (auto& pad : table)
        for (VybridAltFnRow& row : pad) row = KeepAll;
    for (const InputSelect& select : selects) {
        VybridAltFnRow& row = table[select.pad][select.function - 1];
        row.selectValue = select.value;
        row.selectOffset = static_cast<std::int32_t>(select.offset - VybridInputSelectBase);
    }
    for (const FunctionOptions& o : options) {
        VybridAltFnRow& row = table[o.pad][o.function - 1];
        row.openDrain = o.openDrain;
        row.pullSelect = o.pullSelect;
        row.pullEnable = o.pullEnable;
        row.pullOrKeeper = o.pullOrKeeper;
        row.outputBuffer = o.outputBuffer;
        row.inputBuffer = o.inputBuffer;
    }
    return table;
}

// Every input selection lies in the select registers, past the pad registers, word-aligned;
// values and settings fit their fields.
constexpr bool AltFnsConsistent(const VybridAltFnTable& table) {
    for (const auto& pad : table) {
        for (const VybridAltFnRow& row : pad) {
            if ((row.selectValue == -1) != (row.selectOffset == -1)) return false;
            if (row.selectOffset != -1 &&
                (row.selectOffset < 0 || row.selectOffset % 4 != 0 ||
                 VybridInputSelectBase + static_cast<DWORD>(row.selectOffset) >= VybridIomuxWindowBytes))
                return false;
            if (row.pullSelect < -1 || row.pullSelect > static_cast<std::int32_t>(VybridPad.options.pullSelect.Max()))
                return false;
        }
    }
    return true;
}

}  // namespace

constexpr std::array<std::int32_t, VybridGpioCount> VybridGpioToPad = MakeGpioToPad();
static_assert(VybridGpioToPad[134] == 134 && VybridGpioToPad[135] == -1 && VybridGpioToPad[159] == -1);

// Input selections of the SoC's multiplexing data (modes 1 to 7; mode 0 is the GPIO).
constexpr VybridAltFnTable VybridAltFns = MakeAltFns(
    {
        {0, 2, 0x2F0, 0},   {1, 7, 0x354, 0},   {2, 3, 0x2F0, 1},   {3, 2, 0x2EC, 0},   {3, 6, 0x2F4, 0},
        {3, 7, 0x35C, 0},   {4, 7, 0x358, 0},   {5, 2, 0x2EC, 1},   {5, 7, 0x33C, 0},   {6, 5, 0x370, 0},
        {6, 7, 0x340, 0},   {7, 7, 0x344, 0},   {8, 3, 0x334, 0},   {8, 7, 0x348, 0},   {9, 3, 0x338, 0},
        {9, 7, 0x374, 0},   {10, 6, 0x394, 0},  {11, 5, 0x364, 0},  {11, 6, 0x390, 0},  {12, 5, 0x368, 0},
        {12, 6, 0x34C, 0},  {13, 5, 0x36C, 0},  {13, 6, 0x350, 0},  {20, 7, 0x394, 1},  {21, 7, 0x390, 1},
        {22, 5, 0x364, 1},  {23, 5, 0x368, 1},  {24, 5, 0x36C, 1},  {26, 2, 0x380, 0},  {26, 5, 0x3A8, 0},
        {27, 2, 0x37C, 0},  {27, 5, 0x3A4, 0},  {28, 7, 0x38C, 0},  {29, 2, 0x378, 0},  {29, 7, 0x388, 0},
        {30, 1, 0x32C, 0},  {30, 3, 0x334, 1},  {30, 5, 0x3A4, 1},  {31, 1, 0x330, 0},  {31, 3, 0x338, 1},
        {32, 5, 0x3A4, 2},  {32, 7, 0x2F4, 1},  {34, 7, 0x308, 0},  {36, 2, 0x33C, 1},  {37, 2, 0x340, 1},
        {37, 7, 0x3AC, 0},  {38, 2, 0x344, 1},  {39, 2, 0x348, 1},  {40, 2, 0x2EC, 2},  {44, 5, 0x3A8, 1},
        {45, 2, 0x32C, 1},  {45, 4, 0x310, 0},  {45, 7, 0x398, 0},  {46, 2, 0x330, 1},  {46, 4, 0x30C, 0},
        {46, 7, 0x39C, 0},  {47, 2, 0x380, 1},  {47, 4, 0x314, 0},  {47, 7, 0x3A0, 0},  {48, 2, 0x37C, 1},
        {48, 4, 0x318, 0},  {49, 4, 0x31C, 0},  {50, 2, 0x378, 1},  {50, 3, 0x300, 0},  {50, 4, 0x320, 0},
        {51, 3, 0x2FC, 0},  {51, 4, 0x328, 0},  {52, 4, 0x324, 0},  {53, 3, 0x2F8, 0},  {54, 3, 0x310, 1},
        {54, 6, 0x354, 1},  {55, 3, 0x30C, 1},  {55, 6, 0x35C, 1},  {56, 3, 0x314, 1},  {56, 6, 0x358, 1},
        {57, 3, 0x318, 1},  {57, 5, 0x370, 1},  {58, 3, 0x31C, 1},  {58, 5, 0x364, 2},  {59, 3, 0x320, 1},
        {59, 5, 0x368, 2},  {60, 3, 0x328, 1},  {61, 3, 0x324, 1},  {61, 5, 0x36C, 2},  {62, 5, 0x374, 1},
        {66, 3, 0x34C, 1},  {67, 3, 0x350, 1},  {71, 4, 0x304, 1},  {71, 6, 0x38C, 1},  {72, 4, 0x308, 1},
        {72, 6, 0x388, 1},  {74, 6, 0x384, 0},  {75, 4, 0x33C, 2},  {76, 4, 0x340, 2},  {77, 4, 0x344, 2},
        {78, 4, 0x348, 2},  {79, 2, 0x38C, 2},  {80, 2, 0x388, 2},  {82, 2, 0x384, 1},  {84, 3, 0x300, 1},
        {85, 3, 0x2FC, 1},  {87, 3, 0x2F8, 1},  {88, 6, 0x360, 0},  {93, 2, 0x380, 2},  {93, 3, 0x398, 1},
        {94, 2, 0x37C, 2},  {94, 3, 0x39C, 1},  {95, 3, 0x3A0, 1},  {96, 2, 0x378, 2},  {104, 1, 0x360, 1},
        {124, 5, 0x33C, 3}, {125, 5, 0x340, 3}, {132, 5, 0x344, 3}, {133, 5, 0x348, 3}, {134, 1, 0x3AC, 1},
    },
    {
        // UART3_TX on PTA20 takes a 100 kOhm pull-up; the audio clock input and the RMII clock
        // input take the input buffer, the audio clock with the output off.
        {10, 6, -1, 2, 1, 1, -1, -1},
        {3, 2, -1, -1, -1, -1, 0, 1},
        {0, 2, -1, -1, -1, -1, -1, 1},
    });
static_assert(AltFnsConsistent(VybridAltFns));
static_assert(VybridAltFns[10][5].selectOffset == 168 && VybridAltFns[3][1].selectOffset == 0 &&
              VybridAltFns[0][1].selectOffset == 4);

// SODIMM pin: GPIO, and a second GPIO where two pads share the pin.
constexpr VybridSodimmTable VybridSodimm = ConnectorTableOf<VybridSodimmRows>({
    {19, 27},   {21, 26},   {22, 104}, {23, 10},  {24, 25},   {25, 35},   {27, 34},     {28, 30},     {29, 21},
    {30, 23},   {31, 11},   {32, 82},  {33, 33},  {34, 81},   {35, 32},   {36, 80},     {37, 20},     {38, 79},
    {43, 42},   {44, 109},  {45, 41},  {46, 121}, {47, 14},   {48, 123},  {49, 17},     {50, 125},    {51, 18},
    {52, 112},  {53, 19},   {54, 113}, {55, 39},  {56, 107},  {57, 116},  {58, 131},    {59, 52, 22}, {60, 130},
    {61, 117},  {62, 122},  {63, 38},  {64, 115}, {65, 40},   {66, 114},  {67, 51, 31}, {68, 105},    {69, 64},
    {70, 129},  {71, 45},   {72, 133}, {73, 43},  {74, 124},  {75, 91},   {76, 128},    {77, 44},     {78, 132},
    {79, 49},   {80, 120},  {81, 29},  {82, 106}, {85, 53},   {86, 84},   {88, 87},     {89, 2},      {90, 85},
    {92, 86},   {93, 98},   {94, 28},  {95, 103}, {96, 134},  {97, 50},   {98, 46},     {99, 65},     {100, 92},
    {101, 47},  {102, 5},   {103, 48}, {104, 66}, {105, 96},  {106, 63},  {107, 67},    {127, 68},    {129, 83},
    {131, 108}, {133, 88},  {134, 7},  {135, 89}, {136, 126}, {137, 102}, {138, 127},   {140, 118},   {142, 119},
    {144, 110}, {146, 111}, {184, 69}, {186, 70}, {188, 90},  {190, 15},  {192, 16},    {194, 37},    {196, 36},
});
static_assert(PopulatedRows(VybridSodimm) == 99);

namespace {

constexpr VybridSodimmTable WithEarlyPin102(VybridSodimmTable table) {
    table[102].gpio = MakePinId(PinTypeGpio, 93);
    return table;
}

// Every pin's GPIO has a pad.
constexpr bool SodimmOnPads(const VybridSodimmTable& table) {
    for (const ConnectorRow& row : table)
        for (const PinId gpio : {row.gpio, row.second})
            if (gpio != InvalidPinId && (PinIdType(gpio) != PinTypeGpio || PinIdNumber(gpio) >= VybridPadCount))
                return false;
    return true;
}

}  // namespace

constexpr VybridSodimmTable VybridSodimmEarly = WithEarlyPin102(VybridSodimm);
static_assert(SodimmOnPads(VybridSodimm) && SodimmOnPads(VybridSodimmEarly));
static_assert(VybridSodimm[102].gpio == MakePinId(PinTypeGpio, 5) &&
              VybridSodimmEarly[102].gpio == MakePinId(PinTypeGpio, 93));
