// The board support's kernel I/O controls, answered from the board's profile.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "board_selection.h"
#include "ce/board_ioctl.h"
#include "ce/board_support.h"
#include "ce/errors.h"
#include "ce/kernel.h"
#include "ce/process.h"
#include "ce/processor.h"
#include "ce/sync.h"
#include "state_dir_fixture.h"

namespace {

// Calls here run in user mode unless a test opens a CeKernelModeScope, and they meet the imx7
// preset unless a test selects another board.
class BoardSupport : public ce_testing::FreshModuleTest {};

// One call to a control: the byte counts passed as its input and output sizes, and a label that
// names the row when a check fails.
struct Sizes {
    const char* what;
    DWORD code;
    DWORD inputBytes;
    DWORD outputBytes;
};

}  // namespace

// Every control checks its sizes before it touches a buffer.
TEST_F(BoardSupport, WrongSizesAreRefusedWithoutTouchingTheBuffers) {
    // Each row offends with one size while the code itself is a known one. Most sizes are too
    // small, but some are wrong in another way: the version query takes no input at all, and a
    // system interrupt request of 8 bytes fits neither its 4-byte nor its 12-byte form.
    const Sizes cases[] = {
        {"board data, short selector", IOCTL_BSP_BOARD_DATA, 2, 8},
        {"board data, short output", IOCTL_BSP_BOARD_DATA, 4, 7},
        {"board data to buffer, short request", IOCTL_BSP_BOARD_DATA_TO_BUFFER, 12, 8},
        {"version, with input", IOCTL_BSP_BOARD_VERSION, 4, 20},
        {"version, below the short form", IOCTL_BSP_BOARD_VERSION, 0, 11},
        {"SoC query, short output", IOCTL_BSP_SOC_ID, 0, 3},
        {"sysintr, 8-byte request", IOCTL_HAL_REQUEST_SYSINTR, 8, 4},
        {"sysintr, no output", IOCTL_HAL_REQUEST_SYSINTR, 4, 0},
        {"release, short id", IOCTL_HAL_RELEASE_SYSINTR, 2, 0},
        {"kernel service, no sub-code", IOCTL_BSP_KERNEL_SERVICE, 2, 4},
        {"GPIO trigger, short request", IOCTL_BSP_GPIO_SET_IRQ_TRIGGER, 4, 0},
        {"GPIO irq, short output", IOCTL_BSP_GPIO_TO_IRQ, 4, 2},
        {"Tegra GPIO irq, wide input", IOCTL_BSP_TEGRA_GPIO_TO_IRQ, 4, 1},
        {"Tegra trigger, no output", IOCTL_BSP_TEGRA_SET_IRQ_TRIGGER, 1, 0},
    };
    for (const Sizes& c : cases) {
        // Both buffers hold 64 bytes, more than any size in the table. A control that overlooked
        // its size check would therefore stay inside real memory and show up in the checks below
        // instead of crashing the test.
        std::array<BYTE, 64> input{};
        std::array<BYTE, 64> output;
        output.fill(0xEE);
        // 77 is a count no refusal should leave behind: a refused call must still set the returned
        // count to 0.
        DWORD returned = 77;
        SetLastError(0);
        EXPECT_FALSE(KernelIoControl(c.code, input.data(), c.inputBytes, output.data(), c.outputBytes, &returned))
            << c.what;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.what;
        EXPECT_EQ(returned, 0u) << c.what;
        EXPECT_EQ(output[0], 0xEE) << c.what;
    }
    // A code that no control owns gets a different error from a known code with bad sizes, so
    // callers can tell the two apart. A null pointer for the returned count must be accepted here
    // too.
    EXPECT_FALSE(KernelIoControl(0x1012FFC, nullptr, 0, nullptr, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST_F(BoardSupport, BoardDataComesFromTheProfile) {
    // imx7 preset: MAC 02:54:44:00:00:01; product 39, version 1.1, assembly 0 (16-bit words).
    struct Case {
        DWORD code;
        DWORD selector;
        std::array<BYTE, 8> expected;
    };
    const Case cases[] = {
        {IOCTL_BSP_BOARD_DATA, kBoardDataMac, {0x02, 0x54, 0x44, 0, 0x00, 0x00, 0x01, 0}},  // gap at byte 3
        {IOCTL_BSP_BOARD_DATA_TO_BUFFER, kBoardDataMac, {0x02, 0x54, 0x44, 0x00, 0x00, 0x01, 0, 0}},
        {IOCTL_BSP_BOARD_DATA, kBoardDataProduct, {1, 0, 1, 0, 0, 0, 39, 0}},
        {IOCTL_BSP_BOARD_DATA_TO_BUFFER, kBoardDataProduct, {1, 0, 1, 0, 0, 0, 39, 0}},
    };
    for (const Case& c : cases) {
        std::array<BYTE, 8> record{};
        DWORD returned = 0;
        BspBoardDataRequest request{c.selector, reinterpret_cast<DWORD_PTR>(record.data()), 8};
        BOOL ok = c.code == IOCTL_BSP_BOARD_DATA
            ? KernelIoControl(c.code, const_cast<DWORD*>(&c.selector), 4, record.data(), 8, &returned)
            : KernelIoControl(c.code, &request, sizeof request, record.data(), 8, &returned);
        ASSERT_TRUE(ok) << std::hex << c.code << " " << c.selector;
        EXPECT_EQ(returned, 8u);
        EXPECT_EQ(record, c.expected) << std::hex << c.code << " " << c.selector;
    }
    DWORD selector = 3;
    BYTE record[8];
    DWORD returned = 0;
    EXPECT_FALSE(KernelIoControl(IOCTL_BSP_BOARD_DATA, &selector, 4, record, 8, &returned));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    BspBoardDataRequest small{kBoardDataMac, reinterpret_cast<DWORD_PTR>(record), 7};
    EXPECT_FALSE(KernelIoControl(IOCTL_BSP_BOARD_DATA_TO_BUFFER, &small, sizeof small, record, 7, &returned));
}

// The long form is five 32-bit words (20 bytes), the short form just the first three (12 bytes).
// The first word packs the family above the version: 2 << 16 | 1 is 0x20001. BSP 1.2.3 becomes the
// word 1 and then 2 | 3 << 16, and bootloader 1.4.0 becomes 1 and then 4 | 0 << 16.
TEST_F(BoardSupport, VersionRecordInItsLongAndShortForm) {
    // imx7: version 1, family 2 (Zentaro), BSP 1.2.3, bootloader 1.4.0.
    const DWORD expected[5] = {0x20001, 1, 2 | 3 << 16, 1, 4};
    // The sixth word is a guard. The call offers 24 bytes, the answer counts 20, and the guard
    // must keep its value.
    DWORD record[6] = {0, 0, 0, 0, 0, 0xAAAA};
    DWORD returned = 0;
    ASSERT_TRUE(KernelIoControl(IOCTL_BSP_BOARD_VERSION, nullptr, 0, record, sizeof record, &returned));
    EXPECT_EQ(returned, 20u);
    EXPECT_EQ(std::memcmp(record, expected, 20), 0);
    EXPECT_EQ(record[5], 0xAAAAu);

    // The array has room for the long form, but the call offers only 12 bytes, so the size passed
    // in selects the short form and words 3 and 4 must stay as they are.
    DWORD shortRecord[5] = {0, 0, 0, 0xBBBB, 0xBBBB};
    ASSERT_TRUE(KernelIoControl(IOCTL_BSP_BOARD_VERSION, nullptr, 0, shortRecord, 12, &returned));
    EXPECT_EQ(returned, 12u);
    EXPECT_EQ(std::memcmp(shortRecord, expected, 12), 0);
    EXPECT_EQ(shortRecord[3], 0xBBBBu);
}

// The query depends on the board: the default one answers with its id, while tegra3 refuses the
// same code as not supported, just like an unknown code.
TEST_F(BoardSupport, SocQueryAnswersWhereTheBoardHasOne) {
    DWORD id = 0;
    EXPECT_TRUE(KernelIoControl(IOCTL_BSP_SOC_ID, nullptr, 0, &id, 4, nullptr));
    EXPECT_EQ(id, 0x700000u);
    // The default board was already opened by the query above, so this object has to make the
    // module forget it; the next call then opens tegra3. Its destructor brings back the earlier
    // selection at the end of the test.
    BoardSelection tegra3("tegra3");
    EXPECT_FALSE(KernelIoControl(IOCTL_BSP_SOC_ID, nullptr, 0, &id, 4, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST_F(BoardSupport, SystemInterruptIdsPerIrqUntilReleased) {
    auto request = [](DWORD irq, bool reuse, bool legacy) {
        BspSysIntrRequest form{kSysIntrRequestMarker, reuse ? kSysIntrFlagReuse : 0, irq};
        DWORD id = 0;
        BOOL ok = legacy ? KernelIoControl(IOCTL_HAL_REQUEST_SYSINTR, &irq, 4, &id, 4, nullptr)
                         : KernelIoControl(IOCTL_HAL_REQUEST_SYSINTR, &form, 12, &id, 4, nullptr);
        return ok ? id : 0;
    };
    DWORD first = request(70, true, false);
    ASSERT_GE(first, kSysIntrFirst);
    EXPECT_EQ(request(70, true, false), first);  // the IRQ's id again
    DWORD second = request(70, false, true);     // the older form always gets a new one
    EXPECT_NE(second, first);
    EXPECT_NE(request(116, true, false), first);
    DWORD irq = 0;
    ASSERT_TRUE(CeSysIntrIrq(first, irq));
    EXPECT_EQ(irq, 70u);

    EXPECT_TRUE(KernelIoControl(IOCTL_HAL_RELEASE_SYSINTR, &first, 4, nullptr, 0, nullptr));
    EXPECT_FALSE(CeSysIntrIrq(first, irq));
    EXPECT_FALSE(KernelIoControl(IOCTL_HAL_RELEASE_SYSINTR, &first, 4, nullptr, 0, nullptr));
    DWORD none = 0;
    EXPECT_FALSE(KernelIoControl(IOCTL_HAL_RELEASE_SYSINTR, &none, 4, nullptr, 0, nullptr));

    BspSysIntrRequest unmarked{0, kSysIntrFlagReuse, 70};
    DWORD id = 0;
    EXPECT_FALSE(KernelIoControl(IOCTL_HAL_REQUEST_SYSINTR, &unmarked, 12, &id, 4, nullptr));
}

// The ids are a fixed pool of kSysIntrCount, and running out is reported as lack of memory, not as
// a bad parameter.
TEST_F(BoardSupport, SystemInterruptIdsRunOutCleanly) {
    DWORD id = 0;
    // The 4-byte form takes a new id on each call, so this loop uses up the pool exactly. It
    // relies on no id being taken when the test starts.
    for (DWORD i = 0; i < kSysIntrCount; ++i) {
        DWORD irq = 200 + i;
        ASSERT_TRUE(KernelIoControl(IOCTL_HAL_REQUEST_SYSINTR, &irq, 4, &id, 4, nullptr));
    }
    DWORD irq = 1;
    EXPECT_FALSE(KernelIoControl(IOCTL_HAL_REQUEST_SYSINTR, &irq, 4, &id, 4, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_OUTOFMEMORY);
}

namespace {
// The hook is a plain function without a context argument, so what it sees is kept at namespace
// scope. The list outlives a test, which is why the test clears it first.
std::vector<std::pair<DWORD, DWORD>> hookCalls;
void RecordHook(DWORD gpio, DWORD trigger) { hookCalls.emplace_back(gpio, trigger); }
}  // namespace

// Triggers arrive by two controls, one with a GPIO number in 32-bit words and one with an
// interrupt number in single bytes. Both end up at the same hook with a GPIO number.
TEST_F(BoardSupport, GpioTriggersAreRecordedAndHandedToTheHook) {
    hookCalls.clear();
    CeSetGpioTriggerHook(RecordHook);
    BspGpioTriggerRequest request{37, 3};
    EXPECT_TRUE(KernelIoControl(IOCTL_BSP_GPIO_SET_IRQ_TRIGGER, &request, 8, nullptr, 0, nullptr));
    BYTE tegraIrq = 0;
    BYTE gpio = 5;
    ASSERT_TRUE(KernelIoControl(IOCTL_BSP_TEGRA_GPIO_TO_IRQ, &gpio, 1, &tegraIrq, 1, nullptr));
    EXPECT_EQ(tegraIrq, kTegraGpioIrqBase + 5);
    BYTE trigger = 2;
    // This control uses its output buffer as a second input: the interrupt number comes in the
    // first buffer, the trigger in the other. That is why the size table above refuses the call
    // when the output size is 0.
    EXPECT_TRUE(KernelIoControl(IOCTL_BSP_TEGRA_SET_IRQ_TRIGGER, &tegraIrq, 1, &trigger, 1, nullptr));
    CeSetGpioTriggerHook(nullptr);

    // The second call passed the interrupt number kTegraGpioIrqBase + 5, yet the hook got GPIO 5,
    // so the control takes the base off again before it hands the number on.
    EXPECT_EQ(hookCalls, (std::vector<std::pair<DWORD, DWORD>>{{37, 3}, {5, 2}}));
    DWORD recorded = 0;
    // The module keeps its own record, which can still be read after the hook is gone. A GPIO
    // whose trigger was never set has no record, and the lookup says so instead of giving a
    // default.
    ASSERT_TRUE(CeGpioRecordedTrigger(37, recorded));
    EXPECT_EQ(recorded, 3u);
    EXPECT_FALSE(CeGpioRecordedTrigger(38, recorded));

    // GPIO numbers run from 0 to kGpioCount - 1, so the count itself is the first number to be
    // refused.
    request.gpio = kGpioCount;
    EXPECT_FALSE(KernelIoControl(IOCTL_BSP_GPIO_SET_IRQ_TRIGGER, &request, 8, nullptr, 0, nullptr));
    BYTE notAGpioIrq = 3;
    EXPECT_FALSE(KernelIoControl(IOCTL_BSP_TEGRA_SET_IRQ_TRIGGER, &notAGpioIrq, 1, &trigger, 1, nullptr));
}

// The interrupt number is the GPIO number plus a base, so GPIO 37 gives kGpioIrqBase + 37. In both
// the 32-bit and the single-byte control, the first number past the range is refused.
TEST_F(BoardSupport, GpioInterruptNumbersFollowTheBoardRule) {
    DWORD gpio = 37;
    DWORD irq = 0;
    ASSERT_TRUE(KernelIoControl(IOCTL_BSP_GPIO_TO_IRQ, &gpio, 4, &irq, 4, nullptr));
    EXPECT_EQ(irq, kGpioIrqBase + 37);
    gpio = kGpioCount;
    EXPECT_FALSE(KernelIoControl(IOCTL_BSP_GPIO_TO_IRQ, &gpio, 4, &irq, 4, nullptr));
    BYTE tegraGpio = kTegraGpioCount;
    BYTE tegraIrq = 0;
    EXPECT_FALSE(KernelIoControl(IOCTL_BSP_TEGRA_GPIO_TO_IRQ, &tegraGpio, 1, &tegraIrq, 1, nullptr));
}

namespace {
// Packs two answers into one result: bit 31 tells whether the code ran in kernel mode, and the low
// bits hold the sum of the arguments.
DWORD_PTR KernelProbe(DWORD_PTR a, DWORD_PTR b, DWORD_PTR c, DWORD_PTR d, DWORD_PTR e, DWORD_PTR f, DWORD_PTR g) {
    return (CeIsPrivileged() ? 0x80000000u : 0) + a + b + c + d + e + f + g;
}
}  // namespace

TEST_F(BoardSupport, KernelServiceCallsTheFunctionInKernelMode) {
    BspKernelCallRequest request{kKernelServiceCall, reinterpret_cast<DWORD_PTR>(&KernelProbe), {1, 2, 3, 4, 5, 6, 7}};
    DWORD result = 0;
    DWORD returned = 0;
    ASSERT_TRUE(KernelIoControl(IOCTL_BSP_KERNEL_SERVICE, &request, sizeof request, &result, 4, &returned));
    EXPECT_EQ(result, 0x80000000u + 28);
    EXPECT_EQ(returned, 4u);
    EXPECT_FALSE(CeIsPrivileged());  // only for the call

    DWORD twoArguments = 2 * sizeof(DWORD_PTR) + 2 * sizeof(DWORD_PTR);
    ASSERT_TRUE(KernelIoControl(IOCTL_BSP_KERNEL_SERVICE, &request, twoArguments, &result, 4, nullptr));
    EXPECT_EQ(result, 0x80000000u + 3);

    const DWORD badSizes[] = {2 * sizeof(DWORD_PTR) - 1, 2 * sizeof(DWORD_PTR) + sizeof(DWORD_PTR) / 2,
                              sizeof request + sizeof(DWORD_PTR)};
    std::array<BYTE, sizeof request + sizeof(DWORD_PTR)> longer{};
    std::memcpy(longer.data(), &request, sizeof request);
    for (DWORD bytes : badSizes) {
        EXPECT_FALSE(KernelIoControl(IOCTL_BSP_KERNEL_SERVICE, longer.data(), bytes, &result, 4, nullptr)) << bytes;
    }
    request.function = 0;
    EXPECT_FALSE(KernelIoControl(IOCTL_BSP_KERNEL_SERVICE, &request, sizeof request, &result, 4, nullptr));
}

TEST_F(BoardSupport, KernelServiceCopiesAndSetsAttributesForTheCaller) {
    auto* view = static_cast<BYTE*>(VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS));
    BspVirtualCopyRequest copy{kKernelServiceVirtualCopy, reinterpret_cast<DWORD_PTR>(view), 0x80000000 >> 8, 4096,
                               PAGE_READWRITE | PAGE_NOCACHE | PAGE_PHYSICAL};
    DWORD result = 0;
    ASSERT_TRUE(KernelIoControl(IOCTL_BSP_KERNEL_SERVICE, &copy, sizeof copy, &result, 4, nullptr));
    EXPECT_EQ(result, 1u);
    WRITE_REGISTER_ULONG(reinterpret_cast<ULONG*>(view + 16), 0xD00D);
    EXPECT_EQ(READ_REGISTER_ULONG(reinterpret_cast<ULONG*>(view + 16)), 0xD00Du);
    EXPECT_FALSE(KernelIoControl(IOCTL_BSP_KERNEL_SERVICE, &copy, sizeof copy, &result, 4, nullptr));  // taken
    EXPECT_EQ(result, 0u);

    DWORD old = 0xFF;
    BspSetAttributesRequest attributes{
        kKernelServiceSetAttributes,      reinterpret_cast<DWORD_PTR>(view), 4096, 0x8, 0x8,
        reinterpret_cast<DWORD_PTR>(&old)};
    ASSERT_TRUE(KernelIoControl(IOCTL_BSP_KERNEL_SERVICE, &attributes, sizeof attributes, &result, 4, nullptr));
    EXPECT_EQ(old, 0u);
    ASSERT_TRUE(KernelIoControl(IOCTL_BSP_KERNEL_SERVICE, &attributes, sizeof attributes, &result, 4, nullptr));
    EXPECT_EQ(old, 0x8u);
    VirtualFree(view, 0, MEM_RELEASE);
}

TEST_F(BoardSupport, KernelFunctionTableNamesThePlatformsFunctions) {
    std::array<DWORD_PTR, kKernelFunctionCount + 1> table{};
    table.back() = 0x5A5A;
    DWORD returned = 0;
    DWORD subCode = kKernelServiceFunctionTable;
    ASSERT_TRUE(KernelIoControl(IOCTL_BSP_KERNEL_SERVICE, &subCode, 4, table.data(), sizeof table, &returned));
    EXPECT_EQ(returned, kKernelFunctionTableBytes);
    EXPECT_EQ(table.back(), 0x5A5Au);
    const std::pair<int, DWORD_PTR> expected[] = {
        {2, reinterpret_cast<DWORD_PTR>(&AllocPhysMem)},
        {9, reinterpret_cast<DWORD_PTR>(&CreateStaticMapping)},
        {16, reinterpret_cast<DWORD_PTR>(&FreeIntChainHandler)},
        {17, reinterpret_cast<DWORD_PTR>(&FreePhysMem)},
        {21, reinterpret_cast<DWORD_PTR>(&InterruptDisable)},
        {22, reinterpret_cast<DWORD_PTR>(&InterruptDone)},
        {23, reinterpret_cast<DWORD_PTR>(&InterruptInitialize)},
        {25, reinterpret_cast<DWORD_PTR>(&KernelLibIoControl)},
        {27, reinterpret_cast<DWORD_PTR>(&LoadIntChainHandler)},
        {42, reinterpret_cast<DWORD_PTR>(&CeKernelCloseHandle)},
    };
    for (const auto& [index, function] : expected) EXPECT_EQ(table[index], function) << index;
    EXPECT_FALSE(
        KernelIoControl(IOCTL_BSP_KERNEL_SERVICE, &subCode, 4, table.data(), kKernelFunctionTableBytes - 1, &returned));
}

// The first half shows that each function refuses user mode, the second what kernel mode expects
// of its handles.
TEST_F(BoardSupport, InterruptFunctionsBelongToKernelMode) {
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    SetLastError(0);
    EXPECT_FALSE(InterruptInitialize(kSysIntrFirst, event, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // InterruptDone has no return value, so the last error is the only sign of a refusal. It is
    // cleared first so that the error of the call above can't pass for a new one.
    SetLastError(0);
    InterruptDone(kSysIntrFirst);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(LoadIntChainHandler(u"x.dll", u"Isr", 70), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(CeKernelCloseHandle(event));

    // Kernel mode lasts from here to the end of the test.
    CeKernelModeScope kernelMode;
    // A handle of the user's own process means nothing to the kernel; a duplicate for it does.
    DWORD irq = 70, id = 0;
    ASSERT_TRUE(KernelIoControl(IOCTL_HAL_REQUEST_SYSINTR, &irq, 4, &id, 4, nullptr));
    EXPECT_FALSE(InterruptInitialize(id, event, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CeKernelCloseHandle(event));
    HANDLE duplicate = nullptr;
    // Arguments go from source process and handle to target process, so the new handle belongs to
    // the kernel process and has a value different from the original.
    ASSERT_TRUE(DuplicateHandle(CeCurrentProcessHandle(), event, CeKernelProcessHandle(), &duplicate, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    EXPECT_NE(duplicate, event);
    EXPECT_TRUE(InterruptInitialize(id, duplicate, nullptr, 0));
    // A kernel handle can be closed once; after that it is unknown.
    EXPECT_TRUE(CeKernelCloseHandle(duplicate));
    EXPECT_FALSE(CeKernelCloseHandle(duplicate));
    EXPECT_FALSE(DuplicateHandle(event, event, CeKernelProcessHandle(), &duplicate, 0, FALSE, 0));  // no process
    InterruptDisable(id);
    // The original handle is still open: closing the duplicate did not affect it.
    EXPECT_TRUE(CloseHandle(event));
}
