// Virtual memory of the kernel services: reservations are real address space of the process,
// committed pages are real memory, and views of physical memory are reservations without
// access that the register accessors resolve to the simulated module.
//
// Addresses the kernel itself hands out (AllocPhysMem, CreateStaticMapping) lie below 4 GiB,
// because the kernel-mode service returns its results as 32-bit words, as on the 32-bit module.
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "ce/board_access.h"
#include "ce/errors.h"
#include "ce/kernel.h"
#include "ce/module_state.h"
#include "ce/processor.h"
#include "memory_map.h"

namespace {

using cemem::kPageBytes;

// Keyed by start address in AddressSpace; size is always a whole number of pages. VirtualFree
// needs the exact start to release one, so a reservation goes as a whole.
struct Reservation {
    std::size_t size = 0;
};
// Keyed by its first virtual address; end is exclusive and physical belongs to that first address.
// Address a in the view therefore shows physical + (a - begin).
struct View {
    std::uintptr_t end = 0;
    std::uint64_t physical = 0;
    DWORD attributes = 0;
    std::uint64_t ramBlock = 0;  // physical base of the AllocPhysMem block it keeps alive, or 0
};
// Holds one word for each 4 bytes from the range's start. The copy is separate from the live
// memory, so freshly written code stays unseen by ReadInstruction until CacheRangeFlush copies it
// over.
struct CodeRange {
    std::uintptr_t end = 0;
    std::vector<std::uint32_t> instructionCache;  // as of the last instruction-cache flush
};
// For example, AllocPhysMem leaves users at 1 and a VirtualCopy of that address makes it 2.
// FreePhysMem brings it back to 1, and the RAM is given back only when the copied view is freed
// too.
struct RamBlock {
    int users = 0;  // the kernel's own allocation and every view made of it
};

// The mutex guards the maps: lookups take it shared, changes take it exclusively. The generation
// is atomic so that ViewGeneration can read it without the lock.
struct AddressSpace {
    std::shared_mutex mutex;
    std::map<std::uintptr_t, Reservation> reservations;
    std::map<std::uintptr_t, View> views;
    std::map<std::uintptr_t, CodeRange> code;
    std::map<std::uint64_t, RamBlock> ramBlocks;
    std::map<std::uintptr_t, std::uint64_t> physAllocations;  // kernel address -> RAM block
    std::atomic<std::uint64_t> generation{0};
};

AddressSpace& space() {
    static auto* s = new AddressSpace;  // outlives static destructors that may still unmap
    return *s;
}

// Both rely on kPageBytes being a power of two. 5000 rounds down to 4096 and up to 8192, while
// 4096 stays 4096 either way.
constexpr std::uintptr_t RoundDown(std::uintptr_t value) { return value & ~(kPageBytes - 1); }
constexpr std::uintptr_t RoundUp(std::uintptr_t value) { return RoundDown(value + kPageBytes - 1); }

// Finds the last entry that starts at or below address, or end(). With entries at 0x1000 and
// 0x5000, 0x4fff gives the first, 0x5000 the second and 0x500 gives end(). Only the start is
// tested: the caller must still compare address with the entry's end.
template <typename Map>
auto Containing(Map& map, std::uintptr_t address) {
    auto it = map.upper_bound(address);
    if (it == map.begin()) return map.end();
    return std::prev(it);
}

// The reservation that holds [address, address + bytes), or end().
auto ReservationOf(AddressSpace& s, std::uintptr_t address, std::size_t bytes) {
    // A range must lie in one single reservation; two that happen to be neighbours do not count
    // together. A range that ends exactly at the reservation's end still fits.
    auto it = Containing(s.reservations, address);
    if (it == s.reservations.end() || address + bytes > it->first + it->second.size) return s.reservations.end();
    return it;
}

// Views never overlap each other, so two neighbours decide: the first view starting at or after
// begin, and the one before it, which may reach past begin. Ranges are half-open, so a view ending
// exactly at begin does not count.
bool OverlapsView(const AddressSpace& s, std::uintptr_t begin, std::uintptr_t end) {
    auto it = s.views.lower_bound(begin);
    if (it != s.views.end() && it->first < end) return true;
    if (it == s.views.begin()) return false;
    return std::prev(it)->second.end > begin;
}

// Translates a page protection into host access plus a flag saying that the simulated processor
// may execute from it. On an unsupported value it returns false and leaves both outputs as they
// were.
bool HostProtection(DWORD protect, int& prot, bool& executable) {
    // These two modifiers do not change the host's access. Callers that care about PAGE_PHYSICAL
    // test it themselves.
    switch (protect & ~(PAGE_NOCACHE | PAGE_PHYSICAL)) {
        case PAGE_NOACCESS:
            prot = PROT_NONE;
            executable = false;
            return true;
        case PAGE_READONLY:
            prot = PROT_READ;
            executable = false;
            return true;
        case PAGE_READWRITE:
            prot = PROT_READ | PROT_WRITE;
            executable = false;
            return true;
        case PAGE_EXECUTE:
        case PAGE_EXECUTE_READ:
            prot = PROT_READ;
            executable = true;
            return true;
        // Code for the simulated processor is decoded, never run by the host: no PROT_EXEC.
        case PAGE_EXECUTE_READWRITE:
            prot = PROT_READ | PROT_WRITE;
            executable = true;
            return true;
        default: return false;
    }
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}
LPVOID FailNull(DWORD error) {
    SetLastError(error);
    return nullptr;
}

// Returns null instead of MAP_FAILED, so callers need only one test. With lowAddress, the whole
// range must end at or below 4 GiB.
void* MapAnonymous(void* hint, std::size_t bytes, int prot, bool lowAddress) {
    int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
    // With this flag the mapping fails when the range is already in use; plain MAP_FIXED would
    // silently replace whatever is mapped there.
    if (hint) flags |= MAP_FIXED_NOREPLACE;
#ifdef MAP_32BIT
    // Not every platform has this flag, so the result is checked below as well, and a mapping that
    // ends too high is undone.
    if (lowAddress) flags |= MAP_32BIT;
#endif
    void* p = ::mmap(hint, bytes, prot, flags, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    // Every address of a 32-bit process is low.
    if (lowAddress && std::uint64_t{reinterpret_cast<std::uintptr_t>(p)} + bytes > 0x100000000ull) {
        ::munmap(p, bytes);
        return nullptr;
    }
    return p;
}

// Drops one user of a RAM block; the last one gives the RAM back to the module.
void ReleaseRamUser(AddressSpace& s, std::uint64_t block) {
    auto it = s.ramBlocks.find(block);
    // A block without a record has nothing left to count, so it is not handed to the board.
    if (it == s.ramBlocks.end()) return;
    if (--it->second.users == 0) {
        s.ramBlocks.erase(it);
        CeBoard().FreeRam(block);
    }
}

// Drops the views and code ranges that start in [begin, end) and releases the RAM users of those
// views. The caller holds the mutex exclusively and deals with the host memory and the reservation
// itself.
void RemoveViews(AddressSpace& s, std::uintptr_t begin, std::uintptr_t end) {
    for (auto it = s.views.lower_bound(begin); it != s.views.end() && it->first < end;) {
        if (it->second.ramBlock) ReleaseRamUser(s, it->second.ramBlock);
        it = s.views.erase(it);
    }
    for (auto it = s.code.lower_bound(begin); it != s.code.end() && it->first < end;) it = s.code.erase(it);
    // Raised even when no view was found; a needless change only makes holders of a ViewSpan look
    // it up again.
    s.generation.fetch_add(1, std::memory_order_acq_rel);
}

// The caller holds the mutex exclusively and has checked that the range is reserved and free of
// views. The view counts as a user of ramBlock; 0 means that no RAM block hangs on it.
void AddView(AddressSpace& s, std::uintptr_t begin, std::size_t bytes, std::uint64_t physical, std::uint64_t ramBlock) {
    s.views[begin] = View{begin + bytes, physical, 0, ramBlock};
    if (ramBlock) ++s.ramBlocks[ramBlock].users;
    s.generation.fetch_add(1, std::memory_order_acq_rel);
}

// A reservation below 4 GiB with a view of physical memory, for the kernel's own addresses.
std::uintptr_t MapKernelRange(AddressSpace& s, std::uint64_t physical, std::size_t bytes, std::uint64_t ramBlock) {
    std::size_t total = RoundUp(bytes);
    void* p = MapAnonymous(nullptr, total, PROT_NONE, true);
    if (!p) return 0;
    auto base = reinterpret_cast<std::uintptr_t>(p);
    // The range is recorded like a program's own reservation, which lets FreePhysMem find its size
    // there later.
    s.reservations[base] = Reservation{total};
    AddView(s, base, total, physical, ramBlock);
    return base;
}

// Runs when the state folder changes. The views stay mapped, but their block is set to 0 so that
// removing them later does not release RAM of the new module under an old number.
void ForgetRam() {
    // Another state folder is another module: its RAM allocator knows nothing of ours.
    AddressSpace& s = space();
    std::unique_lock lock(s.mutex);
    s.ramBlocks.clear();
    s.physAllocations.clear();
    for (auto& [begin, view] : s.views) view.ramBlock = 0;
}

void RegisterRamReset() {
    static std::once_flag once;
    // The reset list keeps each registration it is given, so without call_once ForgetRam would be
    // added again on each AllocPhysMem.
    std::call_once(once, [] { CeRegisterStateReset(ForgetRam); });
}

}  // namespace

namespace cemem {

// Takes no lock, so comparing it with the generation in a kept ViewSpan is cheap. A difference
// means FindView must be asked again.
std::uint64_t ViewGeneration() { return space().generation.load(std::memory_order_acquire); }

bool FindView(std::uintptr_t address, std::size_t bytes, ViewSpan& span) {
    AddressSpace& s = space();
    std::shared_lock lock(s.mutex);
    // Read under the same lock as the view, so the number belongs to exactly the table that was
    // searched. Views cannot change between the two.
    span.generation = s.generation.load(std::memory_order_acquire);
    auto it = Containing(s.views, address);
    if (it == s.views.end() || address + bytes > it->second.end) return false;
    span.begin = it->first;
    span.end = it->second.end;
    span.physical = it->second.physical;
    return true;
}

bool ReadInstruction(std::uintptr_t address, std::uint32_t& word) {
    AddressSpace& s = space();
    std::shared_lock lock(s.mutex);
    auto it = Containing(s.code, address);
    // All 4 bytes must lie in the range and the address must be aligned, which keeps the index
    // below within the cache: offset 8 reads word 2.
    if (it == s.code.end() || address + 4 > it->second.end || address % 4 != 0) return false;
    word = it->second.instructionCache[(address - it->first) / 4];
    return true;
}

// Unlike ReadInstruction, this accepts unaligned addresses and looks at a single byte only.
bool IsCodeAddress(std::uintptr_t address) {
    AddressSpace& s = space();
    std::shared_lock lock(s.mutex);
    auto it = Containing(s.code, address);
    return it != s.code.end() && address < it->second.end;
}

}  // namespace cemem

// Reserves, commits, or does both in one step. A reservation without commit gets no host access,
// and PAGE_PHYSICAL is refused because physical memory is attached through VirtualCopy.
LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect) {
    int prot = PROT_NONE;
    bool executable = false;
    if (size == 0 || !HostProtection(protect, prot, executable) || (protect & PAGE_PHYSICAL) ||
        (allocationType & ~(MEM_COMMIT | MEM_RESERVE)) || !(allocationType & (MEM_COMMIT | MEM_RESERVE))) {
        return FailNull(ERROR_INVALID_PARAMETER);
    }
    AddressSpace& s = space();
    std::unique_lock lock(s.mutex);
    auto wanted = reinterpret_cast<std::uintptr_t>(address);
    std::uintptr_t begin = RoundDown(wanted);
    // Covers each page the request touches. Two bytes at 0x10fff give begin 0x10000 and a total of
    // 0x2000, since the request crosses into the next page.
    std::size_t total = RoundUp(wanted + size) - begin;
    bool commit = allocationType & MEM_COMMIT;

    if (allocationType & MEM_RESERVE) {
        void* p = MapAnonymous(reinterpret_cast<void*>(begin), total, commit ? prot : PROT_NONE, false);
        // With a wanted address the failure is reported as a bad parameter; without one, as lack
        // of memory.
        if (!p) return FailNull(address ? ERROR_INVALID_PARAMETER : ERROR_NOT_ENOUGH_MEMORY);
        begin = reinterpret_cast<std::uintptr_t>(p);
        s.reservations[begin] = Reservation{total};
    } else {
        // Commit inside an existing reservation, outside any view of physical memory.
        if (!address || ReservationOf(s, begin, total) == s.reservations.end()) {
            return FailNull(ERROR_INVALID_PARAMETER);
        }
        // Pages of a view must stay without host access, because register accesses there are
        // resolved to the simulated module. Committing them would put ordinary memory in its
        // place.
        if (OverlapsView(s, begin, begin + total)) return FailNull(ERROR_INVALID_PARAMETER);
        if (::mprotect(reinterpret_cast<void*>(begin), total, prot) != 0) return FailNull(ERROR_NOT_ENOUGH_MEMORY);
    }
    // The instruction cache starts as zero words, also when the same start is committed again.
    // Code written here must be followed by CacheRangeFlush before ReadInstruction returns it.
    if (commit && executable) { s.code[begin] = CodeRange{begin + total, std::vector<std::uint32_t>(total / 4, 0)}; }
    return reinterpret_cast<LPVOID>(begin);
}

