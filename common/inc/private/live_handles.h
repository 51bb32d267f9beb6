// The parameter handles this process has created and not yet freed. A pointer is looked up
// here before anything is read through it, so an unknown or freed handle is never touched.
#pragma once

#include <cstdint>
#include <shared_mutex>
#include <vector>

#include "ce/types.h"

class LiveHandleSet {
public:
    // False when there is no memory for it.
    bool Insert(const void* handle, DWORD bytes);
    // The size the handle was made with, 0 when it was not live.
    DWORD Erase(const void* handle);

    // Calls check(bytes) with the set held for reading when the handle is live, so that it
    // cannot be freed while check reads it; false when it is not live.
    template <typename Check>
    bool WhileLive(const void* handle, Check&& check) const {
        std::shared_lock lock(mutex_);
        DWORD bytes = FindLocked(reinterpret_cast<std::uintptr_t>(handle));
        return bytes != 0 && check(bytes);
    }

private:
    // Open addressing with linear probing; at most half the slots are used, so every probe
    // ends at an empty slot.
    struct Slot {
        std::uintptr_t key;  // kEmpty, kRemoved or a handle's address
        DWORD bytes;
    };
    static constexpr std::uintptr_t kEmpty = 0;
    static constexpr std::uintptr_t kRemoved = 1;

    std::size_t SlotOf(std::uintptr_t key) const;
    DWORD FindLocked(std::uintptr_t key) const;
    void Rehash(std::size_t slotCount);

    mutable std::shared_mutex mutex_;
    std::vector<Slot> slots_;
    unsigned shift_ = 64;
    std::size_t used_ = 0;  // live and removed slots
    std::size_t live_ = 0;
};

LiveHandleSet& LiveHandles();
