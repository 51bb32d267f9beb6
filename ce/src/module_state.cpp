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

#include "sim/profile.h"

namespace {

std::mutex stateMutex;
bool resolved = false;
std::string stateDir;
std::string runtimeDir;
// A function-local static, so static initializers in other source files can register before this
// file's own globals are constructed.
std::vector<CeStateResetFn>& resets() {
    static std::vector<CeStateResetFn> list;
    return list;
}

std::string envOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : std::string(fallback ? fallback : "");
}

// The folder of the board below the default state folder: a preset's name, or the name of a
// profile file (empty, said on standard error, when the file's name gives none).
std::string boardFolderName() {
    const std::string selection = CeBoardSelection();
    if (!sim::SelectsProfileFile(selection)) return selection;
    std::string error;
    std::string name = sim::BoardNameOfProfile(selection, error);
    if (name.empty()) std::fprintf(stderr, "tandrel: %s\n", error.c_str());
    return name;
}

// The state folder the environment names; empty after one line on standard error saying why
// there is none.
std::string wantedStateDir() {
    std::string explicitDir = envOr("TANDREL_STATE_DIR", nullptr);
    if (!explicitDir.empty()) return explicitDir;
    std::string base = envOr("XDG_STATE_HOME", nullptr);
    if (base.empty()) {
        std::string home = envOr("HOME", nullptr);
        if (home.empty()) {
            std::fprintf(stderr, "tandrel: no state folder: set TANDREL_STATE_DIR or HOME\n");
            return {};
        }
        base = home + "/.local/state";
    }
    const std::string board = boardFolderName();
    return board.empty() ? std::string() : base + "/tandrel/" + board;
}

// Makes the folder when it is missing; why it cannot serve as a state folder, or nothing. The
// module's files are opened in it by name: a folder that another user owns, or that others may
// write to, could hand them someone else's file.
std::string folderProblem(const std::string& path) {
    std::error_code made;
    struct stat info {};
    // One look in the usual case, where the folder is there.
    if (::stat(path.c_str(), &info) != 0) {
        // A folder made here is this user's alone, whatever the umask.
        if (std::filesystem::create_directories(path, made)) ::chmod(path.c_str(), 0700);
        if (::stat(path.c_str(), &info) != 0) return made ? made.message() : std::strerror(errno);
    }
    if (!S_ISDIR(info.st_mode)) return "it is not a folder";
    if (info.st_uid != ::geteuid()) return "it belongs to another user";
    if ((info.st_mode & S_IWOTH) != 0) return "others may write to it";
    if (::access(path.c_str(), W_OK) != 0) return std::strerror(errno);
    return {};
}

void resolveLocked() {
    if (resolved) return;
    resolved = true;
    const std::string wanted = wantedStateDir();
    if (wanted.empty()) return;
    if (const std::string problem = folderProblem(wanted); !problem.empty()) {
        if (::access(wanted.c_str(), F_OK) == 0) {
            std::fprintf(stderr, "tandrel: %s cannot be the state folder: %s\n", wanted.c_str(), problem.c_str());
        } else {
            std::fprintf(stderr, "tandrel: cannot create the state folder %s: %s\n", wanted.c_str(), problem.c_str());
        }
        return;
    }
    stateDir = wanted;
    const std::string run = wanted + "/run";
    if (const std::string problem = folderProblem(run); problem.empty()) {
        runtimeDir = run;
    } else {
        std::fprintf(stderr, "tandrel: cannot create the runtime folder %s: %s\n", run.c_str(), problem.c_str());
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
    // Without this check the result would be "/name", in the root folder.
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
    // Runs on a copy after unlocking: stateMutex is not recursive, so a callback asking for
    // CeStateDir() would otherwise deadlock.
    for (CeStateResetFn reset : toRun) reset();
}

void CeRegisterStateReset(CeStateResetFn reset) {
    std::lock_guard lock(stateMutex);
    resets().push_back(reset);
}