// MEM_RELEASE gives up a whole reservation and its addresses; MEM_DECOMMIT drops the contents but
// keeps the addresses reserved.
BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD freeType) {
    AddressSpace& s = space();
    std::unique_lock lock(s.mutex);
    auto start = reinterpret_cast<std::uintptr_t>(address);
    if (freeType == MEM_RELEASE) {
        auto it = s.reservations.find(start);
        if (size != 0 || it == s.reservations.end()) return Fail(ERROR_INVALID_PARAMETER);
        // Copied out because the record is erased before the unmapping that still needs the size.
        std::size_t total = it->second.size;
        RemoveViews(s, start, start + total);
        s.reservations.erase(it);
        ::munmap(address, total);
        return TRUE;
    }
    if (freeType == MEM_DECOMMIT) {
        std::uintptr_t begin = RoundDown(start);
        // Size 0 stands for the whole reservation. Its end is known only after the lookup, so the
        // range is empty until then.
        std::uintptr_t end = size == 0 ? begin : RoundUp(start + size);
        auto it = ReservationOf(s, begin, end - begin);
        if (it == s.reservations.end()) return Fail(ERROR_INVALID_PARAMETER);
        if (size == 0) {
            // An empty range also matches at the very end of a reservation; this test turns that
            // away along with addresses in later pages.
            if (begin != it->first) return Fail(ERROR_INVALID_PARAMETER);
            end = begin + it->second.size;
        }
        RemoveViews(s, begin, end);
        // Access is removed first, then the contents are dropped. As these are private anonymous
        // pages, they read as zero when committed again.
        auto* p = reinterpret_cast<void*>(begin);
        ::mprotect(p, end - begin, PROT_NONE);
        ::madvise(p, end - begin, MADV_DONTNEED);
        return TRUE;
    }
    return Fail(ERROR_INVALID_PARAMETER);
}

