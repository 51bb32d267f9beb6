#include "ram_pool.h"

#include <algorithm>

namespace sim {

std::optional<std::uint64_t> RamAllocate(RamAllocationTable& table, std::uint64_t ramBase, std::uint64_t ramSize,
                                         std::uint64_t size, std::uint64_t alignment) {
    if (size == 0 || size > ramSize || table.count >= RamAllocationTable::kCapacity) return std::nullopt;
    if (alignment == 0) alignment = kRamPageBytes;
    // A power of two shares no bit with its predecessor; 0x3000 & 0x2FFF leaves 0x2000 and is
    // refused.
    if ((alignment & (alignment - 1)) != 0) return std::nullopt;
    alignment = std::max(alignment, kRamPageBytes);
    size = (size + kRamPageBytes - 1) / kRamPageBytes * kRamPageBytes;
    const auto alignUp = [&](std::uint64_t offset) {
        // Aligns the physical address, not the offset: with ramBase 0x1000 and alignment 0x4000,
        // offset 0 becomes 0x3000.
        return ((ramBase + offset + alignment - 1) & ~(alignment - 1)) - ramBase;
    };

    std::uint64_t gapStart = 0;
    // The extra round at `i == count` tries the space after the last entry.
    for (std::uint32_t i = 0; i <= table.count; ++i) {
        const std::uint64_t gapEnd = i < table.count ? table.entries[i].offset : ramSize;
        const std::uint64_t candidate = alignUp(gapStart);
        // Alignment can push the candidate past the gap, and the unsigned subtraction would then
        // wrap, so the order is tested first.
        if (candidate <= gapEnd && gapEnd - candidate >= size) {
            std::copy_backward(table.entries.begin() + i, table.entries.begin() + table.count,
                               table.entries.begin() + table.count + 1);
            table.entries[i] = {candidate, size};
            ++table.count;
            return candidate;
        }
        if (i < table.count) gapStart = table.entries[i].offset + table.entries[i].size;
    }
    return std::nullopt;
}

bool RamTableSound(const RamAllocationTable& table, std::uint64_t ramSize) {
    if (table.count > RamAllocationTable::kCapacity) return false;
    std::uint64_t end = 0;
    for (std::uint32_t i = 0; i < table.count; ++i) {
        const RamAllocationTable::Entry& entry = table.entries[i];
        if (entry.offset < end || entry.size == 0 || entry.size > ramSize || entry.offset > ramSize - entry.size)
            return false;
        end = entry.offset + entry.size;
    }
    return true;
}

bool RamRelease(RamAllocationTable& table, std::uint64_t offset) {
    const auto begin = table.entries.begin();
    const auto end = begin + table.count;
    const auto found = std::find_if(begin, end, [&](const RamAllocationTable::Entry& e) { return e.offset == offset; });
    if (found == end) return false;
    std::copy(found + 1, end, found);
    --table.count;
    return true;
}

}  // namespace sim
