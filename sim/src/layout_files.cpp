// Temporary files, locks and safe opens of the state folder's own files.
#include "layout_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>

namespace sim {
namespace {

// What follows a final name in its temporary's name: a pattern no user types for a file of
// their own, ending in mkstemp's six characters.
constexpr std::string_view kTemporaryInfix = ".tandrel-new-";
constexpr std::size_t kTemporaryRandomChars = 6;

std::uint64_t MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000;
}

bool IsTemporaryOf(std::string_view name, std::string_view finalName) {
    if (name.size() != finalName.size() + kTemporaryInfix.size() + kTemporaryRandomChars) return false;
    if (!name.starts_with(finalName) || name.substr(finalName.size(), kTemporaryInfix.size()) != kTemporaryInfix)
        return false;
    for (char c : name.substr(name.size() - kTemporaryRandomChars)) {
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// The process id a holder wrote into its lock file, or an empty text.
std::string HolderNamed(int fd) {
    char text[24] = {};
    const ssize_t length = ::pread(fd, text, sizeof text - 1, 0);
    if (length <= 0) return {};
    const long pid = std::strtol(text, nullptr, 10);
    return pid > 0 ? std::to_string(pid) : std::string();
}

}  // namespace

std::string SystemError(const std::string& path, const std::string& what) {
    return path + ": " + what + ": " + std::strerror(errno);
}

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

int OpenStateFile(const std::string& path, int flags, int mode) {
    return ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

LayoutLock::LayoutLock(const std::string& lockPath, std::string& error)
    : fd_(OpenStateFile(lockPath, O_RDWR | O_CREAT)) {
    if (fd_.get() < 0) {
        error = SystemError(lockPath, "cannot open");
        return;
    }
    // No timed flock: poll, briefly at first (a layout takes milliseconds).
    const std::uint64_t giveUpMs = MonotonicMs() + kLockWaitLimitMs;
    for (long pauseUs = 200; ::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0; pauseUs = std::min(pauseUs * 2, 20'000L)) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            error = SystemError(lockPath, "cannot lock");
            return;
        }
        if (MonotonicMs() >= giveUpMs) {
            const std::string holder = HolderNamed(fd_.get());
            error = lockPath + ": " + (holder.empty() ? "another process" : "process " + holder) +
                " holds the module (waited " + std::to_string(kLockWaitLimitMs / 1000) + " s)";
            return;
        }
        ::usleep(static_cast<useconds_t>(pauseUs));
    }
    held_ = true;
    // Named for those who wait.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd_.get(), 0) == 0) (void)!::pwrite(fd_.get(), pid.data(), pid.size(), 0);
}

int CreateTemporaryBeside(const std::string& finalPath, std::string& temporaryPath, std::string& error) {
    std::string pattern = finalPath + std::string(kTemporaryInfix) + std::string(kTemporaryRandomChars, 'X');
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        error = SystemError(pattern, "cannot create");
        return -1;
    }
    temporaryPath = std::move(pattern);
    return fd;
}

void RemoveStaleTemporaries(const std::string& finalPath) {
    const std::filesystem::path final(finalPath);
    const std::string finalName = final.filename().string();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(final.parent_path(), ignored)) {
        if (!IsTemporaryOf(entry.path().filename().string(), finalName)) continue;
        if (entry.is_regular_file(ignored) && !entry.is_symlink(ignored))
            std::filesystem::remove(entry.path(), ignored);
    }
}

}  // namespace sim
