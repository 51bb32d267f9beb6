// The connector tables of the Tegra modules: Zentaro SODIMM on Tegra 2 and Tegra 3, the Tegra 2
// Zentaro's extension connector, Ombrel MXM.
#include <initializer_list>

#include "connector_pins.h"
#include "tegra_tables.h"

namespace {

// Each entry is a connector pin, its GPIO and, where a second pad is wired to the same pin, that
// pad's GPIO. TegraSetAsGpio turns the second pad into an input for the pins in its shared list,
// so the order of the two GPIOs matters: on pin 59, GPIO 12 is the one driven and 93 lets go. A
// GPIO may serve several pins: 64 is on 89, 93 and 99, so a change through one of them shows on
// the others. The highest GPIO here, 221, equals the gpioLimit of the Tegra 2 variant.
constexpr std::initializer_list<ConnectorPin> Tegra2ZentaroPins{
    {19, 19},      {21, 18},      {22, 220},      {23, 200},     {24, 221},      {25, 201},       {27, 199},
    {28, 13},      {29, 17},      {30, 6},        {31, 22},      {32, 9},        {33, 197},       {34, 87},
    {35, 196},     {36, 8},       {37, 198},      {38, 79},      {43, 23},       {44, 73, 177},   {45, 171},
    {46, 39},      {47, 66},      {48, 41},       {49, 209},     {50, 43},       {51, 210},       {52, 44},
    {53, 211},     {54, 45},      {55, 14},       {56, 11},      {57, 96},       {58, 35},        {59, 12, 93},
    {60, 34},      {61, 97},      {62, 40},       {63, 15},      {64, 47},       {65, 95},        {66, 46},
    {67, 7, 92},   {68, 75},      {69, 154},      {70, 33},      {71, 156},      {72, 37},        {73, 0},
    {74, 42},      {75, 153},     {76, 32},       {77, 155},     {78, 36},       {79, 90},        {80, 38},
    {81, 30},      {82, 76},      {85, 94},       {86, 27},      {87, 68},       {88, 24},        {89, 64},
    {90, 25},      {91, 65},      {92, 28},       {93, 64, 176}, {94, 31},       {95, 71, 69},    {96, 152},
    {97, 91},      {98, 29},      {99, 64, 203},  {100, 189},    {101, 88},      {102, 190},      {103, 89},
    {104, 191},    {105, 82},     {106, 84},      {107, 83},     {110, 162},     {111, 78},       {112, 163},
    {113, 77},     {114, 164},    {115, 182},     {116, 165},    {117, 183},     {118, 166},      {119, 16},
    {120, 124},    {121, 1},      {122, 125},     {123, 160},    {124, 126},     {125, 161},      {126, 72},
    {127, 219},    {128, 74},     {129, 178},     {130, 67},     {131, 179},     {132, 70},       {133, 218},
    {134, 188},    {135, 86},     {136, 187, 98}, {137, 85},     {138, 186, 99}, {140, 185, 100}, {142, 184, 101},
    {144, 5, 102}, {146, 4, 103}, {149, 48},      {150, 80},     {151, 49},      {152, 81},       {153, 50},
    {154, 10},     {155, 51},     {156, 202},     {157, 52},     {158, 109},     {159, 53},       {160, 108},
    {161, 54},     {162, 110},    {163, 55},      {164, 204},    {165, 56},      {166, 212},      {167, 57},
    {168, 213},    {169, 58},     {170, 214},     {171, 59},     {172, 215},     {173, 60},       {174, 104},
    {175, 61},     {176, 105},    {177, 62},      {178, 106},    {179, 63},      {180, 107},      {184, 3},
    {186, 2},      {188, 127},    {190, 159},     {192, 208},    {194, 21},      {196, 20},
};

// Where the Tegra 3 Zentaro module differs from the Tegra 2 one.
constexpr std::initializer_list<ConnectorPin> Tegra3ZentaroChanges{
    {22, 239},       {23, 112},       {24, 230},      {25, 115},      {27, 116},      {29, 119},      {31, 118},
    {33, 114},       {35, 113},       {37, 117},      {45, 169},      {47, 146, 224}, {49, 149, 217}, {51, 150, 218},
    {53, 151, 219},  {65, 238, 95},   {69, 237, 154}, {71, 170, 156}, {73, 144},      {75, 181},      {77, 226, 155},
    {79, 197, 90},   {81, 17, 30},    {85, 171, 94},  {86, 195, 27},  {88, 194},      {90, 193},      {92, 192, 28},
    {93, 176},       {94, 231, 31},   {96, 200, 152}, {97, 196, 91},  {98, 201, 29},  {99, 203},      {101, 199, 88},
    {103, 198, 89},  {127, 158},      {133, 157},     {166, 220},     {168, 221},     {170, 222},     {172, 223},
    {190, 147, 225}, {192, 148, 216},
};

// No entry has a second GPIO, so TegraSetAsGpio is done after the first pad on this module.
// ChooseTables binds the resulting table to both the SODIMM and the MXM connector. The highest
// GPIO, 243 on pin 220, matches OmbrelGpioLimit; a larger one needs that limit raised as well.
constexpr std::initializer_list<ConnectorPin> Tegra3OmbrelPins{
    {1, 146},   {2, 166},   {3, 147},   {4, 165},   {5, 148},   {6, 164},   {7, 149},   {8, 163},   {11, 150},
    {13, 128},  {15, 151},  {17, 129},  {26, 68},   {35, 232},  {37, 169},  {63, 65},   {84, 233},  {87, 135},
    {96, 234},  {99, 133},  {110, 112}, {112, 113}, {114, 116}, {116, 115}, {118, 114}, {120, 119}, {122, 117},
    {123, 134}, {124, 118}, {126, 192}, {128, 195}, {130, 194}, {132, 193}, {134, 18},  {135, 144}, {136, 19},
    {138, 182}, {140, 183}, {144, 13},  {146, 12},  {148, 25},  {150, 7},   {152, 24},  {154, 6},   {156, 27},
    {158, 28},  {159, 145}, {160, 15},  {162, 14},  {164, 171}, {173, 143}, {175, 142}, {176, 197}, {177, 141},
    {178, 196}, {179, 140}, {180, 201}, {181, 139}, {183, 138}, {184, 200}, {185, 137}, {186, 199}, {187, 136},
    {188, 198}, {190, 229}, {191, 130}, {193, 224}, {194, 181}, {195, 131}, {196, 106}, {197, 132}, {198, 242},
    {200, 107}, {201, 218}, {202, 105}, {203, 217}, {204, 104}, {205, 173}, {207, 172}, {209, 21},  {211, 20},
    {214, 174}, {215, 85},  {216, 175}, {217, 86},  {220, 243}, {221, 189}, {223, 191}, {225, 188}, {227, 190},
    {229, 202}, {231, 109}, {232, 111}, {233, 108}, {235, 204}, {239, 16},  {243, 11},  {245, 76},  {247, 75},
    {249, 73},  {251, 102}, {253, 103}, {255, 44},  {257, 45},  {259, 46},  {261, 47},  {262, 158}, {263, 96},
    {265, 97},  {269, 100}, {271, 101}, {273, 38},  {274, 157}, {275, 39},  {277, 40},  {279, 41},  {281, 42},
    {283, 43},  {286, 170}, {287, 98},  {289, 99},  {291, 32},  {293, 33},  {295, 34},  {297, 35},  {299, 36},
    {301, 37},
};

}  // namespace

