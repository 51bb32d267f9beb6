// Kernel memory services and the simulated processor, on the default board (imx7: main ID
// 0x410FC075, RAM at 0x80000000, user mode).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "ce/debug.h"
#include "ce/errors.h"
#include "ce/kernel.h"
#include "ce/processor.h"
#include "ce/safe_read.h"
#include "state_dir_fixture.h"

namespace {

constexpr DWORD_PTR kRam = 0x80000000;
constexpr DWORD_PTR kNothingThere = 0x90000000;
constexpr DWORD kImx7MainId = 0x410FC075;

class KernelMemory : public ce_testing::FreshModuleTest {};

// A reservation with a view of physical memory, made in kernel mode.
BYTE* MapPhysicalPages(DWORD_PTR physical, DWORD bytes) {
    // VirtualCopy is refused in user mode. The scope ends on return, yet the view stays usable:
    // the register accessors work on it from user mode in the tests below.
    CeKernelModeScope kernel;
    auto* view = static_cast<BYTE*>(VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS));
    // With PAGE_PHYSICAL the source is given in units of 256 bytes, so 0x80000000 is passed as
    // 0x800000.
    if (!view ||
        !VirtualCopy(view, reinterpret_cast<LPVOID>(physical >> 8), bytes,
                     PAGE_READWRITE | PAGE_NOCACHE | PAGE_PHYSICAL)) {
        return nullptr;
    }
    return view;
}

// The offset counts bytes, not words: it is added before the cast, so Word(view, 4) is the second
// 32-bit word.
ULONG* Word(BYTE* base, std::size_t offset) { return reinterpret_cast<ULONG*>(base + offset); }

}  // namespace

