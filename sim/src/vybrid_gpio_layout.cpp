// The Vybrid VF5xx/VF6xx of the module: where its I2C controllers' lines can be routed.
#include <array>

#include "sim/vybrid_gpio_layout.h"

namespace sim {
namespace {

constexpr I2cLine kScl = I2cLine::Scl;
constexpr I2cLine kSda = I2cLine::Sda;

// Controller index, line, pad (= GPIO), I2C mode of the pad, boot routing, SODIMM pin. I2C0 on
// PTB14/PTB15 (ALT2), PTA12 (ALT7), PTE19/PTE20 (ALT5); I2C1 on PTB16/PTB17 (ALT2), PTA17
// (ALT7), PTE27/PTE28 (ALT5); I2C2 on PTD28/PTD27 (ALT3); I2C3 on PTA30/PTA31 (ALT5).
constexpr std::array<I2cPadWire, 14> kVybridI2cPads{{
    {0, kScl, 36, 2, true, 196},
    {0, kSda, 37, 2, true, 194},
    {0, kScl, 5, 7, false, 102},
    {0, kScl, 124, 5, false, 74},
    {0, kSda, 125, 5, false, 50},
    {1, kScl, 38, 2, true, 63},
    {1, kSda, 39, 2, true, 55},
    {1, kScl, 7, 7, false, 134},
    {1, kScl, 132, 5, false, 78},
    {1, kSda, 133, 5, false, 72},
    {2, kScl, 66, 3, true, 104},
    {2, kSda, 67, 3, true, 107},
    {3, kScl, 20, 5, true, 37},
    {3, kSda, 21, 5, true, 29},
}};

}  // namespace

std::span<const I2cPadWire> VybridI2cPads() { return kVybridI2cPads; }

}  // namespace sim
