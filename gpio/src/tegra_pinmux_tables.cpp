// The Tegra 2 pin groups and the Tegra 3 pin registers, from the SoCs' multiplexing data.
#include "tegra_tables.h"

#include "keyword_tables.h"

namespace {

constexpr TegraGroupField None = TegraNoField;

}  // namespace

// GPIO number -> group index; 0 ("--") for the GPIOs no group holds.
constexpr std::array<std::uint8_t, Tegra2GroupedGpios> TegraGpioToGroup{
    12,  17,  59,  59,  59,  59,  25,  27,  20,  20,  88, 80, 26, 26, 26, 26,   // 0-15
    17,  87,  8,   8,   1,   1,   86,  23,  53,  56,  12, 55, 54, 16, 14, 14,   // 16-31
    45,  44,  43,  42,  41,  40,  39,  38,  37,  36,  94, 93, 92, 91, 90, 89,   // 32-47
    3,   3,   3,   3,   3,   3,   3,   3,   4,   4,   4,  4,  6,  6,  6,  6,    // 48-63
    3,   3,   5,   2,   2,   3,   2,   3,   22,  83,  22, 34, 33, 62, 61, 20,   // 64-79
    3,   3,   3,   3,   3,   77,  76,  20,  13,  13,  13, 13, 13, 13, 13, 13,   // 80-95
    103, 102, 101, 100, 99,  98,  49,  50,  60,  60,  60, 60, 82, 84, 35, 108,  // 96-111
    10,  11,  11,  11,  11,  10,  10,  10,  58,  58,  58, 58, 57, 57, 57, 57,   // 112-127
    63,  63,  52,  52,  52,  52,  52,  51,  65,  65,  65, 96, 96, 96, 96, 64,   // 128-143
    64,  64,  64,  64,  64,  64,  64,  64,  13,  67,  15, 15, 16, 47, 47, 5,    // 144-159
    28,  28,  28,  28,  28,  28,  28,  95,  9,   9,   9,  9,  29, 29, 29, 78,   // 160-175
    32,  31,  74,  75,  110, 109, 18,  18,  68,  69,  70, 70, 71, 72, 72, 73,   // 176-191
    7,   7,   7,   7,   107, 107, 107, 107, 107, 107, 85, 79, 81, 48, 66, 66,   // 192-207
    21,  21,  21,  21,  30,  30,  30,  30,  48,  12,  46, 46, 12, 12, 0,  0,    // 208-223
};

// Per group, by group index. The LCD groups have no pull field of their own: theirs is the
// field of the pull group that holds their pins.
constexpr TegraGroupFields TegraGroupMux{{
    None,    {0, 14}, {0, 24}, {0, 22},
    {0, 20}, {0, 16}, {0, 12}, {0, 8},  // -- RM ATA ATC ATD ATB ATE UDA
    {0, 6},  {0, 4},  {0, 2},  {0, 0},
    {1, 30}, {1, 28}, {1, 26}, {1, 22},  // UAD UAC UAB UAA DTE DTD DTC DTB
    {1, 20}, {1, 18}, {1, 16}, {1, 8},
    {1, 2},  {1, 0},  {2, 30}, {2, 28},  // DTA UCB UCA OWC GMC GMA GMD GMB
    {2, 0},  {3, 14}, {3, 12}, {3, 10},
    {3, 4},  {3, 2},  {3, 0},  {4, 28},  // DDC SDD SDC SDB GPU GPV GME LM1
    {4, 26}, {4, 24}, {4, 22}, {4, 14},
    {5, 18}, {5, 16}, {5, 14}, {5, 12},  // LM0 LVS LHS LDC LD9 LD8 LD7 LD6
    {5, 10}, {5, 8},  {5, 6},  {5, 4},
    {5, 2},  {5, 0},  {6, 30}, {6, 22},  // LD5 LD4 LD3 LD2 LD1 LD0 DTF PTA
    {6, 18}, {6, 16}, {6, 14}, {0, 28},
    {0, 26}, {1, 14}, {1, 12}, {1, 10},  // PMC LDI LPP KBCE KBCF SLXK SLXD SLXC
    {1, 6},  {2, 26}, {2, 24}, {2, 22},
    {2, 20}, {2, 18}, {2, 16}, {2, 14},  // SLXA DAP4 DAP3 DAP2 DAP1 IRRX IRTX KBCC
    {2, 12}, {2, 10}, {2, 8},  {2, 6},
    {3, 30}, {3, 28}, {3, 26}, {3, 24},  // KBCB KBCA I2CP CSUS SPIA SPIB SPIC SPID
    {3, 22}, {3, 20}, {3, 18}, {3, 16},
    {3, 8},  {3, 6},  {4, 30}, {4, 20},  // SPIE SPIF SPIG SPIH SPDI SPDO LVP0 LSC1
    {4, 18}, {4, 16}, {4, 12}, {4, 10},
    {4, 8},  {4, 6},  {4, 4},  {4, 2},  // LSC0 LSCK LCSN LSPI LSDA LSDI LPW2 LPW1
    {4, 0},  {5, 30}, {5, 28}, {5, 26},
    {5, 24}, {5, 22}, {5, 20}, {6, 28},  // LPW0 LD15 LD14 LD13 LD12 LD11 LD10 GPU7
    {6, 26}, {6, 20}, {6, 10}, {6, 8},
    {6, 6},  {6, 4},  {6, 2},  {6, 0},  // KBCD CRTP LHP0 LVP1 LHP2 LHP1 LD17 LD16
    None,    None,    None,    {0, 30},
    {1, 4},  {2, 4},  {2, 2},  None,  // DAC3 DAC2 DAC1 SDIO1 HDINT CDEV2 CDEV1 DAP4M
    None,    None,    None,    None,  // DAP3M DAP2M DAP1M
}};

