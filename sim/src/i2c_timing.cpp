#include "sim/i2c_timing.h"

#include <array>

namespace sim {
namespace {

struct SpeedRow {
    std::uint32_t maxRateHz;
    std::uint32_t lowNs, highNs;  // the least SCL low and high times
    std::uint32_t hdStaNs, suStaNs, suStoNs, bufNs;
};

// I2C-bus standard: tLOW, tHIGH, tHD;STA, tSU;STA, tSU;STO, tBUF per speed mode.
constexpr std::array<SpeedRow, 3> kSpeedRows{{
    {100'000, 4700, 4000, 4000, 4700, 4000, 4700},
    {400'000, 1300, 600, 600, 600, 600, 1300},
    {~0u, 500, 260, 260, 260, 260, 500},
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
    // The bit time is shared out in the ratio of the two minimums: at the mode's top rate
    // both are met with room to spare (and SCL low is the longer part, as the standard has it).
    t.lowNs = static_cast<std::uint32_t>((std::uint64_t{t.bitNs} * row->lowNs + (row->lowNs + row->highNs) / 2) /
                                         (row->lowNs + row->highNs));
    if (t.lowNs >= t.bitNs) t.lowNs = t.bitNs > 1 ? t.bitNs - 1 : t.bitNs;
    t.highNs = t.bitNs - t.lowNs;
    t.hdStaNs = row->hdStaNs;
    t.suStaNs = row->suStaNs;
    t.suStoNs = row->suStoNs;
    t.bufNs = row->bufNs;
    return t;
}

}  // namespace sim
