#include "ce/module_state.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

namespace {

std::mutex stateMutex;
bool resolved = false;
std::string stateDir;
std::string runtimeDir;
std::vector<CeStateResetFn>& resets() {
    static std::vector<CeStateResetFn> list;
    return list;
}

std::string envOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : std::string(fallback ? fallback : "");
}

std::string boardFolderName() {
    std::string selection = CeBoardSelection();
    if (selection.find('/') != std::string::npos || selection.ends_with(".toml")) {
        return std::filesystem::path(selection).stem().string();
    }
    return selection;
}

std::string defaultStateDir() {
    std::string explicitDir = envOr("TANDREL_STATE_DIR", nullptr);
    if (!explicitDir.empty()) return explicitDir;
    std::string base = envOr("XDG_STATE_HOME", nullptr);
    if (base.empty()) {
        std::string home = envOr("HOME", nullptr);
        if (home.empty()) return {};
        base = home + "/.local/state";
    }
    return base + "/tandrel/" + boardFolderName();
}

bool makeFolder(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(path.c_str(), W_OK) == 0;
}

void resolveLocked() {
    if (resolved) return;
    resolved = true;
    std::string wanted = defaultStateDir();
    if (wanted.empty()) {
        std::fprintf(stderr, "tandrel: no state folder: set TANDREL_STATE_DIR or HOME\n");
        return;
    }
    if (!makeFolder(wanted)) {
        const int error = errno ? errno : EACCES;
        struct stat st {};
        // A folder that is there but may not be written is not one that could not be made.
        const bool exists = ::stat(wanted.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        std::fprintf(stderr, exists ? "tandrel: cannot write in the state folder %s: %s\n" : "tandrel: cannot create the state folder %s: %s\n",
                     wanted.c_str(), std::strerror(error));
        return;
    }
    stateDir = wanted;
    std::string run = wanted + "/run";
    if (makeFolder(run)) {
        runtimeDir = run;
    } else {
        std::fprintf(stderr, "tandrel: cannot create the runtime folder %s\n", run.c_str());
    }
}

}  // namespace

std::string CeBoardSelection() { return envOr("TANDREL_BOARD", "imx7"); }

const std::string& CeStateDir() {
    std::lock_guard lock(stateMutex);
    resolveLocked();
    return stateDir;
}

const std::string& CeRuntimeDir() {
    std::lock_guard lock(stateMutex);
    resolveLocked();
    return runtimeDir;
}

std::string CeStatePath(const std::string& name) {
    const std::string& dir = CeStateDir();
    if (dir.empty()) return {};
    return dir + "/" + name;
}

void CeUseStateDir(const std::string& path) {
    std::vector<CeStateResetFn> toRun;
    {
        std::lock_guard lock(stateMutex);
        ::setenv("TANDREL_STATE_DIR", path.c_str(), 1);
        resolved = false;
        stateDir.clear();
        runtimeDir.clear();
        toRun = resets();
    }
    for (CeStateResetFn reset : toRun) reset();
}

void CeRegisterStateReset(CeStateResetFn reset) {
    std::lock_guard lock(stateMutex);
    resets().push_back(reset);
}
