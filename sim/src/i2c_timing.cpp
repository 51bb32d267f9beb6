#include "sim/i2c_timing.h"

#include <array>

namespace sim {
namespace {

struct SpeedRow {
    std::uint32_t maxRateHz;
    std::uint32_t hdStaNs, suStaNs, suStoNs, bufNs;
};

// I2C-bus standard: tHD;STA, tSU;STA, tSU;STO, tBUF per speed mode.
constexpr std::array<SpeedRow, 3> kSpeedRows{{
    {100'000, 4000, 4700, 4000, 4700},
    {400'000, 600, 600, 600, 1300},
    {~0u, 260, 260, 260, 500},
}};

}  // namespace

I2cTiming I2cTimingFor(std::uint32_t bitRateHz) {
    if (bitRateHz == 0) bitRateHz = 100'000;
    const SpeedRow* row = &kSpeedRows.back();
    for (const SpeedRow& candidate : kSpeedRows) {
        if (bitRateHz <= candidate.maxRateHz) {
            row = &candidate;
            break;
        }
    }
    I2cTiming t{};
    t.bitNs = static_cast<std::uint32_t>((1'000'000'000ull + bitRateHz / 2) / bitRateHz);
    if (t.bitNs == 0) t.bitNs = 1;
    t.highNs = t.bitNs / 2;
    t.lowNs = t.bitNs - t.highNs;
    t.hdStaNs = row->hdStaNs;
    t.suStaNs = row->suStaNs;
    t.suStoNs = row->suStoNs;
    t.bufNs = row->bufNs;
    return t;
}

}  // namespace sim
