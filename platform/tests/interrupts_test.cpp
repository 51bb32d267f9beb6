// Interrupt support on Tegra 2 and Tegra 3 boards, in user-mode processes (through the kernel
// function table) and privileged ones (directly). Interrupt test devices at 0x50010000
// (IRQ 77) and 0x50011000 (IRQ 78) raise the interrupts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>

#include "board_selection.h"
#include "ce/board_ioctl.h"
#include "ce/board_support.h"
#include "ce/process.h"
#include "interrupts.h"
#include "kernel_map.h"
#include "probe.h"
#include "state_dir_fixture.h"
#include "windows.h"

namespace {

// Drives the interrupt functions against simulated boards and checks when an event is signalled,
// which board controls are sent and how failures come back. The fixture writes a profile, selects
// it as the board and creates a kernel context and an event; a test then requests an id for an
// IRQ, binds it to the event and raises the line through the test device's registers. Tests that
// need a second process start platform-probe on the same state folder, so both see the same ids
// and devices. Each test runs for four boards, user and kernel mode on Tegra 2 and Tegra 3.
constexpr DWORD_PTR kTesterA = 0x50010000, kTesterB = 0x50011000;
constexpr DWORD kIrqA = 77, kIrqB = 78;
// The test device's registers and bits, as its description gives them.
constexpr DWORD kControl = 0x00, kDelayUs = 0x04, kStatus = 0x08;
constexpr DWORD kRaise = 1, kLower = 2, kLineHigh = 1;

struct Board {
    const char* name;
    const char* mainId;
    bool privileged;
};

std::ostream& operator<<(std::ostream& out, const Board& board) { return out << board.name; }

// The extra text must come before the device tables: in TOML a key after a table header belongs to
// that table.
std::string ProfileText(const Board& board, const std::string& extra = "") {
    return std::string("main_id = ") + board.mainId + "\nprivilege = \"" + (board.privileged ? "kernel" : "user") +
        "\"\nlibraries = [\"coredll.dll\"]\n" + extra +
        "[[interrupt_test_devices]]\nbase = 0x50010000\nirq = 77\n"
        "[[interrupt_test_devices]]\nbase = 0x50011000\nirq = 78\n";
}

class Interrupts : public ce_testing::FreshModuleTest, public ::testing::WithParamInterface<Board> {
protected:
    void SetUp() override { UseBoard(""); }
    // Also called from within a test to change boards. The old context is freed while its board is
    // still selected, and the new one is created only after the new board is in place. The extra
    // text gives the profile another name, so it does not replace the plain one.
    void UseBoard(const std::string& extra) {
        context_.reset();
        board_.reset();
        profile_ = WriteProfile(std::string(GetParam().name) + (extra.empty() ? "" : "-legacy"),
                                ProfileText(GetParam(), extra));
        board_.emplace(profile_);
        context_.emplace(KernelContextCreate());
        ASSERT_NE(**context_, nullptr);
        // Auto-reset and initially unsignalled: a successful wait uses the signal up, so each
        // further one needs a new interrupt.
        event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    }
    void TearDown() override {
        CloseHandle(event_);
        context_.reset();
    }
    // The first star opens the optional, the second is ContextHolder's own operator.
    const KernelContext* context() const { return **context_; }
    bool Privileged() const { return GetParam().privileged; }

    // The test device's register through a view of the test's own.
    static void TesterWrite(DWORD_PTR tester, DWORD offset, DWORD value) {
        void* view = MapRegisters(tester + offset, 4);
        RegisterWrite(view, value, 32);
        Unmap(view);
    }
    static DWORD TesterRead(DWORD_PTR tester, DWORD offset) {
        void* view = MapRegisters(tester + offset, 4);
        DWORD value = RegisterRead(view, 32);
        Unmap(view);
        return value;
    }
    // Both bits go out in one write, 2 | 1 = 3, so a line still raised from an earlier Fire is
    // covered too.
    static void Fire(DWORD_PTR tester) { TesterWrite(tester, kControl, kLower | kRaise); }
    // Consumes the signal when it finds one. A timeout of 0 only polls; the short 30 ms waits are
    // for signals that must not come.
    bool Signalled(DWORD timeoutMs) { return WaitForSingleObject(event_, timeoutMs) == WAIT_OBJECT_0; }

