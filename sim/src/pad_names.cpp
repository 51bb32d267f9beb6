// The Vybrid's and the Tegra's names of the pads, for the board's notices: a Vybrid pad by its
// number, a Tegra one by its GPIO port and bit.
#include <array>
#include <string>

#include "sim/tegra_gpio_layout.h"
#include "sim/vybrid_gpio_layout.h"

namespace sim {
namespace {

// A Vybrid GPIO is its pad: the pad goes by its number.
std::array<std::string, kVybridGpioPads> VybridPadNames() {
    std::array<std::string, kVybridGpioPads> names;
    for (std::size_t pad = 0; pad < names.size(); ++pad) names[pad] = std::to_string(pad);
    return names;
}

// Tegra names a GPIO's pad by its port (eight GPIOs each: A to Z, then AA, BB, ...) and bit.
constexpr std::size_t kTegraGpios = kTegraMaxBanks * kTegraPorts * 8;

std::array<std::string, kTegraGpios> TegraPadNames() {
    std::array<std::string, kTegraGpios> names;
    for (std::size_t gpio = 0; gpio < names.size(); ++gpio) {
        const std::size_t port = gpio / 8;
        const std::string letters(port < 26 ? 1 : 2, static_cast<char>('A' + port % 26));
        names[gpio] = "P" + letters + std::to_string(gpio % 8);
    }
    return names;
}

}  // namespace

const char* VybridPadNameOf(std::uint32_t gpio) {
    static const std::array<std::string, kVybridGpioPads> names = VybridPadNames();
    return gpio < names.size() ? names[gpio].c_str() : nullptr;
}

const char* TegraPadNameOf(std::uint32_t gpio) {
    static const std::array<std::string, kTegraGpios> names = TegraPadNames();
    return gpio < names.size() ? names[gpio].c_str() : nullptr;
}

}  // namespace sim
