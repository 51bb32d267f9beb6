#include "board_identity.h"

#include <algorithm>
#include <array>

namespace board_tool {
namespace {

// Main ID register without its revision nibble.
enum MainIdPart : std::uint32_t {
    kCortexA5 = 0x410FC05,
    kCortexA7 = 0x410FC07,
    kCortexA9r1 = 0x411FC09,  // Tegra 2
    kCortexA9r2 = 0x412FC09,  // i.MX6 when the SoC query answers, else Tegra 3
};

struct Imx6Variant {
    std::array<std::uint32_t, 2> products;
    std::uint32_t socId;
};
constexpr std::array<Imx6Variant, 4> kImx6Variants{
    {{{14, 16}, 0x200}, {{15, 17}, 0x201}, {{29, 35}, 0x202}, {{27, 28}, 0x203}}};

struct FamilyOf {
    std::uint32_t socId;
    int family;
};
constexpr std::array<FamilyOf, 14> kFamilies{{{2, 1},
                                              {8, 1},
                                              {9, 1},
                                              {17, 1},
                                              {0x411FC09, 2},
                                              {0x412FC09, 2},
                                              {0x500000, 3},
                                              {0x610000, 3},
                                              {0x200, 4},
                                              {0x201, 4},
                                              {0x202, 4},
                                              {0x203, 4},
                                              {0x700000, 5},
                                              {0x710000, 5}}};
constexpr std::array<const char*, 6> kFamilyNames{"unrecognised", "PXA", "Tegra", "Vybrid", "i.MX6", "i.MX7"};

std::uint32_t Imx6SocId(const sim::Profile& profile) {
    if (profile.configBlock.size() < 4) return 0xFFFFFFFF;
    const std::uint32_t product = profile.configBlock[0] | profile.configBlock[1] << 8 | profile.configBlock[2] << 16 |
        std::uint32_t{profile.configBlock[3]} << 24;
    for (const auto& variant : kImx6Variants) {
        if (std::find(variant.products.begin(), variant.products.end(), product) != variant.products.end())
            return variant.socId;
    }
    return 0xFFFFFFFF;
}

std::uint32_t SocId(const sim::Profile& profile) {
    const std::uint32_t part = profile.mainId >> 4;
    switch (part) {
        case kCortexA5:
        case kCortexA7: return profile.socQuery.value_or(part);
        case kCortexA9r2: return profile.socQuery ? Imx6SocId(profile) : part;
        case kCortexA9r1: return part;
        default: return ((part >> 12) & 0xF) == 5 ? part & 0x3F : part;  // the PXA form
    }
}

}  // namespace

BoardIdentity IdentifyBoard(const sim::Profile& profile) {
    const std::uint32_t socId = SocId(profile);
    const auto* known =
        std::find_if(kFamilies.begin(), kFamilies.end(), [&](const FamilyOf& f) { return f.socId == socId; });
    const int family = known == kFamilies.end() ? -1 : known->family;
    return {socId, family, kFamilyNames[family < 0 ? 0 : family]};
}

}  // namespace board_tool
