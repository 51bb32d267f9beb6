// The kernel's record of the process's address space, shared by the kernel services, the
// register accessors and the simulated processor.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cemem {

inline constexpr std::uintptr_t kPageBytes = 4096;

// One view of physical memory: the reserved virtual range [begin, end) shows the module's
// physical range that starts at physical.
struct ViewSpan {
    std::uint64_t generation = ~std::uint64_t{0};  // of the view table when this was looked up
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    std::uint64_t physical = 0;
};

// Changes whenever a view comes or goes, so a copy of a ViewSpan knows when it is stale.
std::uint64_t ViewGeneration();
// The view that holds all of [address, address + bytes); false when there is none.
bool FindView(std::uintptr_t address, std::size_t bytes, ViewSpan& span);

// The instruction word at address as the instruction cache holds it, when address lies in
// memory committed for execution; false otherwise.
bool ReadInstruction(std::uintptr_t address, std::uint32_t& word);
bool IsCodeAddress(std::uintptr_t address);

}  // namespace cemem
