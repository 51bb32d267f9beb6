// Which i.MX pad multiplexer a profile's SoC has, and where a pad's registers are. The layouts
// themselves are in imx6dl_iomuxc.cpp, imx6q_iomuxc.cpp and imx7d_iomuxc.cpp.
#include "sim/imx_gpio_layout.h"

namespace sim {

const ImxSocLayout* ImxLayoutOf(const Profile& profile) {
    const std::uint32_t part = profile.mainId >> 4;
    if (part == 0x410FC07 && (profile.socQuery == 0x700000u || profile.socQuery == 0x710000u)) return &kImx7Layout;
    // A Cortex-A9 r2 that answers the SoC query and has a configuration block is an i.MX6.
    if (part == 0x412FC09 && profile.socQuery && !profile.configBlock.empty())
        return profile.moduleType == ModuleType::Ombrel ? &kImx6OmbrelLayout : &kImx6ZentaroLayout;
    return nullptr;
}

std::optional<ImxPadAddresses> ImxPadAddressesOf(const ImxSocLayout& layout, std::uint32_t gpio) {
    if (gpio >= layout.pads.size() || !layout.pads[gpio].Present()) return std::nullopt;
    const std::uint64_t window = layout.InLowPowerWindow(gpio) ? layout.lowPowerIomuxBase : layout.iomuxBase;
    return ImxPadAddresses{window + layout.pads[gpio].mux, window + layout.pads[gpio].pad};
}

std::optional<ImxInputSelectSetting> ImxInputSelectOf(const ImxSocLayout& layout, std::uint32_t gpio,
                                                      std::uint32_t mode) {
    const ImxDaisyChain* chain = layout.DaisyChainOf(gpio, mode);
    if (chain == nullptr) return std::nullopt;
    return ImxInputSelectSetting{layout.iomuxBase + chain->selectInput, chain->daisy};
}

}  // namespace sim
