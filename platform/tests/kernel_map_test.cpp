// Mapping, register access and kernel-mode calls, each run in a user-mode process (through
// the board's kernel-mode service) and in a privileged one (directly), with the same results.
// The board is an i.MX7 (main ID 0x410FC075) with RAM at 0x80000000.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#include "board_selection.h"
#include "ce/board_ioctl.h"
#include "ce/board_support.h"
#include "ce/debug.h"
#include "kernel_map.h"
#include "probe.h"
#include "register_field.h"
#include "state_dir_fixture.h"
#include "windows.h"

namespace {

// Maps physical ranges and reads and writes them, calls functions in kernel mode and reaches
// coprocessor registers, with the mode as the test parameter. Several tests write through one view
// and check through another, so a pass means that the value reached the board's memory.
// ServiceCalls counts the controls sent to the kernel-mode service and so shows the route taken:
// mapping sends none from a privileged process. The last test leaves the fixture and shares
// registers between the test and a probe process.
constexpr DWORD_PTR kRam = 0x80000000;
constexpr DWORD kMainId = 0x410FC075;
constexpr DWORD_PTR kMiB = 1 << 20;

struct Mode {
    const char* name;
    bool privileged;
};

class KernelMap : public ce_testing::FreshModuleTest, public ::testing::WithParamInterface<Mode> {
protected:
    void SetUp() override {
        if (GetParam().privileged) {
            board_.emplace(WriteProfile("kernel-mode",
                                        "main_id = 0x410FC075\nsoc_query = 0x700000\n"
                                        "privilege = \"kernel\"\nlibraries = [\"coredll.dll\"]\n"));
        }
    }
    bool Privileged() const { return GetParam().privileged; }
    // Controls of the kernel-mode service this process has sent since the test began.
    DWORD ServiceCalls() const { return CeBoardControlCount(IOCTL_BSP_KERNEL_SERVICE) - serviceCallsBefore_; }
    void ResetServiceCalls() { serviceCallsBefore_ = CeBoardControlCount(IOCTL_BSP_KERNEL_SERVICE); }

private:
    std::optional<BoardSelection> board_;
    // Taken when the fixture is built, before SetUp and the test body. ResetServiceCalls moves
    // only this starting point and leaves the board's count alone.
    DWORD serviceCallsBefore_ = CeBoardControlCount(IOCTL_BSP_KERNEL_SERVICE);
};

BYTE* Bytes(void* p) { return static_cast<BYTE*>(p); }

DWORD ReadPhysical(DWORD_PTR physical) {
    void* view = MapRegisters(physical, 4);
    DWORD value = RegisterRead(view, 32);
    Unmap(view);
    return value;
}

// Gives 42 for 41 where it runs privileged and 0 in user mode, so the result tells where it ran.
DWORD_PTR InKernelMode(DWORD_PTR value) { return IsPrivileged() ? value + 1 : 0; }

}  // namespace

TEST_P(KernelMap, PrivilegeFollowsTheProfile) { EXPECT_EQ(IsPrivileged() != 0, Privileged()); }

TEST_P(KernelMap, MappingKeepsTheOffsetWithinThePage) {
    void* view = MapRegisters(0x80001004, 16);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(reinterpret_cast<DWORD_PTR>(view) % 4096, 4u);
    EXPECT_EQ(ServiceCalls(), Privileged() ? 0u : 1u);  // one page, one chunk
    RegisterWrite(view, 0xC0FFEE, 32);
    EXPECT_EQ(ReadPhysical(0x80001004), 0xC0FFEEu);
    EXPECT_TRUE(Unmap(view));

    EXPECT_EQ(MapRegisters(0x80002000, 0), nullptr);  // nothing to map
    EXPECT_EQ(MapKernelView(0x1000, 16), nullptr);    // no kernel view there: the chunk fails
    void* page = MapPage(0x80001000, TRUE);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(RegisterRead(Bytes(page) + 4, 32), 0xC0FFEEu);
    EXPECT_TRUE(Unmap(Bytes(page) + 100));  // any pointer into the view releases it
}

