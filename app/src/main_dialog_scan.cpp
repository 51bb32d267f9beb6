#include "main_dialog_scan.h"

#include <array>
#include <atomic>
#include <mutex>

#include "app_state.h"
#include "bus_operations.h"
#include "ce/format.h"
#include "ce/sync.h"
#include "ce/ui.h"
#include "dialog_numbers.h"
#include "main_dialog.h"

namespace {

// Set by the dialog thread when it starts a scan, cleared by the scan once the bus is closed.
std::atomic<bool> scanRunning{false};
// An abort asked for before the scan thread got going (the scan clears the abort flag first),
// with the lock that orders it against the scan's start.
bool abortRequested = false;
std::mutex abortLock;

// The choices the running scan configures the bus with, copied by the dialog thread before it
// starts the scan thread and not written again until that thread has been joined.
BusSetup scanSetup{};

constexpr const WCHAR* kScanFailedText = u"Scan failed";

constexpr std::array<int, 3> kIdleOnlyControls{IdcInstance, IdcRead, IdcWrite};

void enableIdleOnlyControls(HWND dialog, BOOL enable) {
    for (int id : kIdleOnlyControls) EnableWindow(GetDlgItem(dialog, id), enable);
}

// The scan thread's view of the dialog: the address list, the count text and the Scan
// button, then the controls it disabled.
class DialogScanListener : public ScanListener {
public:
    explicit DialogScanListener(HWND dialog) : dialog_(dialog) {}

    void ScanStarted() override {
        {
            // Either this sees the request, or the request sets the flag after the scan cleared it.
            std::lock_guard<std::mutex> guard(abortLock);
            if (abortRequested) g_app.scanAbort.store(1, std::memory_order_relaxed);
        }
        SetDlgItemTextW(dialog_, IdcScan, u"Abort");
        SendDlgItemMessageW(dialog_, IdcSlaveAddress, CB_RESETCONTENT, 0, 0);
    }
    void SlaveFound(DWORD address) override {
        WCHAR text[kDialogTextUnits];
        FormatWide(text, kDialogTextUnits, u"0x%02x", static_cast<unsigned>(address));
        SendDlgItemMessageW(dialog_, IdcSlaveAddress, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    void ScanCompleted(int found) override {
        WCHAR text[kDialogTextUnits];
        FormatWide(text, kDialogTextUnits, u"%d Devices", found);
        SetDlgItemTextW(dialog_, IdcDeviceCount, text);
        if (found != 0) SendDlgItemMessageW(dialog_, IdcSlaveAddress, CB_SETCURSEL, 0, 0);
    }
    // An empty list beside an old count would read as an empty bus: both say the scan failed.
    void ScanFailed(const I2cFailure&, DWORD) override {
        SendDlgItemMessageW(dialog_, IdcSlaveAddress, CB_RESETCONTENT, 0, 0);
        SetDlgItemTextW(dialog_, IdcDeviceCount, kScanFailedText);
    }
    void ScanEnded() override {
        scanRunning.store(false, std::memory_order_release);
        enableIdleOnlyControls(dialog_, TRUE);
        SetDlgItemTextW(dialog_, IdcScan, u"Scan");
    }

private:
    HWND dialog_;
};

DWORD scanThreadMain(LPVOID dialog) {
    DialogScanListener listener(static_cast<HWND>(dialog));
    ScanBus(listener, scanSetup);
    return 0;
}

void requestAbort() {
    std::lock_guard<std::mutex> guard(abortLock);
    abortRequested = true;
    g_app.scanAbort.store(1, std::memory_order_relaxed);
}

// The thread of a scan that has ended (or is told to end) finishes its last dialog calls.
void joinScanThread() {
    if (!g_app.scanThread) return;
    CeWaitServingDialogs(g_app.scanThread, INFINITE);
    CloseHandle(g_app.scanThread);
    g_app.scanThread = nullptr;
}

}  // namespace

bool ScanRunning() { return scanRunning.load(std::memory_order_acquire); }

void StartOrAbortScan(HWND dialog) {
    if (ScanRunning()) {
        requestAbort();
        return;
    }
    joinScanThread();
    abortRequested = false;  // no scan thread runs now
    scanSetup = CurrentBusSetup();
    scanRunning.store(true, std::memory_order_relaxed);
    enableIdleOnlyControls(dialog, FALSE);
    g_app.scanThread = CreateThread(nullptr, 0, &scanThreadMain, dialog, 0, nullptr);
    if (!g_app.scanThread) {
        scanRunning.store(false, std::memory_order_relaxed);
        enableIdleOnlyControls(dialog, TRUE);
    }
}

void StopScan() {
    if (ScanRunning()) requestAbort();
    joinScanThread();
}
