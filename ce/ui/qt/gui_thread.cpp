/*
 * Lets other threads run work on the GUI thread and get its result back. Run queues a record that
 * lives on the caller's stack and signals both places where the GUI thread may be: the eventfd for
 * Qt's event loop, queued_ for Wait. ServePending runs the records in order and releases their
 * callers through finished_. lock_ guards the queue, the results and the dialog count.
 */
#include "gui_thread.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

#include "ce/errors.h"
#include "ce/sync.h"

GuiThread& GuiThread::Instance() {
    static GuiThread instance;
    return instance;
}

bool GuiThread::Attach() {
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) return false;
    // Lives as long as the application object.
    auto* notifier = new QSocketNotifier(wakeFd_, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [this] {
        std::uint64_t wakes = 0;
        // A read resets the eventfd's counter, and the next one fails because the descriptor is
        // non-blocking, which ends the loop. Draining before serving lets a call queued in the
        // meantime raise a new wake-up.
        while (::read(wakeFd_, &wakes, sizeof wakes) > 0) {}
        ServePending();
    });
    return true;
}

void GuiThread::Wake() {
    const std::uint64_t one = 1;
    while (::write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {}
}

bool GuiThread::IsCurrent() const {
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

Outcome GuiThread::Run(const std::function<Outcome()>& work) {
    // Queueing from the GUI thread itself would make it wait for its own answer forever.
    if (IsCurrent()) return work();
    Call call{&work, {}};
    std::unique_lock guard(lock_);
    if (openDialogs_ == 0) return {0, ERROR_INVALID_WINDOW_HANDLE};
    pending_.push_back(&call);
    queued_.notify_all();
    guard.unlock();
    Wake();
    guard.lock();
    finished_.wait(guard, [&call] { return call.done; });
    return call.outcome;
}

void GuiThread::ServePending() {
    std::unique_lock guard(lock_);
    while (!pending_.empty()) {
        Call* call = pending_.front();
        pending_.pop_front();
        // The work runs unlocked because DialogOpened, DialogClosed and a nested ServePending take
        // this same non-recursive lock.
        guard.unlock();
        const Outcome outcome = (*call->work)();
        guard.lock();
        // The caller owns the record and may leave as soon as it sees it done.
        call->outcome = outcome;
        call->done = true;
        finished_.notify_all();
    }
}

DWORD GuiThread::Wait(HANDLE object, DWORD timeoutMs, DWORD (*waitForObject)(HANDLE, DWORD)) {
    if (!IsCurrent()) return waitForObject(object, timeoutMs);
    // A kernel object cannot be waited on together with the queue: serve calls as they come
    // and look at the object at least every millisecond.
    constexpr auto kPoll = std::chrono::milliseconds(1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        ServePending();
        const DWORD result = waitForObject(object, 0);
        if (result != WAIT_TIMEOUT) return result;
        // The object is looked at before the clock, so a timeout of 0 still tests it once.
        if (timeoutMs != INFINITE && std::chrono::steady_clock::now() >= deadline) return WAIT_TIMEOUT;
        std::unique_lock guard(lock_);
        queued_.wait_for(guard, kPoll, [this] { return !pending_.empty(); });
    }
}

void GuiThread::DialogOpened() {
    std::lock_guard guard(lock_);
    ++openDialogs_;
}

void GuiThread::DialogClosed() {
    std::lock_guard guard(lock_);
    if (--openDialogs_ == 0) FailPendingLocked();
}

// The caller holds lock_. A record already taken off the queue is not touched and finishes
// normally.
void GuiThread::FailPendingLocked() {
    for (Call* call : pending_) {
        call->outcome = {0, ERROR_INVALID_WINDOW_HANDLE};
        call->done = true;
    }
    pending_.clear();
    finished_.notify_all();
}