TEST_P(KernelMap, LargeRangesAreFilledIn32MiBChunks) {
    // 64 MiB below RAM and the first 16 MiB of RAM: 32 + 32 + 16 MiB.
    void* view =
        MapPhysical(kRam - 64 * kMiB, static_cast<DWORD>(80 * kMiB), PAGE_READWRITE | PAGE_NOCACHE | PAGE_PHYSICAL);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(ServiceCalls(), Privileged() ? 0u : 3u);
    RegisterWrite(Bytes(view) + 64 * kMiB + 0x20, 0xBA5E, 32);
    EXPECT_EQ(ReadPhysical(kRam + 0x20), 0xBA5Eu);
    EXPECT_TRUE(Unmap(view));
}

TEST_P(KernelMap, RegisterAccessByWidth) {
    void* view = MapRegisters(kRam + 0x40, 4);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(RegisterWrite(view, 0x11223344, 32), view);
    EXPECT_EQ(RegisterRead(view, 8), 0x44u);
    EXPECT_EQ(RegisterRead(view, 16), 0x3344u);
    // 24 is no supported width: a read gives all ones, and a write or modify changes nothing.
    EXPECT_EQ(RegisterRead(view, 24), 0xFFFFFFFFu);
    EXPECT_EQ(RegisterWrite(view, 0, 24), view);  // writes nothing
    EXPECT_EQ(RegisterRead(view, 32), 0x11223344u);
    // Only the bits in the mask are taken from the value: (0x44 & ~0xF0) | (0xA5 & 0xF0) = 0x04 |
    // 0xA0 = 0xA4. The 8-bit width leaves the upper three bytes as they were.
    EXPECT_EQ(RegisterModify(view, 0xA5, 0xF0, 8), view);
    EXPECT_EQ(RegisterRead(view, 32), 0x112233A4u);
    RegisterModify(view, 0xFFFF0000, 0x00FF0000, 32);
    EXPECT_EQ(RegisterRead(view, 32), 0x11FF33A4u);
    RegisterModify(view, 0xFFFFFFFF, 0xFFFFFFFF, 24);
    EXPECT_EQ(RegisterRead(view, 32), 0x11FF33A4u);
    Unmap(view);
}

// A field changes only its own bits of the register, through the accessor; its value is cut to
// its width.
TEST_P(KernelMap, RegisterFieldModifiesOnlyItsBits) {
    constexpr RegisterField kNibble{"NIBBLE", 12, 4};
    static_assert(kNibble.Mask() == 0xF000 && kNibble.Extract(0x12345678) == 0x5);
    static_assert(kNibble.Deposit(0x12345678, 0xA) == 0x1234A678 && kNibble.Deposit(0, 0x1F) == 0xF000);
    static_assert(RegisterField{"ALL", 0, 32}.Mask() == 0xFFFFFFFF);
    void* view = MapRegisters(kRam + 0x80, 4);
    ASSERT_NE(view, nullptr);
    RegisterWrite(view, 0x12345678, 32);
    RegisterModifyField(view, kNibble, 0xA);
    EXPECT_EQ(RegisterRead(view, 32), 0x1234A678u);
    RegisterModifyField(view, kNibble, 0x13);
    EXPECT_EQ(RegisterRead(view, 32), 0x12343678u);
    Unmap(view);
}

TEST_P(KernelMap, UnmappedPhysicalAddressesReadZeroAndAreLogged) {
    void* view = MapRegisters(0x90000100, 4);
    // Mapping succeeds with nothing behind the address; it is the access that gets logged.
    ASSERT_NE(view, nullptr);
    DebugCapture capture;
    RegisterWrite(view, 0x1234, 32);
    EXPECT_EQ(RegisterRead(view, 32), 0u);
    EXPECT_TRUE(capture.Contains("Unmapped physical write of 32 bits at 0x90000100"));
    EXPECT_TRUE(capture.Contains("Unmapped physical read of 32 bits at 0x90000100"));
    Unmap(view);
}

