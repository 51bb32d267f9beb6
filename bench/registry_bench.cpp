// The registry on its database: enumerating a key of many values or sub-keys by successive
// indices (the Tegra back-end reads the pin settings at every controller selection; each
// power-up lists Drivers\BuiltIn), alone and while another process keeps committing.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "ce/module_state.h"
#include "ce/registry.h"

namespace {

// Widens char by char, which is right for ASCII stems only: ("Value", 12) gives u"Value12".
std::u16string Numbered(const char* stem, int i) {
    const std::string narrow = stem + std::to_string(i);
    return {narrow.begin(), narrow.end()};
}

enum class Items { Values, SubKeys };

// A key of `count` values or sub-keys written through the registry, in a state folder on
// /dev/shm where there is one (each write is synced: a disk would take minutes).
class FilledKey {
public:
    FilledKey(Items items, int count) {
        std::string pattern = (std::filesystem::exists("/dev/shm") ? std::string("/dev/shm")
                                                                   : std::filesystem::temp_directory_path().string()) +
            "/tandrel-bench-XXXXXX";
        // mkdtemp writes the unique name over the X's in place, so pattern then holds the real
        // path.
        if (::mkdtemp(pattern.data())) folder_ = pattern;
        CeUseStateDir(folder_);
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Velmora\\Many", 0, nullptr, 0, 0, nullptr, &key_, nullptr);
        // A null key_ skips the fill, and key() passes the failure on to Enumerate.
        for (int i = 0; i < count && key_; ++i) {
            if (items == Items::Values) {
                const DWORD value = static_cast<DWORD>(i);
                RegSetValueExW(key_, Numbered("Value", i).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                               sizeof value);
            } else {
                HKEY child = nullptr;
                RegCreateKeyExW(key_, Numbered("Key", i).c_str(), 0, nullptr, 0, 0, nullptr, &child, nullptr);
                // Closed at once, so a fill of 100000 sub-keys does not pile up open handles.
                if (child) RegCloseKey(child);
            }
        }
    }
    // Closes the key before deleting the folder beneath it; the error_code overload reports a
    // failed removal without throwing from the destructor.
    ~FilledKey() {
        if (key_) RegCloseKey(key_);
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    HKEY key() const { return key_; }

private:
    std::string folder_;
    HKEY key_ = nullptr;
};

// Another process of the module committing one value after another until it is stopped.
class CommittingProcess {
public:
    CommittingProcess() {
        // Only the parent returns from this constructor. The child stays in the endless loop below
        // until it is killed, so it never runs the benchmark's code or the destructor of
        // FilledKey, which would delete the folder in use.
        pid_ = ::fork();
        if (pid_ != 0) return;
        HKEY key = nullptr;
        // A key apart from the enumerated one, so the commits leave the expected item count
        // unchanged.
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Velmora\\Other", 0, nullptr, 0, 0, nullptr, &key, nullptr);
        for (DWORD i = 0;; ++i)
            RegSetValueExW(key, u"Counter", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), sizeof i);
    }
    ~CommittingProcess() {
        // After a failed fork pid_ is -1, and kill with -1 would signal every process this user
        // may signal.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
};

// The sizes are both input and output of the calls, so they start afresh for each index. 32 units
// are ample for names such as Value99999.
LONG EnumerateAt(Items items, HKEY key, DWORD index) {
    WCHAR name[32];
    DWORD units = 32;
    if (items == Items::SubKeys) return RegEnumKeyExW(key, index, name, &units, nullptr, nullptr, nullptr, nullptr);
    DWORD type = 0, value = 0, bytes = sizeof value;
    return RegEnumValueW(key, index, name, &units, nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes);
}

void Enumerate(benchmark::State& state, Items items, bool otherProcessCommits) {
    const auto count = static_cast<DWORD>(state.range(0));
    FilledKey filled(items, static_cast<int>(count));
    if (!filled.key()) state.SkipWithError("no registry");
    // Declared after filled and therefore destroyed first: the other process is killed and reaped
    // before the folder goes. It starts once the key is full, so it does not compete with the
    // fill.
    std::optional<CommittingProcess> other;
    if (otherProcessCommits) other.emplace();
    for (auto _ : state) {
        // Walks until the first index that fails, so 1000 items take 1001 calls; the count check
        // catches a walk that ended early.
        DWORD index = 0;
        while (EnumerateAt(items, filled.key(), index) == static_cast<LONG>(ERROR_SUCCESS)) ++index;
        if (index != count) state.SkipWithError("items missing");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}

void BM_EnumerateEveryValue(benchmark::State& state) { Enumerate(state, Items::Values, false); }
void BM_EnumerateEveryValueWhileAnotherProcessCommits(benchmark::State& state) {
    Enumerate(state, Items::Values, true);
}
void BM_EnumerateEverySubKey(benchmark::State& state) { Enumerate(state, Items::SubKeys, false); }
void BM_EnumerateEverySubKeyWhileAnotherProcessCommits(benchmark::State& state) {
    Enumerate(state, Items::SubKeys, true);
}

// The fixed iteration count keeps the library from calling the function again to find one, which
// would repeat the costly fill. Between 1000 and 100000 items, a steady cost per index makes a
// pass 100 times longer; a look-up that counted from the start each time would make it about 10000
// times longer.
BENCHMARK(BM_EnumerateEveryValue)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EnumerateEveryValueWhileAnotherProcessCommits)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_EnumerateEverySubKey)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EnumerateEverySubKeyWhileAnotherProcessCommits)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