// Attaches physical memory to a range that is already reserved. It only records a view and leaves
// the host's page access unchanged.
BOOL VirtualCopy(LPVOID destination, LPVOID source, DWORD size, DWORD protect) {
    if (!CeIsPrivileged()) return Fail(ERROR_ACCESS_DENIED);
    int prot = PROT_NONE;
    bool executable = false;
    auto begin = reinterpret_cast<std::uintptr_t>(destination);
    if (size == 0 || begin % kPageBytes != 0 || !HostProtection(protect, prot, executable) || executable) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    // Without the module (its state folder unusable) there is no physical memory to attach.
    if ((protect & PAGE_PHYSICAL) && !CeBoardIfAvailable()) return Fail(ERROR_NOT_READY);
    std::size_t total = RoundUp(size);
    AddressSpace& s = space();
    std::unique_lock lock(s.mutex);
    if (ReservationOf(s, begin, total) == s.reservations.end() || OverlapsView(s, begin, begin + total)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    std::uint64_t physical = 0;
    std::uint64_t ramBlock = 0;
    if (protect & PAGE_PHYSICAL) {
        // The source is a physical address divided by 256, not a pointer: 0x300000 stands for
        // 0x30000000. This lets a 32-bit value reach beyond 4 GiB.
        physical = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(source)) << 8;
    } else {
        // A kernel virtual address: the physical memory behind the kernel's own view of it.
        auto from = reinterpret_cast<std::uintptr_t>(source);
        auto it = Containing(s.views, from);
        // The whole rounded size must lie in one source view, since the new view has just one
        // physical start.
        if (it == s.views.end() || from + total > it->second.end) return Fail(ERROR_INVALID_PARAMETER);
        physical = it->second.physical + (from - it->first);
        // The new view becomes another user of the source's RAM block, so the RAM outlives
        // FreePhysMem of the original address.
        ramBlock = it->second.ramBlock;
    }
    // Views map whole pages. A shifted source of 0x10 gives 0x1000 and passes; 0x8 gives 0x800 and
    // is refused.
    if (physical % kPageBytes != 0) return Fail(ERROR_INVALID_PARAMETER);
    AddView(s, begin, total, physical, ramBlock);
    return TRUE;
}

