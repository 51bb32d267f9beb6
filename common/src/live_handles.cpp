#include "live_handles.h"

#include <mutex>
#include <new>

namespace {
constexpr std::size_t kFirstSlotCount = 64;
}  // namespace

LiveHandleSet& LiveHandles() {
    static auto* set = new LiveHandleSet;  // handles may be checked from static destructors
    return *set;
}

std::size_t LiveHandleSet::SlotOf(std::uintptr_t key) const {
    // Fibonacci hashing of the address without its alignment bits.
    return static_cast<std::size_t>(((key >> 4) * 0x9E3779B97F4A7C15ull) >> shift_);
}

DWORD LiveHandleSet::FindLocked(std::uintptr_t key) const {
    // Without slots shift_ is still 64, and shifting a 64-bit value by 64 is undefined, so this
    // must return before SlotOf.
    if (slots_.empty() || key == kEmpty || key == kRemoved) return 0;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = SlotOf(key);; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.key == key) return slot.bytes;
        if (slot.key == kEmpty) return 0;
    }
}

void LiveHandleSet::Rehash(std::size_t slotCount) {
    // Allocated before any member changes: if this throws, the old table stays intact.
    std::vector<Slot> old(slotCount, Slot{kEmpty, 0});
    old.swap(slots_);
    shift_ = 64;
    // For 64 slots this ends at 58, so SlotOf keeps the top six bits, 0 to 63. The count must be a
    // power of two.
    for (std::size_t n = slotCount; n > 1; n >>= 1) --shift_;
    used_ = live_ = 0;
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.key == kEmpty || slot.key == kRemoved) continue;
        std::size_t i = SlotOf(slot.key);
        while (slots_[i].key != kEmpty) i = (i + 1) & mask;
        slots_[i] = slot;
        ++used_;
        ++live_;
    }
}

bool LiveHandleSet::Insert(const void* handle, DWORD bytes) {
    auto key = reinterpret_cast<std::uintptr_t>(handle);
    if (key == kEmpty || key == kRemoved || bytes == 0) return false;
    std::unique_lock lock(mutex_);
    if (FindLocked(key)) return false;  // the allocator never hands out a live block twice
    if ((used_ + 1) * 2 > slots_.size()) {
        std::size_t count = kFirstSlotCount;
        while (count < (live_ + 1) * 4) count *= 2;
        try {
            Rehash(count);
        } catch (const std::bad_alloc&) { return false; }
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = SlotOf(key);
    while (slots_[i].key != kEmpty && slots_[i].key != kRemoved) i = (i + 1) & mask;
    if (slots_[i].key == kEmpty) ++used_;
    slots_[i] = Slot{key, bytes};
    ++live_;
    return true;
}

DWORD LiveHandleSet::Erase(const void* handle) {
    auto key = reinterpret_cast<std::uintptr_t>(handle);
    std::unique_lock lock(mutex_);
    if (slots_.empty() || key == kEmpty || key == kRemoved) return 0;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = SlotOf(key);; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (slot.key == kEmpty) return 0;
        if (slot.key == key) {
            DWORD bytes = slot.bytes;
            // Marked removed, not empty, because an empty slot would end the probe for keys stored
            // beyond it.
            slot = Slot{kRemoved, 0};
            --live_;
            return bytes;
        }
    }
}
