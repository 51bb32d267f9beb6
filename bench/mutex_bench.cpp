// Hand-over of a named mutex between two processes: the time from the holder's release to the
// return of the other process's wait, beside the same wake-up through a pipe (the floor of any
// hand-over between processes). Each side holds the token for a while first (the argument, in
// microseconds: a short transfer, and a scan), so the other is asleep in its wait when it is given.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "ce/sync.h"
#include "state_dir_fixture.h"

namespace {

std::int64_t NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000ll + now.tv_nsec;
}

struct Shared {
    std::atomic<std::int64_t> givenAtNs{0};
    std::atomic<int> holder{-1};
    std::atomic<bool> stop{false};
};

Shared* MapShared() {
    void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return new (memory) Shared;
}

// The token is the named mutex; after giving it, a side waits until the other has it.
class MutexToken {
public:
    MutexToken(Shared& shared, int side) : shared_(shared), side_(side) {}
    void Open() { handle_ = CreateMutexW(nullptr, FALSE, u"hand-over"); }
    bool TakeFirst() { return Take(); }
    bool Take() {
        if (WaitForSingleObject(handle_, 5000) != WAIT_OBJECT_0) return false;
        shared_.holder.store(side_);
        return true;
    }
    void Give() {
        ReleaseMutex(handle_);
        while (shared_.holder.load() == side_ && !shared_.stop.load()) ::usleep(20);
    }
    void Close() { CloseHandle(handle_); }

private:
    Shared& shared_;
    int side_;
    HANDLE handle_ = nullptr;
};

// The token is a byte passed through a pipe to each side.
class PipeToken {
public:
    PipeToken(int (&toParent)[2], int (&toChild)[2], int side)
        : in_(side == 0 ? toParent[0] : toChild[0]), out_(side == 0 ? toChild[1] : toParent[1]) {}
    void Open() {}
    bool TakeFirst() { return true; }  // the parent starts with the token
    bool Take() {
        char byte;
        return ::read(in_, &byte, 1) == 1;
    }
    void Give() { (void)!::write(out_, "t", 1); }
    void Close() {}

private:
    int in_;
    int out_;
};

// One hand-over each iteration (a fixed number: each costs two holds of wall time), timed from
// the other side's give to this side's take.
template <class Token>
void HandOver(benchmark::State& state, Token parent, Token child, Shared& shared) {
    const auto hold = static_cast<useconds_t>(state.range(0));
    std::vector<double> gaps;
    gaps.reserve(static_cast<std::size_t>(state.max_iterations));
    const pid_t pid = ::fork();
    if (pid == 0) {
        child.Open();
        while (!shared.stop.load()) {
            if (!child.Take()) break;
            ::usleep(hold);
            shared.givenAtNs.store(NowNs());
            child.Give();
        }
        child.Close();
        ::_exit(0);
    }
    parent.Open();
    if (!parent.TakeFirst()) {
        state.SkipWithError("the first take failed");
        return;
    }
    ::usleep(hold);
    parent.Give();
    for (auto _ : state) {
        if (!parent.Take()) {
            state.SkipWithError("the hand-over failed");
            break;
        }
        const double gapSeconds = static_cast<double>(NowNs() - shared.givenAtNs.load()) / 1e9;
        state.SetIterationTime(gapSeconds);
        gaps.push_back(gapSeconds * 1e6);
        ::usleep(hold);
        shared.givenAtNs.store(NowNs());
        if (state.iterations() + 1 >= state.max_iterations) shared.stop.store(true);
        parent.Give();
    }
    shared.stop.store(true);
    ::waitpid(pid, nullptr, 0);
    parent.Close();
    // The mean of a loaded machine is its outliers': the median says what a hand-over takes.
    if (!gaps.empty()) {
        std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
        state.counters["median_us"] = gaps[gaps.size() / 2];
    }
}

// The mutex and its pipe reference run the same holds: a short one and a scan's.
void HoldTimes(benchmark::internal::Benchmark* b) {
    b->ArgName("hold_us")->Arg(200)->Arg(3000)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);
}

void BM_NamedMutexHandOverBetweenProcesses(benchmark::State& state) {
    ce_testing::TempStateDir dir;
    Shared* shared = MapShared();
    HandOver(state, MutexToken(*shared, 0), MutexToken(*shared, 1), *shared);
    ::munmap(shared, sizeof(Shared));
}
BENCHMARK(BM_NamedMutexHandOverBetweenProcesses)->Apply(HoldTimes);

void BM_PipeHandOverBetweenProcesses(benchmark::State& state) {
    Shared* shared = MapShared();
    int toParent[2], toChild[2];
    if (::pipe(toParent) != 0 || ::pipe(toChild) != 0) {
        state.SkipWithError("no pipe");
        return;
    }
    HandOver(state, PipeToken(toParent, toChild, 0), PipeToken(toParent, toChild, 1), *shared);
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) ::close(fd);
    ::munmap(shared, sizeof(Shared));
}
BENCHMARK(BM_PipeHandOverBetweenProcesses)->Apply(HoldTimes);

}  // namespace