// Attributes are kept once per view, so naming a part of a view changes them for all of it. The
// range must not reach past that view.
BOOL VirtualSetAttributes(LPVOID address, DWORD size, DWORD newAttributes, DWORD mask, LPDWORD oldAttributes) {
    if (!CeIsPrivileged()) return Fail(ERROR_ACCESS_DENIED);
    auto begin = reinterpret_cast<std::uintptr_t>(address);
    AddressSpace& s = space();
    std::unique_lock lock(s.mutex);
    auto it = Containing(s.views, begin);
    if (size == 0 || it == s.views.end() || begin + size > it->second.end) return Fail(ERROR_INVALID_PARAMETER);
    if (oldAttributes) *oldAttributes = it->second.attributes;
    // Only bits in mask change. Old 5 with new 2 and mask 3 gives 6: bit 2 is kept, the low two
    // bits are replaced.
    it->second.attributes = (it->second.attributes & ~mask) | (newAttributes & mask);
    return TRUE;
}

BOOL LockPages(LPVOID address, DWORD size, DWORD_PTR* pageFrames, int /*options*/) {
    auto start = reinterpret_cast<std::uintptr_t>(address);
    if (size == 0) return Fail(ERROR_INVALID_PARAMETER);
    std::uintptr_t begin = RoundDown(start);
    // Each touched page counts, so two bytes at 0x1fff span two pages and pageFrames needs room
    // for two entries.
    std::uintptr_t end = RoundUp(start + size);
    AddressSpace& s = space();
    std::shared_lock lock(s.mutex);
    auto view = Containing(s.views, begin);
    if (view != s.views.end() && end <= view->second.end) {
        // Views are always resident: their page frames are the physical pages behind them.
        for (std::uintptr_t page = begin; pageFrames && page < end; page += kPageBytes) {
            *pageFrames++ = static_cast<DWORD_PTR>(view->second.physical + (page - view->first));
        }
        return TRUE;
    }
    // Ordinary memory has no simulated physical pages to report.
    if (pageFrames || ReservationOf(s, begin, end - begin) == s.reservations.end()) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    // Ordinary memory is locked on the host itself, so the host's own limits and page access
    // decide whether this succeeds.
    if (::mlock(reinterpret_cast<void*>(begin), end - begin) != 0) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    return TRUE;
}

