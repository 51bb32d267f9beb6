// Writes values into the registry of the state folder TANDREL_STATE_DIR names, one registry
// call each, as a program that persists settings does:
//   registry-fill COUNT
// The values go to HKEY_LOCAL_MACHINE\SOFTWARE\Velmora\Fill, named Value0, Value1, ...
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ce/registry.h"

int main(int argc, char** argv) {
    const long count = argc == 2 ? std::strtol(argv[1], nullptr, 10) : -1;
    if (count < 0) {
        std::fprintf(stderr, "usage: %s COUNT\n", argv[0]);
        return 2;
    }
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Velmora\\Fill", 0, nullptr, 0, 0, nullptr, &key, nullptr) !=
        static_cast<LONG>(ERROR_SUCCESS)) {
        std::fprintf(stderr, "%s: cannot create the key\n", argv[0]);
        return 1;
    }
    for (long i = 0; i < count; ++i) {
        const std::string narrow = "Value" + std::to_string(i);
        const std::u16string name(narrow.begin(), narrow.end());
        const DWORD value = static_cast<DWORD>(i);
        if (RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) !=
            static_cast<LONG>(ERROR_SUCCESS)) {
            std::fprintf(stderr, "%s: write %ld failed\n", argv[0], i);
            return 1;
        }
    }
    RegCloseKey(key);
    return 0;
}
