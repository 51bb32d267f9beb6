// F_OFD_SETLKW has no time-out of its own. A finite wait arms a timer of the waiting thread that
// interrupts it with a signal whose handler does nothing: at the deadline, and every millisecond
// after, in case the first one lands just before the wait begins.
#include "ofd_lock.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <mutex>
#include <thread>

namespace {

flock OneByte(off_t byte, short type) {
    struct flock request {};
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = byte;
    request.l_len = 1;
    return request;
}

int WakeSignal() { return SIGRTMIN + 4; }

void InstallWakeHandler() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no SA_RESTART: the lock wait must end with EINTR
        sigaction(WakeSignal(), &action, nullptr);
    });
}

timespec AsTimespec(std::chrono::steady_clock::duration sinceEpoch) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
    return {static_cast<time_t>(seconds.count()),
            static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - seconds).count())};
}

// A timer that signals this thread from the deadline on; unarmed when the system refuses one.
class WakeTimer {
public:
    explicit WakeTimer(std::chrono::steady_clock::time_point at) {
        InstallWakeHandler();
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = WakeSignal();
        event._sigev_un._tid = ::gettid();
        if (::timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) return;
        itimerspec when{};
        when.it_value = AsTimespec(at.time_since_epoch());  // steady_clock is CLOCK_MONOTONIC
        when.it_interval = {0, 1000000};
        if (::timer_settime(timer_, TIMER_ABSTIME, &when, nullptr) != 0) {
            ::timer_delete(timer_);
            return;
        }
        sigset_t wake;
        sigemptyset(&wake);
        sigaddset(&wake, WakeSignal());
        pthread_sigmask(SIG_UNBLOCK, &wake, &previousMask_);
        armed_ = true;
    }
    ~WakeTimer() {
        if (!armed_) return;
        ::timer_delete(timer_);
        pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    }
    WakeTimer(const WakeTimer&) = delete;
    WakeTimer& operator=(const WakeTimer&) = delete;

    bool armed() const { return armed_; }

private:
    timer_t timer_{};
    sigset_t previousMask_{};
    bool armed_ = false;
};

// Without a timer: look again and again, sleeping a little longer each time.
bool PollUntil(int fd, off_t byte, const WaitDeadline& deadline) {
    auto pause = std::chrono::microseconds(50);
    while (!OfdLock(fd, byte, F_WRLCK, false)) {
        if (deadline.expired()) return false;
        std::this_thread::sleep_for(pause);
        if (pause < std::chrono::milliseconds(2)) pause *= 2;
    }
    return true;
}

}  // namespace

bool OfdLock(int fd, off_t byte, short type, bool wait) {
    flock request = OneByte(byte, type);
    for (;;) {
        if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &request) == 0) return true;
        if (errno != EINTR) return false;
    }
}

bool OfdLockUntil(int fd, off_t byte, const WaitDeadline& deadline) {
    if (OfdLock(fd, byte, F_WRLCK, false)) return true;
    if (deadline.infinite) return OfdLock(fd, byte, F_WRLCK, true);
    if (deadline.expired()) return false;
    WakeTimer timer(deadline.at);
    if (!timer.armed()) return PollUntil(fd, byte, deadline);
    flock request = OneByte(byte, F_WRLCK);
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLKW, &request) == 0) return true;
        if (errno != EINTR || deadline.expired()) return false;
    }
}
