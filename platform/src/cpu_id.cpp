// Processor identification: SoC identifier, family and module type, each found once per process.
#include "cpu_id.h"

#include <atomic>

#include "board_controls.h"
#include "config_block.h"
#include "cpu_id_tables.h"
#include "kernel_map.h"
#include "windows.h"

namespace {

// Works out the processor from the main ID register, asking the board or the i.MX6 configuration
// block where the register alone is not enough. The family lookup builds on the SoC identifier,
// while the module type comes from the board's version record. Answers are kept in atomics that
// reserve one value for not yet known.
constexpr DWORD kUnset = 0xFFFFFFFF;

// Main ID register values shifted right by 4 (revision dropped).
constexpr DWORD kCortexA5 = 0x410FC05;
constexpr DWORD kCortexA7 = 0x410FC07;
constexpr DWORD kCortexA9r1 = 0x411FC09;  // Tegra 2
constexpr DWORD kCortexA9r2 = 0x412FC09;  // Tegra 3, or i.MX6 when the board answers the SoC query
constexpr DWORD kPxaArchitecture = 5;     // bits 12-15 of the PXA form
constexpr DWORD kPxaIdMask = 0x3F;

constexpr DWORD kOmbrelMask = 0xFFFF0000;
constexpr DWORD kOmbrelFamily = 0x10000;

std::atomic<DWORD> socIdCache{kUnset};
std::atomic<int> familyCache{CpuFamilyUnknown};
std::atomic<int> moduleTypeCache{-1};

DWORD Remember(DWORD socId) {
    socIdCache.store(socId, std::memory_order_relaxed);
    return socId;
}

}  // namespace

DWORD CpuGetSocId() {
    DWORD cached = socIdCache.load(std::memory_order_relaxed);
    if (cached != kUnset) return cached;
    DWORD id = Remember(CpuReadMainId() >> 4);
    DWORD answer = 0;
    switch (id) {
        case kCortexA5:
        case kCortexA7: return BoardQuerySocId(&answer) ? Remember(answer) : id;
        case kCortexA9r2: return Remember(BoardQuerySocId(&answer) ? Imx6GetVariant() : id);
        case kCortexA9r1: return id;
        default: return ((id >> 12) & 0xF) == kPxaArchitecture ? Remember(id & kPxaIdMask) : id;
    }
}

int CpuGetFamily() {
    int cached = familyCache.load(std::memory_order_relaxed);
    if (cached != CpuFamilyUnknown) return cached;
    DWORD socId = CpuGetSocId();
    int family = CpuFamilyUnknown;
    for (const cpu_id::SocFamily& row : cpu_id::kSocFamilies) {
        if (row.socId == socId) family = row.family;
    }
    // An unmatched identifier stores CpuFamilyUnknown, which reads as not cached, so the search
    // runs again next time.
    familyCache.store(family, std::memory_order_relaxed);
    return family;
}

int IsOmbrelModule() {
    int cached = moduleTypeCache.load(std::memory_order_relaxed);
    if (cached != -1) return cached;
    DWORD record[kBoardVersionShortBytes / sizeof(DWORD)] = {};
    BoardReadVersion(record, sizeof record);  // a failed read leaves zeros: a Zentaro module
    int ombrel = (record[0] & kOmbrelMask) == kOmbrelFamily ? 1 : 0;
    moduleTypeCache.store(ombrel, std::memory_order_relaxed);
    return ombrel;
}

DWORD Imx6GetVariant() {
    // Must come first: without a view the product reads as 0, which matches no variant.
    config_block::Map();
    DWORD variant = cpu_id::Imx6VariantOf(ConfigBlockProduct());
    return variant ? cpu_id::kImx6SocIdBase + variant : kUnset;
}
