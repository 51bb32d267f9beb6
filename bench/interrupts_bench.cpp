// Interrupt wake-up latency (a simulated device raises its line; a thread waiting on the bound
// event wakes) and the Tegra microsecond counter read through a mapped view.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "interrupts.h"
#include "kernel_map.h"
#include "state_dir_fixture.h"
#include "windows.h"

namespace {

constexpr DWORD_PTR kTester = 0x50010000;
constexpr DWORD kIrq = 77;
constexpr DWORD kRaise = 1, kLower = 2;  // the test device's CONTROL bits; DELAY_US at 0x04

// A Tegra 2 module in the given privilege mode with an interrupt test device, for the scope.
class TegraModule {
public:
    explicit TegraModule(const char* privilege) {
        const std::string path = state_.path() + "/tegra2-bench.toml";
        std::ofstream(path) << "main_id = 0x411FC090\nprivilege = \"" << privilege
                            << "\"\nlibraries = [\"coredll.dll\"]\n[tegra_clocks]\nsoc = \"tegra2\"\n"
                               "[[interrupt_test_devices]]\nbase = 0x50010000\nirq = 77\n";
        ::setenv("TANDREL_BOARD", path.c_str(), 1);
        CeUseStateDir(state_.path());
    }
    ~TegraModule() {
        ::unsetenv("TANDREL_BOARD");
        CeUseStateDir(state_.path());
    }

private:
    ce_testing::TempStateDir state_;
};

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The test device's IRQ bound to an event of this process, for the scope.
struct BoundInterrupt {
    KernelContext* context = KernelContextCreate();
    volatile BYTE* tester = static_cast<volatile BYTE*>(MapRegisters(kTester, 16));
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    DWORD id = context ? RequestSysIntr(context, kIrq) : 0;
    bool bound = tester && id && IntrInitialize(context, id, event, nullptr, 0);
    ~BoundInterrupt() {
        IntrDisable(context, id);
        ReleaseSysIntr(context, id);
        CloseHandle(event);
        if (tester) Unmap(const_cast<BYTE*>(tester));
        KernelContextFree(context);
    }
};

void ReportLatencies(benchmark::State& state, std::vector<double>& latenciesUs) {
    std::sort(latenciesUs.begin(), latenciesUs.end());
    if (latenciesUs.empty()) return;
    state.counters["median_us"] = latenciesUs[latenciesUs.size() / 2];
    state.counters["p90_us"] = latenciesUs[latenciesUs.size() * 9 / 10];
}

// From the write that raises the line (or from the module time the raise was due) to the
// moment the waiting thread runs; the median and the 90th percentile over the run.
void MeasureWakeUp(benchmark::State& state, const char* privilege, DWORD delayUs) {
    TegraModule module(privilege);
    BoundInterrupt irq;
    if (!irq.bound) {
        state.SkipWithError("no interrupt");
        return;
    }
    KernelContext* context = irq.context;
    volatile BYTE* tester = irq.tester;
    HANDLE event = irq.event;
    const DWORD id = irq.id;
    RegisterWrite(tester + 4, delayUs, 32);
    std::int64_t wokeAt = 0;
    std::atomic<bool> served{false};  // the line is low again and the id re-armed
    std::atomic<bool> stop{false};
    std::thread waiter([&] {
        while (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0 && !stop.load()) {
            wokeAt = NowNs();
            RegisterWrite(tester, kLower, 32);
            IntrDone(context, id);
            served.store(true, std::memory_order_release);
        }
    });
    std::vector<double> latenciesUs;
    for (auto _ : state) {
        served.store(false);
        const std::int64_t raisedAt = NowNs() + std::int64_t{delayUs} * 1000;
        RegisterWrite(tester, kRaise, 32);
        while (!served.load(std::memory_order_acquire)) {}
        latenciesUs.push_back(static_cast<double>(wokeAt - raisedAt) / 1000.0);
    }
    stop.store(true);
    SetEvent(event);
    waiter.join();
    ReportLatencies(state, latenciesUs);
}

// Raised now, in the binding process: delivered by the raising thread.
void BM_InterruptWakeUpPrivileged(benchmark::State& state) { MeasureWakeUp(state, "kernel", 0); }
BENCHMARK(BM_InterruptWakeUpPrivileged)->UseRealTime();
void BM_InterruptWakeUpUserMode(benchmark::State& state) { MeasureWakeUp(state, "user", 0); }
BENCHMARK(BM_InterruptWakeUpUserMode)->UseRealTime();
// Raised 200 us ahead in module time: the kernel's delivery thread wakes at that time.
void BM_InterruptWakeUpAhead(benchmark::State& state) { MeasureWakeUp(state, "kernel", 200); }
BENCHMARK(BM_InterruptWakeUpAhead)->UseRealTime();

// Raised by another process of the module: the binding process's delivery thread is woken
// through the shared state. Another process raises on request and reports when it did.
void BM_InterruptWakeUpFromAnotherProcess(benchmark::State& state) {
    TegraModule module("kernel");
    BoundInterrupt irq;
    int requests[2], reports[2];
    if (!irq.bound || ::pipe(requests) != 0 || ::pipe(reports) != 0) {
        state.SkipWithError("no interrupt");
        return;
    }
    // The raising process: platform-probe, on the same module (the environment names it).
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, requests[0], 0);
    posix_spawn_file_actions_adddup2(&actions, reports[1], 1);
    posix_spawn_file_actions_addclose(&actions, requests[1]);
    posix_spawn_file_actions_addclose(&actions, reports[0]);
    const std::string probe = ce_testing::BinDir() + "/platform-probe";
    char* arguments[] = {const_cast<char*>(probe.c_str()), const_cast<char*>("raise"), const_cast<char*>("0x50010000"),
                         nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, probe.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        state.SkipWithError("platform-probe cannot be started");
        return;
    }
    std::vector<double> latenciesUs;
    for (auto _ : state) {
        const char request = 1;
        if (::write(requests[1], &request, 1) != 1 || WaitForSingleObject(irq.event, 2000) != WAIT_OBJECT_0) {
            state.SkipWithError("the interrupt did not arrive");
            break;
        }
        const std::int64_t wokeAt = NowNs();
        std::int64_t raisedAt = 0;
        if (::read(reports[0], &raisedAt, sizeof raisedAt) != sizeof raisedAt) break;
        latenciesUs.push_back(static_cast<double>(wokeAt - raisedAt) / 1000.0);
        RegisterWrite(irq.tester, kLower, 32);
        IntrDone(irq.context, irq.id);
    }
    ::close(requests[1]);
    ::waitpid(child, nullptr, 0);
    ::close(requests[0]);
    ::close(reports[0]);
    ::close(reports[1]);
    ReportLatencies(state, latenciesUs);
}
BENCHMARK(BM_InterruptWakeUpFromAnotherProcess)->UseRealTime();

void ReadCounter(benchmark::State& state, const char* privilege) {
    TegraModule module(privilege);
    void* timer = MapRegisters(0x60005000, 96);
    if (!timer) {
        state.SkipWithError("no timer");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(RegisterRead(static_cast<BYTE*>(timer) + 0x10, 32));
    Unmap(timer);
}
void BM_MicrosecondCounterReadPrivileged(benchmark::State& state) { ReadCounter(state, "kernel"); }
BENCHMARK(BM_MicrosecondCounterReadPrivileged);
void BM_MicrosecondCounterReadUserMode(benchmark::State& state) { ReadCounter(state, "user"); }
BENCHMARK(BM_MicrosecondCounterReadUserMode);

}  // namespace