LPVOID AllocPhysMem(DWORD size, DWORD /*protect*/, DWORD alignment, DWORD /*flags*/, ULONG_PTR* physicalAddress) {
    if (!CeIsPrivileged()) return FailNull(ERROR_ACCESS_DENIED);
    // Alignment must be a power of two, or 0, which also passes this test and ends up as page
    // alignment below.
    if (size == 0 || (alignment & (alignment - 1)) != 0) return FailNull(ERROR_INVALID_PARAMETER);
    // Registered before the first block is allocated, so a change of state folder cannot leave a
    // block on record.
    RegisterRamReset();
    std::size_t total = RoundUp(size);
    std::uint64_t block = CeBoard().AllocRam(total, std::max<std::uint64_t>(alignment, kPageBytes));
    if (!block) return FailNull(ERROR_NOT_ENOUGH_MEMORY);
    AddressSpace& s = space();
    std::unique_lock lock(s.mutex);
    // Starts at 0 because AddView, called by MapKernelRange, counts the kernel's own view and
    // makes it 1.
    s.ramBlocks[block].users = 0;
    std::uintptr_t kernelAddress = MapKernelRange(s, block, total, block);
    if (!kernelAddress) {
        // Without a mapping no view was counted, so ReleaseRamUser would never run for this block;
        // it is given back directly.
        s.ramBlocks.erase(block);
        CeBoard().FreeRam(block);
        return FailNull(ERROR_NOT_ENOUGH_MEMORY);
    }
    s.physAllocations[kernelAddress] = block;
    if (physicalAddress) *physicalAddress = static_cast<ULONG_PTR>(block);
    return reinterpret_cast<LPVOID>(kernelAddress);
}

