// The thread that runs the dialogs, and the calls other threads hand to it.
//
// A call from another thread is queued and the caller waits until the GUI thread has carried
// it out: from its event loop (woken through an eventfd, so that nothing but the queue passes
// between the threads), or while it waits in Wait(). Calls are accepted only while a dialog
// exists; when the last one goes, the calls still queued fail.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "ce/ui.h"

struct Outcome {
    LRESULT value = 0;
    DWORD error = 0;  // 0: leave the last error as it is
};

class GuiThread {
public:
    static GuiThread& Instance();
    // Makes the calling thread, which runs Qt's event loop, the GUI thread.
    bool Attach();

    bool IsCurrent() const;
    Outcome Run(const std::function<Outcome()>& work);
    void ServePending();
    // Waits for a kernel object on the GUI thread while serving queued calls.
    DWORD Wait(HANDLE object, DWORD timeoutMs, DWORD (*waitForObject)(HANDLE, DWORD));

    void DialogOpened();
    void DialogClosed();

private:
    struct Call {
        const std::function<Outcome()>* work;
        Outcome outcome;
        bool done = false;
    };
    void FailPendingLocked();
    void Wake();

    int wakeFd_ = -1;

    std::mutex lock_;
    std::condition_variable finished_;
    std::condition_variable queued_;
    std::deque<Call*> pending_;
    int openDialogs_ = 0;
};