    // An id of IRQ A bound to the test's event.
    DWORD BoundId() {
        DWORD id = RequestSysIntr(context(), kIrqA);
        EXPECT_NE(id, 0u);
        EXPECT_TRUE(IntrInitialize(context(), id, event_, nullptr, 0));
        return id;
    }
    // Tests compare two readings, so calls made earlier, such as during SetUp, do not count.
    static DWORD ServiceCalls() { return CeBoardControlCount(IOCTL_BSP_KERNEL_SERVICE); }

    // Frees the context when the optional is reset or destroyed. It must be built in place with
    // emplace, as a copy would free the same context twice.
    struct ContextHolder {
        KernelContext* context;
        explicit ContextHolder(KernelContext* c) : context(c) {}
        ~ContextHolder() { KernelContextFree(context); }
        KernelContext* operator*() const { return context; }
    };
    std::string profile_;
    std::optional<BoardSelection> board_;
    std::optional<ContextHolder> context_;
    HANDLE event_ = nullptr;
};

TEST_P(Interrupts, RequestSysIntrTakesTheNewFormAndDisablesTheId) {
    const DWORD requestsBefore = CeBoardControlCount(IOCTL_HAL_REQUEST_SYSINTR);
    const DWORD callsBefore = ServiceCalls();
    DWORD id = RequestSysIntr(context(), kIrqA);
    ASSERT_NE(id, 0u);
    // One control is enough when the board knows the new form; the older board below takes two.
    EXPECT_EQ(CeBoardControlCount(IOCTL_HAL_REQUEST_SYSINTR) - requestsBefore, 1u);
    EXPECT_EQ(ServiceCalls() - callsBefore, Privileged() ? 0u : 1u);  // the disable, in kernel mode
    DWORD irq = 0;
    ASSERT_TRUE(CeSysIntrIrq(id, irq));
    EXPECT_EQ(irq, kIrqA);

    // Asked again, the IRQ's id comes back (flag 8) and is disabled: its binding is gone.
    ASSERT_TRUE(IntrInitialize(context(), id, event_, nullptr, 0));
    EXPECT_EQ(RequestSysIntr(context(), kIrqA), id);
    Fire(kTesterA);
    EXPECT_FALSE(Signalled(30));
    EXPECT_TRUE(ReleaseSysIntr(context(), id));
    EXPECT_FALSE(CeSysIntrIrq(id, irq));
}

TEST_P(Interrupts, ABoardWithOnlyTheOlderFormGivesAnIdThatIsNotDisabled) {
    UseBoard("legacy_sysintr_request = true\n");
    DWORD id = RequestSysIntr(context(), kIrqA);
    ASSERT_TRUE(IntrInitialize(context(), id, event_, nullptr, 0));
    const DWORD requestsBefore = CeBoardControlCount(IOCTL_HAL_REQUEST_SYSINTR);
    const DWORD callsBefore = ServiceCalls();
    DWORD second = RequestSysIntr(context(), kIrqA);
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, id);  // the older form has no reuse
    // Two controls for one request: the new form is refused, then the older one is tried.
    EXPECT_EQ(CeBoardControlCount(IOCTL_HAL_REQUEST_SYSINTR) - requestsBefore, 2u);
    EXPECT_EQ(ServiceCalls(), callsBefore);  // nothing disabled
    // The first id is still bound to the event, so the signal proves that the second request left
    // it alone.
    Fire(kTesterA);
    EXPECT_TRUE(Signalled(1000));
}

TEST_P(Interrupts, ReleaseWithIdZeroSendsTheControlAndPassesTheAnswerOn) {
    const DWORD before = CeBoardControlCount(IOCTL_HAL_RELEASE_SYSINTR);
    // Neither the null context nor id 0 is turned away early: the control is still sent once, and
    // its failure is the result.
    EXPECT_FALSE(ReleaseSysIntr(nullptr, 0));
    EXPECT_EQ(CeBoardControlCount(IOCTL_HAL_RELEASE_SYSINTR) - before, 1u);
}