BOOL FreePhysMem(LPVOID address) {
    if (!CeIsPrivileged()) return Fail(ERROR_ACCESS_DENIED);
    auto base = reinterpret_cast<std::uintptr_t>(address);
    AddressSpace& s = space();
    std::unique_lock lock(s.mutex);
    // Only the exact address that AllocPhysMem returned is accepted, not one inside the block or
    // one from CreateStaticMapping.
    auto it = s.physAllocations.find(base);
    if (it == s.physAllocations.end()) return Fail(ERROR_INVALID_PARAMETER);
    s.physAllocations.erase(it);
    // The kernel's view goes; views made of it keep the RAM until they go too.
    auto reservation = s.reservations.find(base);
    // Taken before RemoveViews and the erase, as the unmapping below still needs it.
    std::size_t total = reservation->second.size;
    RemoveViews(s, base, base + total);
    s.reservations.erase(reservation);
    ::munmap(address, total);
    return TRUE;
}

LPVOID CreateStaticMapping(DWORD_PTR physicalAddressShifted, DWORD size) {
    if (!CeIsPrivileged()) return FailNull(ERROR_ACCESS_DENIED);
    std::uint64_t physical = static_cast<std::uint64_t>(physicalAddressShifted) << 8;
    if (size == 0) return FailNull(ERROR_INVALID_PARAMETER);
    std::uint64_t offset = physical % kPageBytes;
    AddressSpace& s = space();
    std::unique_lock lock(s.mutex);
    // The mapping starts on a page boundary and the result adds the offset again. Physical
    // 0x30000100 with size 0x1000 maps two pages from 0x30000000 and returns base + 0x100. Block 0
    // means no RAM block is held.
    std::uintptr_t base = MapKernelRange(s, physical - offset, offset + size, 0);
    if (!base) return FailNull(ERROR_NOT_ENOUGH_MEMORY);
    return reinterpret_cast<LPVOID>(base + offset);
}

void CacheRangeFlush(LPVOID address, DWORD size, DWORD flags) {
    if (!(flags & CACHE_SYNC_INSTRUCTIONS)) return;  // data is coherent: only the instruction cache lags
    auto begin = reinterpret_cast<std::uintptr_t>(address);
    // A null address flushes all code ranges, whatever size says.
    std::uintptr_t end = address ? begin + size : ~std::uintptr_t{0};
    AddressSpace& s = space();
    std::unique_lock lock(s.mutex);
    for (auto& [codeBegin, range] : s.code) {
        std::uintptr_t from = std::max(codeBegin, begin & ~std::uintptr_t{3});
        // Widens to whole words: 4 bytes at offset 6 refresh offsets 4 to 12, which are words 1
        // and 2. Limiting end to range.end - 1 before adding 3 keeps the sum from wrapping when
        // end is the highest address.
        std::uintptr_t to = std::min(range.end, (std::min(end, range.end - 1) + 3) & ~std::uintptr_t{3});
        if (from >= to) continue;
        std::memcpy(&range.instructionCache[(from - codeBegin) / 4], reinterpret_cast<const void*>(from), to - from);
    }
}