TEST_P(KernelMap, KernelCallRunsTheFunctionInKernelMode) {
    KernelCallRequest request{0, reinterpret_cast<DWORD_PTR>(&InKernelMode), {41}};
    ResetServiceCalls();
    EXPECT_EQ(KernelCall(&request, KernelCallRequestBytes(1)), 42u);
    // One control in both modes: unlike mapping, KernelCall goes through the service even from a
    // privileged process.
    EXPECT_EQ(ServiceCalls(), 1u);
    request.function = 0;
    EXPECT_EQ(KernelCall(&request, KernelCallRequestBytes(1)), 0u);
    EXPECT_EQ(ServiceCalls(), 1u);  // nothing sent
}

TEST_P(KernelMap, FunctionTablesAndContexts) {
    KernelTableRef* ref = KernelTableOpen();
    ASSERT_NE(ref, nullptr);
    ASSERT_NE(ref->table, nullptr);
    EXPECT_EQ(KernelFnTableEntry(ref->table, 2), reinterpret_cast<DWORD_PTR>(&AllocPhysMem));
    EXPECT_EQ(KernelFnTableEntry(ref->table, 17), reinterpret_cast<DWORD_PTR>(&FreePhysMem));
    // Entry 50 holds no function, and a null table answers 0 as well, so a caller must check for 0
    // before calling an entry.
    EXPECT_EQ(KernelFnTableEntry(ref->table, 50), 0u);
    EXPECT_EQ(KernelFnTableEntry(nullptr, 2), 0u);
    EXPECT_TRUE(KernelTableClose(ref));

    ResetServiceCalls();
    KernelContext* context = KernelContextCreate();
    ASSERT_NE(context, nullptr);
    EXPECT_NE(context->coredll, nullptr);
    EXPECT_NE(context->getUserKData, nullptr);
    EXPECT_EQ(context->table == nullptr, Privileged());
    EXPECT_EQ(ServiceCalls(), Privileged() ? 0u : 1u);  // a privileged context asks for no table
    EXPECT_TRUE(KernelContextFree(context));
}

TEST_P(KernelMap, PhysAllocGivesContiguousMemory) {
    KernelContext* context = KernelContextCreate();
    ULONG_PTR physical = 0;
    void* memory = PhysAlloc(context, 8192, PAGE_READWRITE, 0, 0, &physical);
    ASSERT_NE(memory, nullptr);
    EXPECT_GE(physical, kRam);
    // Writes into the second page, so the check passes only if that page follows the first one
    // physically, at physical + 4096.
    RegisterWrite(Bytes(memory) + 4096 + 8, 0xFEED, 32);
    EXPECT_EQ(ReadPhysical(physical + 4096 + 8), 0xFEEDu);
    EXPECT_EQ(PhysFree(memory), Privileged() ? 1u : 0u);
    KernelContextFree(context);
}

TEST_P(KernelMap, CoprocessorRegistersThroughTheStub) {
    EXPECT_EQ(CoprocessorRead(15, 0, 0, 0, 0), kMainId);
    EXPECT_EQ(CoprocessorWrite(0x00C50078, 15, 0, 1, 0, 0), 0x00C50078u);
    EXPECT_EQ(CoprocessorRead(15, 0, 1, 0, 0), 0x00C50078u);
    EXPECT_EQ(CoprocessorRead(15, 0, 2, 0, 0), 0u);
    EXPECT_EQ(CpuReadMainId(), kMainId);
}