TEST_P(Interrupts, AnInterruptSignalsOnceIsHeldUntilDoneAndThenFiresAgain) {
    DWORD id = BoundId();
    EXPECT_FALSE(Signalled(0));
    Fire(kTesterA);
    EXPECT_TRUE(Signalled(1000));
    // The event was reset by the wait above, so a signal here would be a new one; it is held back
    // until IntrDone.
    Fire(kTesterA);  // a second interrupt while the first is being served
    EXPECT_FALSE(Signalled(30));
    IntrDone(context(), id);
    EXPECT_TRUE(Signalled(1000));
    // Were the line still high at the done, the event would be signalled again, as it was after
    // the previous done.
    TesterWrite(kTesterA, kControl, kLower);  // served: the line drops before the done
    IntrDone(context(), id);
    EXPECT_FALSE(Signalled(30));
    Fire(kTesterA);
    EXPECT_TRUE(Signalled(1000));
}

TEST_P(Interrupts, ADisabledIdSignalsNothing) {
    DWORD id = BoundId();
    IntrDisable(context(), id);
    Fire(kTesterA);
    EXPECT_FALSE(Signalled(30));
    // A done must not switch a disabled id back on, even with the line raised.
    IntrDone(context(), id);
    EXPECT_FALSE(Signalled(30));
}

TEST_P(Interrupts, AnInterruptAheadInModuleTimeFiresThenAndNotEarlier) {
    BoundId();
    constexpr DWORD kDelayMs = 40;
    // The device counts in microseconds: 40 * 1000 = 40000.
    TesterWrite(kTesterA, kDelayUs, kDelayMs * 1000);
    // Taken before Fire, so the measured time cannot come out shorter than the delay itself.
    const auto start = std::chrono::steady_clock::now();
    Fire(kTesterA);
    ASSERT_TRUE(Signalled(2000));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kDelayMs));
    EXPECT_EQ(TesterRead(kTesterA, kStatus), kLineHigh);
}

TEST_P(Interrupts, TheEventReachesTheKernelUnchangedWhenPrivilegedAndAsAClosedDuplicateOtherwise) {
    DWORD id = RequestSysIntr(context(), kIrqA);
    const DWORD callsBefore = ServiceCalls();
    ASSERT_TRUE(IntrInitialize(context(), id, event_, nullptr, 0));
    // User mode: done, the kernel's process handle, initialise, close the duplicate.
    EXPECT_EQ(ServiceCalls() - callsBefore, Privileged() ? 0u : 4u);
    EXPECT_EQ(CeKernelProcessHandleCount(), 0u);
    Fire(kTesterA);
    EXPECT_TRUE(Signalled(1000));

    // Failures come back as 0: an id bound already, an id never handed out, a handle that is no event.
    HANDLE other = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    EXPECT_FALSE(IntrInitialize(context(), id, other, nullptr, 0));
    // The last id of the range; this test has requested only one, so it is not in use.
    EXPECT_FALSE(IntrInitialize(context(), kSysIntrFirst + kSysIntrCount - 1, other, nullptr, 0));
    HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
    // Unbinds the id first, so that the next failure is due to the mutex and not to an existing
    // binding.
    IntrDisable(context(), id);
    EXPECT_FALSE(IntrInitialize(context(), id, mutex, nullptr, 0));
    // Succeeds on the same id, so the refused mutex left no binding behind.
    EXPECT_TRUE(IntrInitialize(context(), id, other, nullptr, 0));
    // The failed attempts must close their duplicates as well.
    EXPECT_EQ(CeKernelProcessHandleCount(), 0u);
    CloseHandle(mutex);
    CloseHandle(other);
}

