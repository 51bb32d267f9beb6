// The hash index of a settings dictionary: finds the slot of a key in constant time, where a
// scan of every slot made a large settings file cost minutes. Open addressing over slot
// numbers, probed from the key hash's low bits, at most half full; the dictionary compares the
// hash and then the key of each slot it is offered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ce/types.h"

class IniDictionaryIndex {
public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // Room for `slots` slots.
    explicit IniDictionaryIndex(std::size_t slots);

    // The first slot filed under hash for which isKey(slot) holds, or kNone.
    template <typename IsKey>
    std::size_t Find(DWORD hash, IsKey isKey) const {
        for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
            const std::uint32_t entry = buckets_[at];
            if (entry == kEmpty) return kNone;
            if (isKey(entry - 1)) return entry - 1;
        }
    }
    // Files a slot under its key's hash; the index must have room for it.
    void Add(DWORD hash, std::size_t slot);

private:
    static constexpr std::uint32_t kEmpty = 0;  // else the slot number plus one
    std::vector<std::uint32_t> buckets_;
    std::size_t mask_;
};