// The extension connector of the Tegra 2 Zentaro module carries the second I2C controller's
// lines on pins 15 (SCL) and 16 (SDA): the pads of GPIO 157 and 158, pin group PTA, whose
// function 0 is I2C2 (the controller's other pads, DDC_SCL and DDC_SDA, are no GPIOs).
constexpr std::array<ConnectorRow, TegraExtensionRows> Tegra2ZentaroExtension =
    ConnectorTableOf<TegraExtensionRows, 1>({{15, 157}, {16, 158}});

// Pins count from 1 and rows from 0, so pin 59 is row 58. Pins absent from the list, such as 1 to
// 18, leave their rows without a GPIO.
constexpr std::array<ConnectorRow, TegraZentaroRows> Tegra2ZentaroConnector =
    ConnectorTableOf<TegraZentaroRows, 1>(Tegra2ZentaroPins);
// The change list must come second, because its entries replace those of the base list. A change
// replaces the whole row, second GPIO included: pin 47 goes from 66 alone to 146 with 224, while
// pin 99 goes from 64 with 203 to 203 alone. An edit to the Tegra 2 list therefore also reaches
// Tegra 3 for every pin without a change entry.
constexpr std::array<ConnectorRow, TegraZentaroRows> Tegra3ZentaroConnector =
    ConnectorTableOf<TegraZentaroRows, 1>(Tegra2ZentaroPins, Tegra3ZentaroChanges);
// Built from its own list alone; nothing is inherited from the Zentaro pins.
constexpr std::array<ConnectorRow, TegraOmbrelRows> Tegra3OmbrelConnector =
    ConnectorTableOf<TegraOmbrelRows, 1>(Tegra3OmbrelPins);

// The first count is of pins with a GPIO, the second of those with a second GPIO as well. Adding
// or removing a pin means updating these numbers, which catches an entry lost or doubled by
// accident.
static_assert(PopulatedRows(Tegra2ZentaroConnector) == 153 && PopulatedRows(Tegra2ZentaroConnector, true) == 12);
// Still 153, since the changes touch only pins the Tegra 2 list already has. Of its 12 second
// GPIOs, pins 93 and 99 lose theirs and 21 other pins gain one: 12 - 2 + 21 = 31.
static_assert(PopulatedRows(Tegra3ZentaroConnector) == 153 && PopulatedRows(Tegra3ZentaroConnector, true) == 31);
// The zero guards the rule that an Ombrel pin has one pad only.
static_assert(PopulatedRows(Tegra3OmbrelConnector) == 127 && PopulatedRows(Tegra3OmbrelConnector, true) == 0);
// Pin 15 must land in row 14, which also proves the numbering from 1.
static_assert(PopulatedRows(Tegra2ZentaroExtension) == 2 &&
              Tegra2ZentaroExtension[14].gpio == MakePinId(PinTypeGpio, 157));
// SODIMM 59: GPIO 12 with GPIO 93 beside it; SODIMM 135: GPIO 86 alone.
static_assert(Tegra2ZentaroConnector[58].gpio == MakePinId(PinTypeGpio, 12) &&
              Tegra2ZentaroConnector[58].second == MakePinId(PinTypeGpio, 93));
// Pin 135 is in the back-end's SharedSodimmPins although it has no second GPIO here; InvalidPinId
// is what makes TegraSetAsGpio stop before touching another pad.
static_assert(Tegra2ZentaroConnector[134].gpio == MakePinId(PinTypeGpio, 86) &&
              Tegra2ZentaroConnector[134].second == InvalidPinId);