TEST_P(Interrupts, ChainHandlersAndKernelLibrariesFailAsOnAModuleWithoutThem) {
    // Clears the thread's error, so that the code checked below must come from the call.
    SetLastError(0);
    EXPECT_EQ(IntrLoadChainHandler(context(), u"isr16550.dll", u"ISRHandler", 70), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_FALSE(IntrFreeChainHandler(context(), reinterpret_cast<HANDLE>(0x1234)));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // Starts at a value other than 0 to show that the failing call writes it.
    DWORD returned = 7;
    EXPECT_FALSE(
        IntrKernelLibIoControl(context(), reinterpret_cast<HANDLE>(0x1234), 1, nullptr, 0, nullptr, 0, &returned));
    EXPECT_EQ(returned, 0u);
    DWORD version[3] = {};
    EXPECT_TRUE(IntrGetVersion(version));
    EXPECT_EQ(version[0], 2u);
    EXPECT_EQ(version[1], 6u);
}

// A probe process of its own: reads its lines as they come.
class Probe {
public:
    Probe(const std::string& arguments, const std::string& stateDir) {
        const std::string command =
            "TANDREL_STATE_DIR='" + stateDir + "' '" + ce_testing::BinDir() + "/platform-probe' " + arguments;
        pipe_ = ::popen(command.c_str(), "r");
    }
    ~Probe() {
        if (pipe_) ::pclose(pipe_);
    }
    // Gives an empty string when the pipe did not open or the output has ended; otherwise the line
    // keeps its newline, which the comparisons include.
    std::string Line() {
        char buffer[128] = {};
        if (!pipe_ || !std::fgets(buffer, sizeof buffer, pipe_)) return "";
        return buffer;
    }

private:
    std::FILE* pipe_ = nullptr;
};

TEST_P(Interrupts, TwoProcessesWithIdsOfTheirOwnEachGetOnlyTheirOwn) {
    DWORD mine = BoundId();
    // IRQ 78 on device B, two waits of 300 ms each.
    Probe other("interrupt 78 0x50011000 2 300", state_.path());
    // Must be read before B is fired, because the probe prints it only once its id is bound. B
    // then has to fire within the first 300 ms wait.
    const std::string ready = other.Line();
    ASSERT_EQ(ready.rfind("ready id=", 0), 0u) << ready;
    // "ready id=" is nine characters long, so the number starts at 9. The ids differ because both
    // processes draw from one shared set.
    EXPECT_NE(std::stoul(ready.substr(9)), mine);

    Fire(kTesterA);
    EXPECT_TRUE(Signalled(1000));
    Fire(kTesterB);
    // Woken while B's line is raised: by B, not by A.
    EXPECT_EQ(other.Line(), "got status=1\n");
    // The probe lowered B's line before its done, so the second wait finds nothing.
    EXPECT_EQ(other.Line(), "timeout\n");
    // B's interrupt did not reach this process's event; A's signal was already used up.
    EXPECT_FALSE(Signalled(0));
}

TEST_P(Interrupts, TheIdsOfAProcessThatEndedDropTheirInterruptsAndAreFreeAgain) {
    // The probe exits without disabling or releasing its id, as a killed process would.
    const std::string bound = RunProbe("bind 77", "", state_.path());
    ASSERT_EQ(bound.rfind("id=", 0), 0u) << bound;
    const DWORD orphan = static_cast<DWORD>(std::stoul(bound.substr(3)));
    Fire(kTesterA);  // nobody is there to get it

    // Every other id taken: the next request gets the id of the process that ended.
    for (DWORD i = 1; i < kSysIntrCount; ++i) {
        DWORD irq = 200 + i, id = 0;
        ASSERT_TRUE(KernelIoControl(IOCTL_HAL_REQUEST_SYSINTR, &irq, 4, &id, 4, nullptr));
        ASSERT_NE(id, orphan);
    }
    DWORD irq = kIrqA, id = 0;
    ASSERT_TRUE(KernelIoControl(IOCTL_HAL_REQUEST_SYSINTR, &irq, 4, &id, 4, nullptr));
    EXPECT_EQ(id, orphan);
    // Binding works at once: the ended process's binding no longer counts.
    EXPECT_TRUE(IntrInitialize(context(), id, event_, nullptr, 0));
    EXPECT_TRUE(Signalled(1000));  // the line is still raised: now there is someone to tell
}

// Two main IDs, each in user and kernel mode. The board's name becomes part of the test name, so
// it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Boards, Interrupts,
                         ::testing::Values(Board{"tegra2_user", "0x411FC090", false},
                                           Board{"tegra2_kernel", "0x411FC090", true},
                                           Board{"tegra3_user", "0x412FC099", false},
                                           Board{"tegra3_kernel", "0x412FC099", true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
