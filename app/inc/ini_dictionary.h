// The in-memory form of an INI settings file: string keys and string values, keys stored in
// lower case ("section:key", the bare section name for a section header, ":key" for a key
// before the first section), slots kept in order of first appearance.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ce/types.h"
#include "ini_dictionary_index.h"

class IniDictionary {
public:
    static constexpr std::size_t kInitialCapacity = 128;

    IniDictionary();

    // Reads an INI text; unreadable or malformed lines are skipped.
    static IniDictionary Parse(std::FILE* file);

    // Stores a copy of key (hashed unchanged: callers pass lower-case keys) with a copy of
    // value, or a null value for a section entry. An existing equal key gets the new value.
    void Set(std::string_view key, std::optional<std::string_view> value);
    void SetInteger(std::string_view key, long value);
    // The value of key, compared in lower case. A missing key is nullopt; a section entry
    // (null value) is a present key with a null value: both count as missing for settings.
    const std::optional<std::string>* Find(std::string_view key) const;
    std::optional<std::string> Get(std::string_view key) const;

    // Writes the entries regrouped under their sections (or flat when there is no section).
    void Write(std::FILE* file) const;

    std::size_t Count() const { return slots_.size(); }
    std::size_t Capacity() const { return capacity_; }

private:
    struct Slot {
        DWORD hash = 0;
        std::string key;
        std::optional<std::string> value;
    };

    // The slot of key (hashed as hash), or IniDictionaryIndex::kNone.
    std::size_t FindSlot(DWORD hash, std::string_view key) const;
    void Grow();
    // For each section entry, in slot order, the slots of its keys in slot order.
    std::vector<std::pair<const Slot*, std::vector<const Slot*>>> Sections() const;

    std::vector<Slot> slots_;  // the used slots, in order of first appearance
    std::size_t capacity_ = kInitialCapacity;
    IniDictionaryIndex index_{kInitialCapacity};
};

// Jenkins one-at-a-time hash over the bytes taken as signed 8-bit values.
DWORD IniKeyHash(std::string_view key);
// Lower case of at most the first 1024 characters of text.
std::string IniLowerCase(std::string_view text);
