// The Vybrid's and the Tegra's names of the pads, for the board's notices.
#include <array>
#include <string>

#include "sim/tegra_gpio_layout.h"
#include "sim/vybrid_gpio_layout.h"

namespace sim {
namespace {

// The Vybrid numbers its pads port by port, but not in the ports' bit order: runs of a port's
// bits, in the IOMUXC's order (PTD counts down).
struct VybridPadRun {
    char port;
    int firstBit;
    int lastBit;  // below firstBit: the run counts down
};
constexpr VybridPadRun kVybridPadRuns[] = {
    {'A', 6, 6},    {'A', 8, 12},   {'A', 16, 31}, {'B', 0, 22},  {'C', 0, 17}, {'D', 31, 16},
    {'D', 13, 0},   {'B', 23, 28},  {'C', 26, 31}, {'E', 0, 28},  {'A', 7, 7},
};

constexpr std::size_t PadsOfRuns() {
    std::size_t pads = 0;
    for (const VybridPadRun& run : kVybridPadRuns)
        pads += static_cast<std::size_t>((run.lastBit >= run.firstBit ? run.lastBit - run.firstBit : run.firstBit - run.lastBit) + 1);
    return pads;
}
static_assert(PadsOfRuns() == kVybridGpioPads, "every Vybrid pad gets one name");

std::array<std::string, kVybridGpioPads> VybridPadNames() {
    std::array<std::string, kVybridGpioPads> names;
    std::size_t pad = 0;
    for (const VybridPadRun& run : kVybridPadRuns) {
        const int step = run.lastBit >= run.firstBit ? 1 : -1;
        for (int bit = run.firstBit;; bit += step) {
            names[pad++] = std::string("PT") + run.port + std::to_string(bit);
            if (bit == run.lastBit) break;
        }
    }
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
