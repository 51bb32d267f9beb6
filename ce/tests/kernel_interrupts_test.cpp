// The process identity that the kernel's interrupt service keys its tables on, and the service's
// delivery thread across a fork, on a board with an interrupt test device at 0x50010000 (IRQ 77).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "../src/process_identity.h"
#include "board_selection.h"
#include "ce/board_ioctl.h"
#include "ce/kernel.h"
#include "ce/sync.h"
#include "state_dir_fixture.h"

namespace {

constexpr DWORD_PTR kTester = 0x50010000;
constexpr DWORD kTesterIrq = 77;
// The test device's registers and bits, as its description gives them.
constexpr std::size_t kControl = 0x00, kDelayUs = 0x04;
constexpr ULONG kRaise = 1, kLower = 2;

constexpr char kProfile[] = "main_id = 0x412FC099\nprivilege = \"kernel\"\nlibraries = [\"coredll.dll\"]\n"
                            "[[interrupt_test_devices]]\nbase = 0x50010000\nirq = 77\n";

class KernelInterrupts : public ce_testing::FreshModuleTest {};

ULONG* TesterRegister(std::size_t offset) {
    auto* view = static_cast<BYTE*>(VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS));
    if (!view ||
        !VirtualCopy(view, reinterpret_cast<LPVOID>(kTester >> 8), 4096,
                     PAGE_READWRITE | PAGE_NOCACHE | PAGE_PHYSICAL)) {
        return nullptr;
    }
    return reinterpret_cast<ULONG*>(view + offset);
}

// In a child: binds the tester's IRQ to an event and raises the line 20 ms ahead in module time,
// which only the process's delivery thread can tell it about. Whether the event was signalled.
bool ChildGetsAnInterruptAhead() {
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    DWORD irq = kTesterIrq, id = 0;
    if (!event || !KernelIoControl(IOCTL_HAL_REQUEST_SYSINTR, &irq, sizeof irq, &id, sizeof id, nullptr) ||
        !InterruptInitialize(id, event, nullptr, 0)) {
        return false;
    }
    ULONG* control = TesterRegister(kControl);
    ULONG* delay = TesterRegister(kDelayUs);
    if (!control || !delay) return false;
    WRITE_REGISTER_ULONG(delay, 20'000);
    WRITE_REGISTER_ULONG(control, kLower | kRaise);
    return WaitForSingleObject(event, 2000) == WAIT_OBJECT_0;
}

}  // namespace

TEST(ProcessIdentity, OneForAllThreadsOfAProcessAndItsOwnInAForkedChild) {
    const CeProcessIdentity me = CeThisProcess();
    EXPECT_EQ(me.pid, static_cast<std::uint32_t>(::getpid()));
    EXPECT_NE(me.startTicks, 0u);
    CeProcessIdentity fromThread;
    std::thread([&] { fromThread = CeThisProcess(); }).join();
    EXPECT_EQ(fromThread, me);
    EXPECT_TRUE(CeProcessAlive(me));
    EXPECT_FALSE(CeProcessAlive({me.pid, me.startTicks + 1}));  // an earlier process with this id
    EXPECT_FALSE(CeProcessAlive({}));
    EXPECT_FALSE(CeProcessIdGone(me.pid));

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const CeProcessIdentity itself = CeThisProcess();
        if (::write(fds[1], &itself, sizeof itself) != sizeof itself) ::_exit(2);
        ::pause();
        ::_exit(0);
    }
    ::close(fds[1]);
    CeProcessIdentity seen;
    const bool told = ::read(fds[0], &seen, sizeof seen) == sizeof seen;
    ::close(fds[0]);
    EXPECT_TRUE(told);
    EXPECT_EQ(seen.pid, static_cast<std::uint32_t>(child));  // not the parent's, kept from before the fork
    EXPECT_NE(seen.startTicks, 0u);
    EXPECT_TRUE(CeProcessAlive(seen));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(CeProcessAlive(seen));
}

TEST_F(KernelInterrupts, AChildForkedFromAProcessWhoseDeliveryThreadRunsGetsAThreadOfItsOwn) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer cannot start a thread in a child forked from a threaded process";
#elif defined(TANDREL_TESTS_UNDER_EMULATION)
    GTEST_SKIP() << "user-mode emulation cannot start a thread in a child forked from a threaded process";
#endif
    BoardSelection board(WriteProfile("tester", kProfile));
    ASSERT_NE(TesterRegister(kControl), nullptr);  // the board is open: this process's thread runs
    const pid_t child = ::fork();
    if (child == 0) ::_exit(ChildGetsAnInterruptAhead() ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}