TEST_F(KernelMemory, ReservedSpaceHasNoAccessUntilCommittedAndIsReleasedOnce) {
    auto* region = static_cast<BYTE*>(VirtualAlloc(nullptr, 8192, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(region, nullptr);
    DWORD word = 0;
    EXPECT_FALSE(CeSafeRead(region, &word, sizeof word));

    // Commits the second page only. The read that follows shows that the first page of the same
    // reservation is still closed.
    ASSERT_EQ(VirtualAlloc(region + 4096, 4096, MEM_COMMIT, PAGE_READWRITE), region + 4096);
    EXPECT_FALSE(CeSafeRead(region, &word, sizeof word));
    WRITE_REGISTER_ULONG(Word(region, 4096), 0xCAFE);  // ordinary memory: the accessors just access it
    EXPECT_EQ(*Word(region, 4096), 0xCAFEu);

    // MEM_RELEASE takes the base address and size 0, and gives back the committed and the reserved
    // page together.
    EXPECT_TRUE(VirtualFree(region, 0, MEM_RELEASE));
    EXPECT_FALSE(VirtualFree(region, 0, MEM_RELEASE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(KernelMemory, BadRequestsAreRefused) {
    EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_RESERVE, PAGE_NOACCESS), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(VirtualAlloc(nullptr, 4096, MEM_RESERVE, 0x1234), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    int local = 0;
    EXPECT_EQ(VirtualAlloc(&local, 4096, MEM_COMMIT, PAGE_READWRITE), nullptr);  // not a reservation

    CeKernelModeScope kernel;
    auto* region = static_cast<BYTE*>(VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS));
    // The three refused copies fail for separate reasons: a target 8 bytes off a page boundary,
    // 8192 bytes into a reservation of 4096, and a source that is no kernel view.
    EXPECT_FALSE(VirtualCopy(region + 8, reinterpret_cast<LPVOID>(kRam >> 8), 4096, PAGE_PHYSICAL | PAGE_READWRITE));
    EXPECT_FALSE(VirtualCopy(region, reinterpret_cast<LPVOID>(kRam >> 8), 8192, PAGE_PHYSICAL | PAGE_READWRITE));
    EXPECT_FALSE(VirtualCopy(region, &local, 4096, PAGE_READWRITE));  // not a kernel view
    // This succeeds only because the refused copies left the reservation unmapped. The same call
    // again is refused, as a reservation takes one mapping.
    EXPECT_TRUE(VirtualCopy(region, reinterpret_cast<LPVOID>(kRam >> 8), 4096, PAGE_PHYSICAL | PAGE_READWRITE));
    EXPECT_FALSE(VirtualCopy(region, reinterpret_cast<LPVOID>(kRam >> 8), 4096, PAGE_PHYSICAL | PAGE_READWRITE));
    VirtualFree(region, 0, MEM_RELEASE);
}

TEST_F(KernelMemory, KernelServicesRefuseUserMode) {
    // Reserving address space is open to user mode, so the calls below get a real region and fail
    // on the mode alone.
    auto* region = VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS);
    ULONG_PTR physical = 0;
    DWORD old = 0;
    const std::function<bool()> calls[] = {
        [&] {
            return VirtualCopy(region, reinterpret_cast<LPVOID>(kRam >> 8), 4096, PAGE_PHYSICAL | PAGE_READWRITE) != 0;
        },
        [&] { return VirtualSetAttributes(region, 4096, 0, 0, &old) != 0; },
        [&] { return AllocPhysMem(4096, PAGE_READWRITE, 0, 0, &physical) != nullptr; },
        [&] { return FreePhysMem(region) != 0; },
        [&] { return CreateStaticMapping(kRam >> 8, 4096) != nullptr; },
    };
    for (const auto& call : calls) {
        // Clears the error left by the call before, which would otherwise let a call that sets
        // none pass the check.
        SetLastError(0);
        EXPECT_FALSE(call());
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
    VirtualFree(region, 0, MEM_RELEASE);
}

TEST_F(KernelMemory, ViewsReachPhysicalMemoryAtEveryWidth) {
    BYTE* first = MapPhysicalPages(kRam, 8192);
    // This view starts one page into the first, so offset 8 here and offset 4096 + 8 there are the
    // same physical word.
    BYTE* second = MapPhysicalPages(kRam + 4096, 4096);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    DWORD word = 0;
    EXPECT_FALSE(CeSafeRead(first, &word, sizeof word));  // a view is no memory of the process

    WRITE_REGISTER_ULONG(Word(first, 4096 + 8), 0x11223344);
    EXPECT_EQ(READ_REGISTER_ULONG(Word(second, 8)), 0x11223344u);
    // The bytes lie in little-endian order, 44 33 22 11, so offset 8 holds 0x44 and the half word
    // at offset 10 is 0x1122.
    EXPECT_EQ(READ_REGISTER_UCHAR(second + 8), 0x44);
    EXPECT_EQ(READ_REGISTER_USHORT(reinterpret_cast<USHORT*>(second + 10)), 0x1122);
    // Replaces 0x33 at offset 9, and the next write replaces the upper half word. With 0x44
    // untouched the word becomes 0xBEEFAB44.
    WRITE_REGISTER_UCHAR(second + 9, 0xAB);
    WRITE_REGISTER_USHORT(reinterpret_cast<USHORT*>(second + 10), 0xBEEF);
    EXPECT_EQ(READ_REGISTER_ULONG(Word(first, 4096 + 8)), 0xBEEFAB44u);

    // One entry for each page locked. They come back as full physical addresses, not in the
    // 256-byte units that VirtualCopy takes.
    DWORD_PTR frames[2] = {};
    EXPECT_TRUE(LockPages(first, 8192, frames, LOCKFLAG_READ));
    EXPECT_EQ(frames[0], kRam);
    EXPECT_EQ(frames[1], kRam + 4096);

    EXPECT_TRUE(VirtualFree(first, 0, MEM_RELEASE));
    EXPECT_TRUE(VirtualFree(second, 0, MEM_RELEASE));
}

TEST_F(KernelMemory, SetAttributesKeepsTheBitsOutsideTheMask) {
    BYTE* view = MapPhysicalPages(kRam, 4096);
    CeKernelModeScope kernel;
    // Starts out nonzero so that the 0 expected below proves the call stored the old attributes.
    DWORD old = 0xFFFF;
    EXPECT_TRUE(VirtualSetAttributes(view, 4096, 0x0C, 0x0F, &old));
    EXPECT_EQ(old, 0u);
    // Only bits 0x30 are in the mask, so 0x0C survives and the attributes become 0x3C. The next
    // call has an empty mask, changes nothing and so just reads them.
    EXPECT_TRUE(VirtualSetAttributes(view, 4096, 0x30, 0x30, &old));
    EXPECT_EQ(old, 0x0Cu);
    EXPECT_TRUE(VirtualSetAttributes(view, 4096, 0, 0, &old));
    EXPECT_EQ(old, 0x3Cu);
    EXPECT_FALSE(VirtualSetAttributes(view + 4096, 4, 0, 0, &old));  // past the view
    VirtualFree(view, 0, MEM_RELEASE);
}

TEST_F(KernelMemory, UnmappedPhysicalAddressesReadZeroAndAreLogged) {
    BYTE* view = MapPhysicalPages(kNothingThere, 4096);
    ASSERT_NE(view, nullptr);
    // Has to exist before the accesses, whose messages it collects.
    DebugCapture capture;
    EXPECT_EQ(READ_REGISTER_ULONG(Word(view, 4)), 0u);
    // The value is dropped, as the read after it returns 0. The log names physical addresses and
    // not the view's: 0x90000000 plus offset 8.
    WRITE_REGISTER_USHORT(reinterpret_cast<USHORT*>(view + 8), 0x1234);
    EXPECT_EQ(READ_REGISTER_USHORT(reinterpret_cast<USHORT*>(view + 8)), 0);
    EXPECT_TRUE(capture.Contains("Unmapped physical read of 32 bits at 0x90000004"));
    EXPECT_TRUE(capture.Contains("Unmapped physical write of 16 bits at 0x90000008"));
    VirtualFree(view, 0, MEM_RELEASE);
}

TEST_F(KernelMemory, PhysicalMemoryLivesWhileAViewOfItDoes) {
    CeKernelModeScope kernel;
    ULONG_PTR physical = 0;
    auto* block = static_cast<BYTE*>(AllocPhysMem(4096, PAGE_READWRITE, 0, 0, &physical));
    ASSERT_NE(block, nullptr);
    EXPECT_LT(reinterpret_cast<DWORD_PTR>(block), 0x100000000ull);  // kernel addresses fit a 32-bit word
    EXPECT_EQ(physical % 4096, 0u);
    WRITE_REGISTER_ULONG(Word(block, 12), 0x5EED);

    auto* view = static_cast<BYTE*>(VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS));
    // Without PAGE_PHYSICAL the source is a kernel address as it is, not shifted by 8, and the new
    // view shares the block's memory.
    ASSERT_TRUE(VirtualCopy(view, block, 4096, PAGE_READWRITE | PAGE_NOCACHE));
    // Ends the block's own mapping, so a second free is refused, but the memory behind it stays
    // because the view still holds it.
    EXPECT_TRUE(FreePhysMem(block));
    EXPECT_FALSE(FreePhysMem(block));
    EXPECT_EQ(READ_REGISTER_ULONG(Word(view, 12)), 0x5EEDu);

    // Were the page free already, this allocation could be handed the same one and the old view
    // would reach someone else's memory.
    ULONG_PTR other = 0;
    void* next = AllocPhysMem(4096, PAGE_READWRITE, 0, 0, &other);
    ASSERT_NE(next, nullptr);
    EXPECT_NE(other, physical);  // still in use through the view
    EXPECT_TRUE(FreePhysMem(next));
    EXPECT_TRUE(VirtualFree(view, 0, MEM_RELEASE));
}

TEST_F(KernelMemory, StaticMappingIsAKernelViewOfThePhysicalAddress) {
    CeKernelModeScope kernel;
    // The shift keeps addresses to 256 bytes: 0x80000100 becomes 0x800001. The mapping returned
    // points at offset 0x100 in its page, so its offset 4 is offset 0x104 in the view made below.
    auto* mapping = static_cast<BYTE*>(CreateStaticMapping((kRam + 0x100) >> 8, 16));
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(reinterpret_cast<DWORD_PTR>(mapping) % 4096, 0x100u);
    BYTE* view = MapPhysicalPages(kRam, 4096);
    WRITE_REGISTER_ULONG(Word(view, 0x104), 0x600D);
    EXPECT_EQ(READ_REGISTER_ULONG(Word(mapping, 4)), 0x600Du);
    VirtualFree(view, 0, MEM_RELEASE);
}

// Runs single ARM instructions from a two-word stub and looks at what they leave in r0. Memory and
// instruction cache are separate in the simulated processor, so storing an instruction and making
// it run are two steps.
class Processor : public ce_testing::FreshModuleTest {
protected:
    void SetUp() override {
        stub_ = static_cast<DWORD*>(VirtualAlloc(nullptr, 64, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
        ASSERT_NE(stub_, nullptr);
    }
    void TearDown() override { VirtualFree(stub_, 0, MEM_RELEASE); }

    // Writes one instruction and the return, and makes the instruction cache see them.
    DWORD Run(DWORD instruction, DWORD r0) {
        // The order matters: store, flush, call. A call without the flush would run what the cache
        // held before.
        Load(instruction);
        CacheRangeFlush(stub_, 16, CACHE_SYNC_INSTRUCTIONS | CACHE_SYNC_WRITEBACK);
        // CeCallFunction takes its arguments as a span, so r0 is widened into a variable that a
        // span of one can cover. The result is r0 after the return instruction.
        DWORD_PTR argument = r0;
        return CeCallFunction(reinterpret_cast<DWORD_PTR>(stub_), std::span(&argument, 1));
    }
    // Stores without flushing, so a test can run the stub while the cache still holds older code.
    void Load(DWORD instruction) {
        stub_[0] = instruction;
        stub_[1] = kArmReturn;
    }
    DWORD* stub_ = nullptr;
};

TEST_F(Processor, ModeFollowsTheProfileAndTheKernelModeScope) {
    EXPECT_FALSE(CeIsPrivileged());
    EXPECT_EQ(CeReadProgramStatus() & 0x1F, kArmModeUser);
    {
        // The scopes nest: the second one in the same block is allowed, and user mode is back once
        // both have ended.
        CeKernelModeScope outer;
        CeKernelModeScope inner;
        EXPECT_TRUE(CeIsPrivileged());
    }
    EXPECT_FALSE(CeIsPrivileged());
}

TEST_F(Processor, CoprocessorRegistersThroughMrcAndMcr) {
    CeKernelModeScope kernel;
    const DWORD readMainId = 0xEE100F10;  // MRC p15, 0, r0, c0, c0, 0
    // Checks the encoder against the hand-written word. The first argument selects a read, which
    // is bit 20, the only difference between 0xEE100F10 and the write 0xEE000F10.
    EXPECT_EQ(ArmCoprocessorTransfer(true, 15, 0, 0, 0, 0), readMainId);
    EXPECT_EQ(Run(readMainId, 0), kImx7MainId);

    const DWORD writeControl = 0xEE010F10;  // MCR p15, 0, r0, c1, c0, 0
    const DWORD readControl = 0xEE110F10;
    EXPECT_EQ(Run(writeControl, 0x00C5187D), 0x00C5187Du);  // r0 keeps the value written
    EXPECT_EQ(Run(readControl, 0), 0x00C5187Du);
    const DWORD readAuxControl = 0xEE110F30;  // MRC p15, 0, r0, c1, c0, 1: another register
    // Still 0, so the write to the control register did not spill over into its neighbour.
    EXPECT_EQ(Run(readAuxControl, 0), 0u);

    Run(0xEE000F10, 0x12345678);  // MCR to the main ID register: read-only
    EXPECT_EQ(Run(readMainId, 0), kImx7MainId);
}

TEST_F(Processor, UndefinedInstructionsAreLoggedAndReturnZero) {
    DebugCapture capture;
    EXPECT_EQ(Run(0xEE100F10, 0), 0u);  // user mode has no CP15 access
    {
        CeKernelModeScope kernel;
        // r0 goes in as 7, so the 0 that comes back was set by the undefined instruction and is
        // not a leftover.
        EXPECT_EQ(Run(0xEE100A10, 7), 0u);  // coprocessor 10 is not there
        EXPECT_EQ(Run(0xE3A00001, 7), 0u);  // MOV r0, #1: not an instruction the stub may hold
    }
    EXPECT_TRUE(capture.Contains("Undefined instruction 0xEE100F10"));
    EXPECT_TRUE(capture.Contains("Undefined instruction 0xEE100A10"));
    EXPECT_TRUE(capture.Contains("Undefined instruction 0xE3A00001"));
}

TEST_F(Processor, CodeRunsAsTheInstructionCacheLastSawIt) {
    CeKernelModeScope kernel;
    DebugCapture capture;
    Load(0xEE100F10);
    DWORD_PTR none = 0;
    // The cache has never seen the stub, so a zero word runs in place of the instruction stored,
    // and that is what the log shows.
    EXPECT_EQ(CeCallFunction(reinterpret_cast<DWORD_PTR>(stub_), std::span(&none, 1)), 0u);  // never flushed
    EXPECT_TRUE(capture.Contains("Undefined instruction 0x00000000"));

    EXPECT_EQ(Run(0xEE100F10, 0), kImx7MainId);
    // Had this instruction been seen, the call would return the control register. The main ID
    // shows the earlier one still running.
    Load(0xEE110F10);
    CacheRangeFlush(stub_, 16, CACHE_SYNC_WRITEBACK);  // data only: the old instruction still runs
    EXPECT_EQ(CeCallFunction(reinterpret_cast<DWORD_PTR>(stub_), std::span(&none, 1)), kImx7MainId);
}

TEST_F(Processor, NativeFunctionsGetTheirArgumentsAndGiveTheLow32BitsBack) {
    auto sum =
        +[](DWORD_PTR a, DWORD_PTR b, DWORD_PTR c, DWORD_PTR d, DWORD_PTR e, DWORD_PTR f, DWORD_PTR g) -> DWORD_PTR {
        // Each argument has its own weight, so a swapped or lost one changes the sum: 1 + 4 + 9 +
        // 16 + 25 + 36 + 49 = 140. The bit above the low 32 is there to be cut off.
        return 0x100000000ull + a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g;
    };
    const DWORD_PTR arguments[] = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(CeCallFunction(reinterpret_cast<DWORD_PTR>(sum), arguments), 140u);
    EXPECT_EQ(CeCallFunction(reinterpret_cast<DWORD_PTR>(sum), std::span(arguments, 2)), 5u);  // the rest are 0
}
