// Which back-end serves which processor family. A family's back-end adds its table of
// operations here; families without one get no handle.
#include <array>
#include <atomic>

#include "cpu_id.h"
#include "i2c_backend.h"

namespace {

constexpr int kLowestFamily = CpuFamilyUnknown;
constexpr int kHighestFamily = CpuFamilyImx7;

// Filled at start with the built-in back-ends; tests may put their own in place.
std::array<std::atomic<const I2cBackendOps*>, kHighestFamily - kLowestFamily + 1> backends{};

bool inRange(int family) { return family >= kLowestFamily && family <= kHighestFamily; }
std::atomic<const I2cBackendOps*>& slotOf(int family) {
    return backends[static_cast<std::size_t>(family - kLowestFamily)];
}

}  // namespace

const I2cBackendOps* I2cBackendForFamily(int family) {
    return inRange(family) ? slotOf(family).load(std::memory_order_relaxed) : nullptr;
}

const I2cBackendOps* I2cReplaceBackend(int family, const I2cBackendOps* ops) {
    return inRange(family) ? slotOf(family).exchange(ops, std::memory_order_relaxed) : nullptr;
}