constexpr TegraGroupFields TegraGroupPull{{
    None,    {1, 0},  {0, 0},  {0, 4},
    {0, 6},  {0, 2},  {0, 8},  {4, 16},  // -- RM ATA ATC ATD ATB ATE UDA
    {3, 6},  {3, 4},  {3, 2},  {3, 0},
    {0, 26}, {0, 24}, {0, 22}, {0, 20},  // UAD UAC UAB UAA DTE DTD DTC DTB
    {0, 18}, {3, 10}, {3, 8},  {4, 30},
    {4, 24}, {4, 20}, {4, 26}, {4, 22},  // DTA UCB UCA OWC GMC GMA GMD GMB
    {4, 28}, {3, 30}, {3, 28}, None,
    {1, 20}, {0, 30}, {2, 24}, {3, 22},  // DDC SDD SDC SDB GPU GPV GME LM1
    {3, 22}, {3, 22}, {3, 22}, {3, 20},
    {3, 12}, {3, 12}, {3, 12}, {3, 12},  // LM0 LVS LHS LDC LD9 LD8 LD7 LD6
    {3, 12}, {3, 12}, {3, 12}, {3, 12},
    {3, 12}, {3, 12}, {0, 28}, {1, 4},  // LD5 LD4 LD3 LD2 LD1 LD0 DTF PTA
    None,    {3, 18}, {3, 18}, {4, 2},
    {4, 0},  {1, 30}, {1, 28}, {1, 26},  // PMC LDI LPP KBCE KBCF SLXK SLXD SLXC
    {1, 22}, {0, 16}, {0, 14}, {0, 12},
    {0, 10}, {2, 22}, {2, 20}, {1, 12},  // SLXA DAP4 DAP3 DAP2 DAP1 IRRX IRTX KBCC
    {1, 10}, {1, 8},  {1, 2},  {3, 24},
    {2, 4},  {2, 6},  {2, 8},  {2, 10},  // KBCB KBCA I2CP CSUS SPIA SPIB SPIC SPID
    {2, 12}, {2, 14}, {2, 16}, {2, 18},
    {1, 16}, {1, 18}, {3, 22}, {3, 20},  // SPIE SPIF SPIG SPIH SPDI SPDO LVP0 LSC1
    {3, 22}, {3, 20}, {3, 20}, {3, 22},
    {3, 20}, {3, 20}, {3, 20}, {3, 20},  // LSC0 LSCK LCSN LSPI LSDA LSDI LPW2 LPW1
    {3, 20}, {3, 12}, {3, 12}, {3, 12},
    {3, 12}, {3, 12}, {3, 12}, {1, 6},  // LPW0 LD15 LD14 LD13 LD12 LD11 LD10 GPU7
    {1, 14}, {1, 24}, {3, 16}, {3, 16},
    {3, 14}, {3, 14}, {3, 12}, {3, 12},  // KBCD CRTP LHP0 LVP1 LHP2 LHP1 LD17 LD16
    None,    None,    None,    {4, 18},
    {3, 22}, {2, 2},  {2, 0},  None,  // DAC3 DAC2 DAC1 SDIO1 HDINT CDEV2 CDEV1 DAP4M
    None,    None,    None,    None,  // DAP3M DAP2M DAP1M
}};

