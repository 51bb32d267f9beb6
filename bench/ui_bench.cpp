// The dialog manager: showing a dialog, and control messages from the dialog's own thread and
// from another thread (the scan thread's path).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <thread>

#include "ce/ui.h"
#include "state_dir_fixture.h"

namespace {

using namespace dialog_rows;
// CountLoop queries this combo box. Nothing here adds items to it, so the measured time is that of
// the message and not of list work.
constexpr int kList = 10;
constexpr std::array kRows{
    ComboBox(kList, 5, 5, 60, 60, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP),
    AutoRadioButton(11, u"7 Bit", 5, 25, 30, 10, WS_GROUP),
    AutoRadioButton(12, u"10 Bit", 5, 37, 30, 10),
    EditText(13, 40, 25, 40, 12),
    PushButton(14, u"Scan", 40, 40, 37, 12),
};
constexpr DialogTemplate kDialog{
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT, 0, 0, 100, 60, u"Bench", 8, u"MS Shell Dlg", kRows};

enum class Mode { EndAtOnce, SameThread, OtherThread };
// Lives on the stack of Show and reaches Proc as a raw pointer, which stays valid because Show
// joins the worker before it returns.
struct Run {
    Mode mode;
    benchmark::State* state;  // null when the dialog only shows and ends
    std::thread worker;
};

// Times on whichever thread calls it; each send waits for the answer, so one iteration is a full
// round trip.
void CountLoop(HWND dialog, benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(SendDlgItemMessageW(dialog, kList, CB_GETCOUNT, 0, 0));
}

INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    // Only this message carries the Run pointer in lParam, so the cast below must stay behind this
    // test.
    if (message != WM_INITDIALOG) return 0;
    Run& run = *reinterpret_cast<Run*>(lParam);
    switch (run.mode) {
        case Mode::EndAtOnce: run.worker = std::thread([dialog] { EndDialog(dialog, 1); }); break;
        case Mode::SameThread:
            CountLoop(dialog, *run.state);
            EndDialog(dialog, 1);
            break;
        case Mode::OtherThread:
            // The loop needs the dialog's thread to answer, so Proc must return and not join here,
            // or both threads would wait for each other.
            run.worker = std::thread([dialog, state = run.state] {
                CountLoop(dialog, *state);
                EndDialog(dialog, 1);
            });
            break;
    }
    return TRUE;
}

// Returns 1 when Proc ended the dialog; callers take any other value as a failure.
INT_PTR Show(Mode mode, benchmark::State* state) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Run run{mode, state, {}};
    const INT_PTR result = DialogBoxIndirectParamW(nullptr, &kDialog, nullptr, &Proc, reinterpret_cast<LPARAM>(&run));
    // EndDialog can release the dialog call while the worker is still finishing, and destroying a
    // joinable std::thread terminates the process.
    if (run.worker.joinable()) run.worker.join();
    return result;
}

// Build, show and tear down a dialog (after the first, which also starts Qt).
void BM_DialogShowAndEnd(benchmark::State& state) {
    ce_testing::TempStateDir stateDir;
    for (auto _ : state) {
        if (Show(Mode::EndAtOnce, nullptr) != 1) state.SkipWithError("no dialog");
    }
}
BENCHMARK(BM_DialogShowAndEnd)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ControlMessageOnDialogThread(benchmark::State& state) {
    ce_testing::TempStateDir stateDir;
    // One dialog serves the whole run: the timed loop is inside Proc, which leaves building and
    // teardown out.
    if (Show(Mode::SameThread, &state) != 1) state.SkipWithError("no dialog");
}
BENCHMARK(BM_ControlMessageOnDialogThread)->UseRealTime();

void BM_ControlMessageFromOtherThread(benchmark::State& state) {
    ce_testing::TempStateDir stateDir;
    if (Show(Mode::OtherThread, &state) != 1) state.SkipWithError("no dialog");
}
BENCHMARK(BM_ControlMessageFromOtherThread)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
