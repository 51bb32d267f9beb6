// The allocation table of the simulated RAM, kept in the hardware state.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <type_traits>

namespace sim {

struct RamAllocationTable {
    struct Entry {
        std::uint64_t offset;  // from the start of the RAM
        std::uint64_t size;
    };
    static constexpr std::uint32_t kCapacity = 256;
    std::uint32_t count;  // entries in use, sorted by offset
    std::uint32_t reserved;
    std::array<Entry, kCapacity> entries;
};
static_assert(std::is_standard_layout_v<RamAllocationTable> && std::is_trivially_copyable_v<RamAllocationTable>);

inline constexpr std::uint64_t kRamPageBytes = 4096;

// First fit of `size` bytes (rounded up to whole pages) at an offset whose physical address
// (ramBase + offset) is a multiple of `alignment` (a power of two, or 0; below a page counts as a
// page). Returns the offset, or nothing when no gap is big enough or the table is full.
std::optional<std::uint64_t> RamAllocate(RamAllocationTable& table, std::uint64_t ramBase, std::uint64_t ramSize,
                                         std::uint64_t size, std::uint64_t alignment);
// Whether the table is one these functions made: within its capacity, entries in order, apart
// and inside the RAM.
bool RamTableSound(const RamAllocationTable& table, std::uint64_t ramSize);
// Frees the allocation that starts at `offset`; false when none does.
bool RamRelease(RamAllocationTable& table, std::uint64_t offset);

}  // namespace sim
