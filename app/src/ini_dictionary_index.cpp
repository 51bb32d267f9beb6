#include "ini_dictionary_index.h"

#include <bit>

IniDictionaryIndex::IniDictionaryIndex(std::size_t slots)
    : buckets_(std::bit_ceil(2 * slots + 1), kEmpty), mask_(buckets_.size() - 1) {}

void IniDictionaryIndex::Add(DWORD hash, std::size_t slot) {
    std::size_t at = hash & mask_;
    while (buckets_[at] != kEmpty) at = (at + 1) & mask_;
    buckets_[at] = static_cast<std::uint32_t>(slot + 1);
}