TEST_P(KernelMap, OverlappingCoprocessorAccessesDoNotRunEachOthersInstruction) {
    constexpr DWORD kRounds = 2000;
    // Each counter is changed by one thread and read after the join, so neither needs to be
    // atomic.
    DWORD wrongWrites = 0;
    std::thread writer([&] {
        // The written values run from 1 to 2000 and never equal the main ID, so an answer that
        // belongs to the other thread's access always shows.
        for (DWORD i = 1; i <= kRounds; ++i) {
            if (CoprocessorWrite(i, 15, 0, 13, 0, 3) != i) ++wrongWrites;
        }
    });
    DWORD wrongReads = 0;
    for (DWORD i = 0; i < kRounds; ++i) {
        if (CoprocessorRead(15, 0, 0, 0, 0) != kMainId) ++wrongReads;
    }
    writer.join();
    EXPECT_EQ(wrongWrites, 0u);
    EXPECT_EQ(wrongReads, 0u);
    EXPECT_EQ(CoprocessorRead(15, 0, 13, 0, 3), kRounds);
}

TEST_P(KernelMap, ThinWrappersOfTheKernelServices) {
    void* view = MapRegisters(kRam + 0x3000, 4096);
    ASSERT_NE(view, nullptr);
    DWORD old = 0xFF;
    EXPECT_TRUE(KernelVirtualSetAttributes(view, 4096, 0x4, 0x4, &old));
    // A mask of 0 changes nothing, so this call only reports the attributes the first one left:
    // 0x4.
    EXPECT_TRUE(KernelVirtualSetAttributes(view, 4096, 0, 0, &old));
    EXPECT_EQ(old, 0x4u);
    DWORD_PTR frame = 0;
    EXPECT_TRUE(KernelLockPages(view, 4096, &frame, LOCKFLAG_READ));
    // The frame comes back as a full physical address, not as a page number.
    EXPECT_EQ(frame, kRam + 0x3000);

    KernelContext* context = KernelContextCreate();
    // The physical address is passed shifted right by 8: 0x80003000 becomes 0x800030.
    void* kernelAddress = KernelCreateStaticMapping(context, (kRam + 0x3000) >> 8, 32);
    ASSERT_NE(kernelAddress, nullptr);
    void* kernelView = MapKernelView(reinterpret_cast<DWORD_PTR>(kernelAddress), 32);
    ASSERT_NE(kernelView, nullptr);
    // Written through the first view and read through that of the static mapping: both must lead
    // to the same physical memory.
    RegisterWrite(Bytes(view) + 0x14, 0xABCD, 32);
    EXPECT_EQ(RegisterRead(Bytes(kernelView) + 0x14, 32), 0xABCDu);
    Unmap(kernelView);
    Unmap(view);
    KernelContextFree(context);

    DWORD record[3] = {};
    EXPECT_TRUE(KernelMapGetVersion(record));
    EXPECT_EQ(record[0], 2u);
    EXPECT_EQ(record[1], 6u);
    EXPECT_FALSE(KernelMapGetVersion(nullptr));
}

INSTANTIATE_TEST_SUITE_P(BothPaths, KernelMap, ::testing::Values(Mode{"UserMode", false}, Mode{"Privileged", true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Two processes of one state folder share one board.
TEST(OneBoard, ARegisterWrittenByOneProcessIsReadByAnother) {
    ce_testing::TempStateDir state;
    // The probe works in this test's state folder. Its write command prints nothing when it
    // succeeds, hence the empty answer.
    EXPECT_EQ(RunProbe("write 0x80000100 0x5AFE", "", state.path()), "");
    EXPECT_EQ(ReadPhysical(0x80000100), 0x5AFEu);
    void* view = MapRegisters(0x80000104, 4);
    RegisterWrite(view, 0x0D15EA5E, 32);
    Unmap(view);
    // The probe's %X prints no leading zero, so 0x0D15EA5E comes back as 0xD15EA5E.
    EXPECT_EQ(RunProbe("read 0x80000104", "", state.path()), "0xD15EA5E\n");
}
