#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "ce/errors.h"
#include "ce/kernel_object.h"
#include "ce/sync.h"
#include "event_object.h"
#include "wait_deadline.h"

namespace {

// Waits on cv until ready() holds or the deadline passes; true when ready.
template <typename Ready>
bool waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, const WaitDeadline& deadline,
               Ready ready) {
    if (deadline.infinite) {
        cv.wait(lock, ready);
        return true;
    }
    // With a predicate, wait_until returns the predicate's last value, so a signal that lands just
    // as the deadline passes still counts as ready.
    return cv.wait_until(lock, deadline.at, ready);
}

class EventObject : public CeKernelObject {
public:
    EventObject(bool manualReset, bool signalled) : manualReset_(manualReset), signalled_(signalled) {}

    DWORD Wait(DWORD timeoutMs) override {
        WaitDeadline deadline(timeoutMs);
        std::unique_lock lock(mutex_);
        if (!waitUntil(cv_, lock, deadline, [&] { return signalled_; })) return WAIT_TIMEOUT;
        if (!manualReset_) signalled_ = false;
        return WAIT_OBJECT_0;
    }
    void Set() {
        std::lock_guard lock(mutex_);
        signalled_ = true;
        if (manualReset_)
            cv_.notify_all();
        else
            cv_.notify_one();
    }
    void Reset() {
        std::lock_guard lock(mutex_);
        signalled_ = false;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool manualReset_;
    bool signalled_;
};

// Becomes signalled once and for good: finished_ never goes back to false, so later waits return
// at once.
class ThreadObject : public CeKernelObject {
public:
    DWORD Wait(DWORD timeoutMs) override {
        WaitDeadline deadline(timeoutMs);
        std::unique_lock lock(mutex_);
        return waitUntil(cv_, lock, deadline, [&] { return finished_; }) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }
    void Finish(DWORD exitCode) {
        std::lock_guard lock(mutex_);
        // Stored under the same lock as finished_, so whoever sees the thread finished also sees
        // its exit code.
        exitCode_ = exitCode;
        finished_ = true;
        cv_.notify_all();
    }
    DWORD ExitCode() {
        std::lock_guard lock(mutex_);
        return finished_ ? exitCode_ : STILL_ACTIVE;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool finished_ = false;
    DWORD exitCode_ = 0;
};

// The threads CreateThread started. A thread whose routine has returned is joined (it has only
// its exit left), the next time a thread is created and when the process ends, so that no thread
// is still on its way out while the process exits; a thread still running then is left alone.
class RunningThreads {
public:
    static RunningThreads& instance() {
        // Never deleted, so the exit handler and threads still running can use it while static
        // objects are being destroyed.
        static auto* threads = new RunningThreads;
        return *threads;
    }

    void Add(std::thread thread, std::shared_ptr<std::atomic<bool>> routineDone) {
        std::lock_guard lock(mutex_);
        JoinFinished();
        threads_.push_back(Entry{std::move(thread), std::move(routineDone)});
    }

private:
    struct Entry {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> routineDone;
    };

    RunningThreads() {
        // Registered by the constructor, so just once, when the first thread is added.
        std::atexit([] {
            RunningThreads& threads = instance();
            std::lock_guard lock(threads.mutex_);
            threads.JoinFinished();
            // Destroying a std::thread that is still joinable calls std::terminate, so the ones
            // left over are detached before the list is cleared.
            for (Entry& entry : threads.threads_) entry.thread.detach();
            threads.threads_.clear();
        });
    }

    void JoinFinished() {
        std::erase_if(threads_, [](Entry& entry) {
            // The acquire load pairs with the release store at the end of the thread's body.
            if (!entry.routineDone->load(std::memory_order_acquire)) return false;
            entry.thread.join();
            return true;
        });
    }

    std::mutex mutex_;
    std::vector<Entry> threads_;
};

}  // namespace

bool CeIsEvent(const CeKernelObject& object) { return dynamic_cast<const EventObject*>(&object) != nullptr; }

bool CeSignalEvent(CeKernelObject& object) {
    auto* event = dynamic_cast<EventObject*>(&object);
    if (!event) return false;
    event->Set();
    return true;
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, const WCHAR*) {
    // The name is ignored: two calls with the same name give two separate events.
    return CeHandleInsert(std::make_shared<EventObject>(manualReset != 0, initialState != 0));
}

BOOL SetEvent(HANDLE event) {
    auto object = CeHandleObject<EventObject>(event);
    if (!object) return FALSE;
    object->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE event) {
    auto object = CeHandleObject<EventObject>(event);
    if (!object) return FALSE;
    object->Reset();
    return TRUE;
}

DWORD GetCurrentThreadId() {
    // Asked of the kernel once per thread and then kept, so later calls cost no system call.
    thread_local DWORD id = static_cast<DWORD>(::syscall(SYS_gettid));
    return id;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD,
                    DWORD* threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<ThreadObject>();
    auto routineDone = std::make_shared<std::atomic<bool>>(false);
    std::mutex idMutex;
    std::condition_variable idReady;
    DWORD newId = 0;
    try {
        // The id variables live on the creator's stack and are captured by reference, which holds
        // because the creator waits for the id before it returns. The object and the flag are
        // captured by value, since the thread may outlive this call.
        std::thread thread([object, routineDone, start, parameter, &idMutex, &idReady, &newId] {
            {
                // Notified under the lock: the creator may return and end both at once.
                std::lock_guard lock(idMutex);
                newId = GetCurrentThreadId();
                idReady.notify_one();
            }
            // The order matters: once routineDone is set, a join has just the thread's exit to
            // wait for and cannot block on the caller's routine.
            object->Finish(start(parameter));
            routineDone->store(true, std::memory_order_release);
        });
        RunningThreads::instance().Add(std::move(thread), routineDone);
    } catch (const std::system_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    {
        std::unique_lock lock(idMutex);
        // The predicate covers a thread that reported before this wait began; a Linux thread id is
        // never 0.
        idReady.wait(lock, [&] { return newId != 0; });
    }
    if (threadId) *threadId = newId;
    return CeHandleInsert(object);
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
    auto object = CeHandleLookupAs<ThreadObject>(thread);
    if (!object || !exitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = object->ExitCode();
    return TRUE;
}

void Sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

DWORD GetTickCount() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    // Wraps to 0 after 2^32 ms, about 49.7 days. Unsigned subtraction of two readings stays right
    // across one wrap.
    return static_cast<DWORD>(ms);
}
