// The memory fitted to each product. Some products were built in a larger variant at exactly
// version 1.1, assembly C (2).
#include "sys_memory_sizes.h"

#include <array>

namespace {

// Version 1.1 with assembly 2 packs to 256 + 16 + 2 = 274, by the same formula MemorySizesOf
// applies to its arguments.
constexpr DWORD kLargerVariant = 1 * 256 + 1 * 16 + 2;

// Unlisted trailing products are zero-initialised, so a short list ends itself. A list that fills
// all seven places needs no terminator.
struct SizeRow {
    std::array<WORD, 7> products;  // 0 ends the list
    MemorySizes sizes;
    MemorySizes largerVariant;
};

// A product number appears in just one row, so row order does not matter. Rows without a larger
// build repeat the same sizes in both columns.
constexpr std::array<SizeRow, 12> kSizes{{
    {{10, 13}, {128, 128}, {128, 128}},
    {{11, 12, 20}, {256, 512}, {512, 1024}},
    {{14, 16}, {256, 4096}, {512, 4096}},
    {{15, 17}, {512, 4096}, {512, 4096}},
    {{21, 22}, {512, 1024}, {512, 1024}},
    {{23, 26, 27, 30, 31, 35, 39}, {1024, 4096}, {1024, 4096}},
    {{24}, {256, 512}, {256, 1024}},
    {{25}, {2048, 16384}, {2048, 16384}},
    {{28}, {2048, 4096}, {2048, 4096}},
    {{29}, {512, 4096}, {512, 4096}},
    {{32}, {256, 512}, {256, 512}},
    {{33, 41}, {512, 512}, {512, 512}},
}};

}  // namespace

MemorySizes MemorySizesOf(WORD product, WORD major, WORD minor, WORD assembly) {
    const bool larger = DWORD{major} * 256 + DWORD{minor} * 16 + assembly == kLargerVariant;
    for (const SizeRow& row : kSizes) {
        for (WORD listed : row.products) {
            // The test comes before the comparison, so product 0 never matches the padding and
            // ends up unknown.
            if (listed == 0) break;
            if (listed == product) return larger ? row.largerVariant : row.sizes;
        }
    }
    return {kUnknownMemorySize, kUnknownMemorySize};
}
