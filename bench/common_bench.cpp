// The parameter engine: the sets and gets every bus operation makes, and its registry paths.
#include <benchmark/benchmark.h>

#include "allocation_counter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "ce/registry.h"
#include "param.h"
#include "state_dir_fixture.h"

namespace {

// The header comes first because the engine creates and returns the block as a ParamHandle, while
// the table's offsets reach the values behind it, counted from the start of the same block.
struct BusHandle {
    ParamHandle header;
    DWORD values[10];
    DWORD tailGuard;
};

// Offsets are in bytes and each value is a 4-byte DWORD, so index 6 (RegisterAddr) lies 24 bytes
// past the start of values.
#define ROW(name, index) \
    { name, ParamTypeInt, static_cast<LONG>(offsetof(BusHandle, values) + (index)*4), 4, nullptr }
// Ten integer rows, as an I2C back-end has them.
constexpr ParamDesc kBusTable[] = {
    ROW(u"IoScl", 0),          ROW(u"IoSda", 1),         ROW(u"BusResetOnOpen", 2),   ROW(u"BitRateHz", 3),
    ROW(u"SlaveAddr", 4),      ROW(u"SlaveAddrSize", 5), ROW(u"RegisterAddr", 6),     ROW(u"RegisterAddrSize", 7),
    ROW(u"RegisterAddrLE", 8), ROW(u"Timeout", 9),       {nullptr, 0, 0, 0, nullptr},
};
#undef ROW

// The temporary state folder is a member, so it exists before the constructor body creates the
// handle and is removed only after the destructor body has freed it.
class BusFixture {
public:
    explicit BusFixture(const WCHAR* instance) {
        handle_ = ParamHandleCreate(sizeof(BusHandle), "I2C", instance);
        handle_->table = kBusTable;
    }
    ~BusFixture() { ParamHandleFree(handle_); }  // still locked since create
    ParamHandle* handle() const { return handle_; }

private:
    ce_testing::TempStateDir state_;
    ParamHandle* handle_;
};

// Call it after the timing loop, with a count taken after the fixture is built; otherwise set-up
// allocations are spread over the iterations.
void CountAllocations(benchmark::State& state, std::size_t before) {
    state.counters["allocations/op"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations()));
}

}  // namespace

static void BM_ParamGetInt(benchmark::State& state) {
    BusFixture bus(u"I2C1");
    DWORD value = 0;
    const std::size_t before = AllocationCount();
    for (auto _ : state) { benchmark::DoNotOptimize(ParamGet(bus.handle(), u"RegisterAddr", &value, ParamSizeInt)); }
    CountAllocations(state, before);
}
BENCHMARK(BM_ParamGetInt);

static void BM_ParamSetIntDoNotStore(benchmark::State& state) {
    BusFixture bus(u"I2C1");
    DWORD value = 0x10;
    const std::size_t before = AllocationCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParamSet(bus.handle(), u"RegisterAddr", &value, ParamSizeInt, TRUE));
    }
    CountAllocations(state, before);
}
BENCHMARK(BM_ParamSetIntDoNotStore);

static void BM_ParamSetIntPersisted(benchmark::State& state) {
    BusFixture bus(u"I2C1");
    DWORD value = 0;
    for (auto _ : state) {
        // A new value on every pass, starting at 1, so no set repeats the value stored before it.
        ++value;
        benchmark::DoNotOptimize(ParamSet(bus.handle(), u"BitRateHz", &value, ParamSizeInt, FALSE));
    }
}
BENCHMARK(BM_ParamSetIntPersisted);

static void BM_ParamLoadFromRegistry10Rows(benchmark::State& state) {
    BusFixture bus(u"I2C1");
    // Stores a value for all ten rows before timing, stopping at the null-named end row, so the
    // load has an entry to read for each.
    for (const ParamDesc* row = kBusTable; row->name; ++row) {
        DWORD value = 1;
        ParamSet(bus.handle(), row->name, &value, ParamSizeInt, FALSE);
    }
    for (auto _ : state) ParamLoadFromRegistry(bus.handle());
}
BENCHMARK(BM_ParamLoadFromRegistry10Rows);

static void BM_ParamHandleLockUnlock(benchmark::State& state) {
    BusFixture bus(nullptr);
    for (auto _ : state) {
        // The fixture's handle is still locked from its creation, so this times a nested lock by
        // the same thread; the paired unlock leaves the creation's lock in place for the
        // destructor.
        ParamHandle* handle = ParamHandleLock(bus.handle(), "I2C");
        ParamHandleUnlock(handle);
    }
}
BENCHMARK(BM_ParamHandleLockUnlock);