constexpr TegraGroupFields TegraGroupTristate{{
    None,    {0, 25}, {0, 0},  {0, 2},
    {0, 3},  {0, 1},  {1, 25}, {3, 13},  // -- RM ATA ATC ATD ATB ATE UDA
    {1, 21}, {1, 20}, {1, 19}, {1, 18},
    {0, 15}, {0, 14}, {0, 13}, {0, 12},  // UAD UAC UAB UAA DTE DTD DTC DTB
    {0, 11}, {1, 23}, {1, 22}, {0, 31},
    {0, 29}, {0, 28}, {1, 30}, {1, 29},  // DTA UCB UCA OWC GMC GMA GMD GMB
    {1, 31}, {1, 2},  {1, 1},  {3, 15},
    {0, 16}, {0, 17}, {1, 0},  {2, 25},  // DDC SDD SDC SDB GPU GPV GME LM1
    {2, 24}, {2, 26}, {3, 7},  {2, 30},
    {2, 9},  {2, 8},  {2, 7},  {2, 6},  // LM0 LVS LHS LDC LD9 LD8 LD7 LD6
    {2, 5},  {2, 4},  {2, 3},  {2, 2},
    {2, 1},  {2, 0},  {3, 12}, {0, 24},  // LD5 LD4 LD3 LD2 LD1 LD0 DTF PTA
    {0, 23}, {3, 6},  {3, 8},  {0, 26},
    {0, 27}, {1, 7},  {1, 6},  {1, 5},  // PMC LDI LPP KBCE KBCF SLXK SLXD SLXC
    {1, 3},  {0, 10}, {0, 9},  {0, 8},
    {0, 7},  {0, 20}, {0, 19}, {1, 26},  // SLXA DAP4 DAP3 DAP2 DAP1 IRRX IRTX KBCC
    {0, 21}, {0, 22}, {0, 18}, {0, 6},
    {1, 10}, {1, 11}, {1, 12}, {1, 13},  // KBCB KBCA I2CP CSUS SPIA SPIB SPIC SPID
    {1, 14}, {1, 15}, {1, 16}, {1, 17},
    {1, 8},  {1, 9},  {2, 21}, {2, 28},  // SPIE SPIF SPIG SPIH SPDI SPDO LVP0 LSC1
    {2, 27}, {2, 29}, {2, 31}, {3, 0},
    {3, 1},  {3, 2},  {3, 5},  {3, 4},  // LSC0 LSCK LCSN LSPI LSDA LSDI LPW2 LPW1
    {3, 3},  {2, 15}, {2, 14}, {2, 13},
    {2, 12}, {2, 11}, {2, 10}, {3, 11},  // LPW0 LD15 LD14 LD13 LD12 LD11 LD10 GPU7
    {3, 10}, {3, 14}, {2, 18}, {2, 22},
    {2, 20}, {2, 19}, {2, 17}, {2, 16},  // KBCD CRTP LHP0 LVP1 LHP2 LHP1 LD17 LD16
    None,    None,    None,    {0, 30},
    {2, 23}, {0, 5},  {0, 4},  None,  // DAC3 DAC2 DAC1 SDIO1 HDINT CDEV2 CDEV1 DAP4M
    None,    None,    None,    None,  // DAP3M DAP2M DAP1M
}};

