/*
 * Makes a uniquely named temporary folder, points the module's state at it and deletes it on
 * destruction; also locates the built programs.
 */
#include "state_dir_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "ce/module_state.h"

namespace ce_testing {

TempStateDir::TempStateDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tandrel-test-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    if (!made) throw std::runtime_error("mkdtemp failed");
    path_ = made;
    CeUseStateDir(path_);
}

TempStateDir::~TempStateDir() {
    // Taking an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string BinDir() {
    const char* dir = std::getenv("TANDREL_BIN_DIR");
    if (dir && *dir) return dir;
    return std::filesystem::canonical("/proc/self/exe").parent_path().string();
}

}  // namespace ce_testing
