// Which back-end serves which processor family. A family's back-end adds one row to
// kBuiltInBackends; families without a row get no handle.
#include <array>
#include <atomic>

#include "cpu_id.h"
#include "i2c_backend.h"
#include "i2c_imx.h"
#include "i2c_teg.h"
#include "i2c_vyb.h"

namespace {

struct BuiltInBackend {
    int family;
    const I2cBackendOps* ops;
};

// One row per family whose back-end is part of the library.
const std::array<BuiltInBackend, 4> kBuiltInBackends{{
    {CpuFamilyTegra, &i2c_teg::kTegraBackend},
    {CpuFamilyVybrid, &i2c_vyb::kVybridBackend},
    {CpuFamilyImx6, &i2c_imx::kImx6Backend},
    {CpuFamilyImx7, &i2c_imx::kImx7Backend},
}};

constexpr int kLowestFamily = CpuFamilyUnknown;
constexpr int kHighestFamily = CpuFamilyImx7;
using BackendSlots = std::array<std::atomic<const I2cBackendOps*>, kHighestFamily - kLowestFamily + 1>;

bool inRange(int family) { return family >= kLowestFamily && family <= kHighestFamily; }
std::size_t slotIndex(int family) { return static_cast<std::size_t>(family - kLowestFamily); }

// Tests may put a back-end of their own in place, so the slots are not constant.
struct Backends {
    BackendSlots slots{};
    Backends() {
        for (const BuiltInBackend& row : kBuiltInBackends) slots[slotIndex(row.family)].store(row.ops);
    }
};

BackendSlots& backends() {
    static Backends table;
    return table.slots;
}

}  // namespace

const I2cBackendOps* I2cBackendForFamily(int family) {
    return inRange(family) ? backends()[slotIndex(family)].load(std::memory_order_relaxed) : nullptr;
}

const I2cBackendOps* I2cReplaceBackend(int family, const I2cBackendOps* ops) {
    return inRange(family) ? backends()[slotIndex(family)].exchange(ops, std::memory_order_relaxed) : nullptr;
}