// GPIO number -> multiplexer register index.
constexpr std::array<std::uint8_t, Tegra3PinGpios> Tegra3GpioToRegister{
    199, 95,  214, 217, 215, 216, 228, 229, 141, 142, 36,  37,  233, 232, 231, 230,  // 0-15
    96,  28,  90,  89,  105, 104, 29,  112, 235, 234, 67,  236, 237, 74,  87,  88,   // 16-31
    41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  54,  55,  56,   // 32-47
    124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139,  // 48-63
    144, 145, 146, 122, 147, 113, 123, 114, 117, 38,  118, 39,  40,  92,  91,  140,  // 64-79
    115, 116, 121, 119, 120, 213, 212, 143, 75,  76,  77,  78,  79,  80,  81,  82,   // 80-95
    57,  58,  59,  60,  61,  62,  63,  64,  206, 207, 208, 209, 33,  31,  34,  68,   // 96-111
    7,   0,   1,   2,   3,   4,   5,   6,   12,  13,  14,  15,  106, 107, 108, 109,  // 112-127
    191, 192, 193, 194, 195, 196, 197, 198, 175, 176, 177, 178, 179, 180, 181, 182,  // 128-143
    183, 184, 185, 186, 187, 188, 189, 190, 85,  86,  83,  84,  73,  148, 149, 151,  // 144-159
    97,  98,  99,  100, 101, 102, 103, 172, 16,  17,  24,  25,  69,  70,  71,  72,   // 160-175
    65,  66,  226, 227, 211, 26,  93,  94,  218, 219, 221, 220, 222, 223, 224, 225,  // 176-191
    8,   9,   10,  11,  20,  21,  22,  23,  18,  19,  30,  32,  35,  200, 173, 174,  // 192-207
    152, 153, 154, 155, 156, 157, 158, 159, 163, 164, 165, 166, 167, 168, 169, 170,  // 208-223
    161, 162, 171, 160, 150, 27,  246, 247, 238, 239, 240, 241, 242, 243, 244, 245,  // 224-239
    110, 111, 210, 248,                                                              // 240-243
};

namespace {

using pin_values::TegraGroupNames;

constexpr bool FieldIs(const TegraGroupField& field, unsigned reg, unsigned bit) {
    return field.reg == reg && field.bit == bit;
}

// GPIO 0 sits in DTE, GPIO 1 in UCB, GPIO 2 to 5 in DAP2, with DAP2's fields where the SoC
// puts them.
constexpr std::size_t Dap2 = 59;
static_assert(TegraGroupNames[TegraGpioToGroup[0]] == u"DTE" && TegraGpioToGroup[0] == 12);
static_assert(TegraGroupNames[TegraGpioToGroup[1]] == u"UCB" && TegraGpioToGroup[1] == 17);
static_assert(TegraGpioToGroup[2] == Dap2 && TegraGpioToGroup[3] == Dap2 && TegraGpioToGroup[4] == Dap2 &&
              TegraGpioToGroup[5] == Dap2 && TegraGroupNames[Dap2] == u"DAP2");
static_assert(FieldIs(TegraGroupMux[Dap2], 2, 22) && FieldIs(TegraGroupPull[Dap2], 0, 12) &&
              FieldIs(TegraGroupTristate[Dap2], 0, 8));
static_assert(Tegra3GpioToRegister[0] == 199 && Tegra3GpioToRegister[1] == 95 && Tegra3GpioToRegister[2] == 214);

// Group 0 has no fields; every present field lies inside its bank (tristate: 4 registers of
// single bits; function: 7 and pull: 5 registers of 2-bit fields on even bits); no two groups
// share a function or tristate field.
constexpr bool GroupFieldsConsistent() {
    if (TegraGroupMux[0].Present() || TegraGroupPull[0].Present() || TegraGroupTristate[0].Present()) return false;
    for (std::size_t a = 0; a < TegraGroupCount; ++a) {
        const TegraGroupField mux = TegraGroupMux[a], pull = TegraGroupPull[a], tri = TegraGroupTristate[a];
        if (mux.Present() && (mux.reg >= 7 || mux.bit % 2 != 0 || mux.bit > 30)) return false;
        if (pull.Present() && (pull.reg >= 5 || pull.bit % 2 != 0 || pull.bit > 30)) return false;
        if (tri.Present() && (tri.reg >= 4 || tri.bit > 31)) return false;
        for (std::size_t b = a + 1; b < TegraGroupCount; ++b) {
            if (mux.Present() && FieldIs(TegraGroupMux[b], mux.reg, mux.bit)) return false;
            if (tri.Present() && FieldIs(TegraGroupTristate[b], tri.reg, tri.bit)) return false;
        }
    }
    for (const std::uint8_t group : TegraGpioToGroup)
        if (group >= TegraGroupCount) return false;
    return true;
}
static_assert(GroupFieldsConsistent());

// Registers 0 to 248 of the window; no two pins share one.
constexpr bool PinRegistersDistinct() {
    std::array<bool, 256> used{};
    for (const std::uint8_t reg : Tegra3GpioToRegister) {
        if (reg > 248 || used[reg]) return false;
        used[reg] = true;
    }
    return true;
}
static_assert(PinRegistersDistinct());

}  // namespace
