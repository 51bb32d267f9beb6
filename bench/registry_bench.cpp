// The registry on its database: enumerating a key of many values by successive indices, as the
// Tegra back-end does with the pin settings at every controller selection.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "ce/module_state.h"
#include "ce/registry.h"

namespace {

// A key of `count` values written through the registry, in a state folder on /dev/shm where
// there is one (each write is synced: a disk would take minutes).
class FilledKey {
public:
    explicit FilledKey(int count) {
        std::string pattern = (std::filesystem::exists("/dev/shm") ? std::string("/dev/shm")
                                                                     : std::filesystem::temp_directory_path().string()) +
                              "/tandrel-bench-XXXXXX";
        if (::mkdtemp(pattern.data())) folder_ = pattern;
        CeUseStateDir(folder_);
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Velmora\\Many", 0, nullptr, 0, 0, nullptr, &key_, nullptr);
        for (int i = 0; i < count && key_; ++i) {
            const std::string narrow = "Value" + std::to_string(i);
            const std::u16string name(narrow.begin(), narrow.end());
            const DWORD value = static_cast<DWORD>(i);
            RegSetValueExW(key_, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        }
    }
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

void BM_EnumerateEveryValue(benchmark::State& state) {
    const auto count = static_cast<DWORD>(state.range(0));
    FilledKey filled(static_cast<int>(count));
    if (!filled.key()) state.SkipWithError("no registry");
    for (auto _ : state) {
        DWORD index = 0;
        for (;; ++index) {
            WCHAR name[32];
            DWORD units = 32, type = 0, value = 0, bytes = sizeof value;
            if (RegEnumValueW(filled.key(), index, name, &units, nullptr, &type, reinterpret_cast<BYTE*>(&value),
                              &bytes) != static_cast<LONG>(ERROR_SUCCESS)) {
                break;
            }
        }
        if (index != count) state.SkipWithError("values missing");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}
BENCHMARK(BM_EnumerateEveryValue)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
