// The two Tegra SoCs: GPIO banks, pin multiplexer and the pads of their I2C controllers.
#include <array>

#include "sim/tegra_gpio_layout.h"

namespace sim {
namespace {

constexpr I2cLine kScl = I2cLine::Scl;
constexpr I2cLine kSda = I2cLine::Sda;

// Controllers by the profile's index: I2C1 0, I2C2 1, I2C3 2, I2C4 3, the power bus (I2C9) 4.
// Tegra 2: GEN1_I2C (group RM, function I2C1), GEN2_I2C (PTA, I2C2), CAM_I2C (DTF, I2C3), PWR_I2C
// (I2CP); its fourth controller has no GPIO pads.
constexpr std::array<I2cPadWire, 8> kTegra2I2cPads{{
    {0, kScl, 20, 0, true},
    {0, kSda, 21, 0, true},
    {1, kScl, 157, 0, true},
    {1, kSda, 158, 0, true},
    {2, kScl, 218, 0, true},
    {2, kSda, 219, 0, true},
    {4, kScl, 206, 0, true},
    {4, kSda, 207, 0, true},
}};

// Tegra 3: GEN1_I2C (I2C1), GEN2_I2C (I2C2), CAM_I2C (function 1, I2C3), DDC (I2C4), PWR_I2C (I2CPWR).
constexpr std::array<I2cPadWire, 10> kTegra3I2cPads{{
    {0, kScl, 20, 0, true},
    {0, kSda, 21, 0, true},
    {1, kScl, 157, 0, true},
    {1, kSda, 158, 0, true},
    {2, kScl, 217, 1, true},
    {2, kSda, 218, 1, true},
    {3, kScl, 172, 0, true},
    {3, kSda, 173, 0, true},
    {4, kScl, 206, 0, true},
    {4, kSda, 207, 0, true},
}};

constexpr std::uint32_t kCortexA9r1 = 0x411FC09;  // main ID without revision: Tegra 2
constexpr std::uint32_t kCortexA9r2 = 0x412FC09;  // Tegra 3, or an i.MX6 when the SoC query answers

}  // namespace

const TegraSocLayout kTegra2Layout{
    "Tegra 2",     7, 0x80, 0x800, kTegra2PinmuxBase, TegraPinmuxKind::PinGroups, kTegra2Pads, kTegra2PinmuxBits,
    kTegra2I2cPads};
const TegraSocLayout kTegra3Layout{
    "Tegra 3",     8, 0x100, 0x80, kTegra3PinmuxBase, TegraPinmuxKind::PerPin, kTegra3Pads, kTegra3PinmuxBits,
    kTegra3I2cPads};

const TegraSocLayout* TegraLayoutOf(const Profile& profile) {
    const std::uint32_t part = profile.mainId >> 4;
    if (part == kCortexA9r1) return &kTegra2Layout;
    if (part == kCortexA9r2 && !profile.socQuery) return &kTegra3Layout;
    return nullptr;
}

}  // namespace sim
