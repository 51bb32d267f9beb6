#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "ce/errors.h"
#include "ce/sync.h"
#include "state_dir_fixture.h"

using ce_testing::FreshModuleTest;

namespace {

using Clock = std::chrono::steady_clock;
// Uses the steady clock, so a change of wall time cannot distort it. The cast truncates: 299.9 ms
// counts as 299.
long msSince(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// A child process that creates the named mutex, takes it, reports over the pipe and waits to
// be killed.
pid_t startHolder(const WCHAR* name) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
        // Ownership is taken before the byte is written, so 'H' tells the parent that the mutex is
        // already held.
        char status = (mutex && WaitForSingleObject(mutex, 1000) == WAIT_OBJECT_0) ? 'H' : 'E';
        if (::write(fds[1], &status, 1) != 1) ::_exit(2);
        for (;;) ::pause();
    }
    ::close(fds[1]);
    char status = 0;
    // Blocks until the child reports. The parent has closed its own write end, so a child that
    // dies early gives end of file here instead of a hang.
    bool held = ::read(fds[0], &status, 1) == 1 && status == 'H';
    ::close(fds[0]);
    return held ? pid : -1;
}

}  // namespace

class NamedMutex : public FreshModuleTest {};

TEST_F(NamedMutex, ExistsAcrossProcessesTimesOutAndIsAbandonedWhenTheHolderDies) {
    const WCHAR* name = u"I2C1";
    pid_t holder = startHolder(name);
    ASSERT_GT(holder, 0);

    HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

    auto start = Clock::now();
    // The lower bound below proves that the wait really blocked; the upper one leaves room for a
    // slow machine.
    EXPECT_EQ(WaitForSingleObject(mutex, 300), WAIT_TIMEOUT);
    long waited = msSince(start);
    EXPECT_GE(waited, 300);
    EXPECT_LT(waited, 2000);

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    // The holder has been reaped by now, so it died owning the mutex. WAIT_ABANDONED still grants
    // ownership, which makes this the first of two acquisitions.
    EXPECT_EQ(WaitForSingleObject(mutex, 2000), WAIT_ABANDONED);
    // The owner thread takes it again at once; releasing it twice balances.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    // The count went from 2 to 1 to 0, so a third release comes from a thread that no longer owns
    // the mutex.
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    EXPECT_TRUE(CloseHandle(mutex));

    // Every handle everywhere is closed: the name is new again, and not abandoned.
    HANDLE again = CreateMutexW(nullptr, FALSE, name);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(again));
    EXPECT_TRUE(CloseHandle(again));
}

// A waiter already asleep in its wait, with a time-out and without, is woken when the holder
// dies and gets the mutex as abandoned.
TEST_F(NamedMutex, SleepingWaiterGetsTheMutexOfAHolderThatDiesAsAbandoned) {
    for (DWORD timeoutMs : {DWORD{30000}, INFINITE}) {
        SCOPED_TRACE(timeoutMs);
        const WCHAR* name = u"I2C2";
        pid_t holder = startHolder(name);
        ASSERT_GT(holder, 0);
        HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
        ASSERT_NE(mutex, nullptr);
        std::thread killer([holder] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ::kill(holder, SIGKILL);
        });
        EXPECT_EQ(WaitForSingleObject(mutex, timeoutMs), WAIT_ABANDONED);
        killer.join();
        ::waitpid(holder, nullptr, 0);
        EXPECT_TRUE(ReleaseMutex(mutex));
        EXPECT_TRUE(CloseHandle(mutex));
    }
}

TEST_F(NamedMutex, ReleasedMutexPassesToTheOtherProcess) {
    // Holds the child back until the parent owns the mutex; without it the child might create the
    // name first.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    pid_t child = ::fork();  // before any mutex exists, so the child shares none of ours
    if (child == 0) {
        char byte;
        if (::read(go[0], &byte, 1) != 1) ::_exit(3);
        HANDLE theirs = CreateMutexW(nullptr, FALSE, u"Bus lock");
        bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
        // The parent keeps the mutex for about 300 ms after the go byte, so 50 ms runs out and the
        // longer second wait spans the release.
        bool timedOut = WaitForSingleObject(theirs, 50) == WAIT_TIMEOUT;
        bool gotIt = WaitForSingleObject(theirs, 5000) == WAIT_OBJECT_0;
        ::_exit(existed && timedOut && gotIt ? 0 : 1);
    }
    HANDLE mine = CreateMutexW(nullptr, TRUE, u"Bus lock");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    ::usleep(300 * 1000);
    EXPECT_TRUE(ReleaseMutex(mine));
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child passes its verdict through its exit code: 0 if all three checks held, 1 if one
    // failed, 3 if no go byte came.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    CloseHandle(mine);
}

TEST_F(NamedMutex, ThreadsOfOneProcessExcludeEachOther) {
    HANDLE a = CreateMutexW(nullptr, FALSE, u"shared");
    HANDLE b = CreateMutexW(nullptr, FALSE, u"shared");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    ASSERT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
    struct Args {
        HANDLE handle;
        DWORD result;
    } args{b, 0};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* waiter = static_cast<Args*>(p);
            waiter->result = WaitForSingleObject(waiter->handle, 100);
            return 7;
        },
        &args, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(args.result, WAIT_TIMEOUT);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_TRUE(ReleaseMutex(a));
    CloseHandle(thread);
    CloseHandle(a);
    CloseHandle(b);
}

TEST(Sync, CriticalSectionIsReentrantAndItsRecordCopyable) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EnterCriticalSection(&section);
    LeaveCriticalSection(&section);
    CRITICAL_SECTION copy = section;  // as the parameter engine does before freeing a handle
    LeaveCriticalSection(&copy);
    std::atomic<bool> entered{false};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* s = static_cast<CRITICAL_SECTION*>(p);
            BOOL got = TryEnterCriticalSection(s);
            if (got) LeaveCriticalSection(s);
            return static_cast<DWORD>(got);
        },
        &copy, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 1u);
    CloseHandle(thread);
    DeleteCriticalSection(&copy);
    (void)entered;
}

TEST(Sync, EventsAutoAndManualReset) {
    HANDLE automatic = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 20), WAIT_TIMEOUT);
    HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    SetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID e) -> DWORD {
            Sleep(30);
            SetEvent(static_cast<HANDLE>(e));
            return 0;
        },
        automatic, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(automatic, 5000), WAIT_OBJECT_0);
    WaitForSingleObject(thread, INFINITE);
    for (HANDLE h : {automatic, manual, thread}) EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(CloseHandle(manual));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(0x1234), 0), WAIT_FAILED);
}

TEST(Sync, TickCountIsMonotonicMilliseconds) {
    DWORD before = GetTickCount();
    Sleep(25);
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x0000000A gives
    // 26.
    DWORD elapsed = GetTickCount() - before;
    EXPECT_GE(elapsed, 25u);
    EXPECT_LT(elapsed, 2000u);
}
