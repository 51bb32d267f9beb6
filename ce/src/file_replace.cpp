#include "ce/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>

#include "ce/files.h"

namespace {

// A name nobody gives a file: the module file's own, hidden, with six random characters and
// ".new" (a killed writer leaves such a file behind, never a damaged module file).
std::string TemporaryName(const std::string& target, std::mt19937& random) {
    constexpr char kCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::filesystem::path path(target);
    std::string name = "." + path.filename().string() + ".";
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kCharacters - 2);
    for (int i = 0; i < 6; ++i) name.push_back(kCharacters[pick(random)]);
    return (path.parent_path() / (name + ".new")).string();
}

constexpr int kNameAttempts = 100;

}  // namespace

CeModuleFileReplacement::CeModuleFileReplacement(const char* modulePath)
    : target_(modulePath ? CeModulePathToHost(modulePath) : std::string()) {
    if (target_.empty()) {
        error_ = ENOENT;
        return;
    }
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(target_).parent_path(), ignored);
    std::mt19937 random(std::random_device{}());
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < kNameAttempts; ++attempt) {
        temporary_ = TemporaryName(target_, random);
        fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error_ = errno;
        temporary_.clear();
        return;
    }
    struct stat old {};
    if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
    file_ = ::fdopen(fd, "w");
    if (!file_) {
        error_ = errno;
        ::close(fd);
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

CeModuleFileReplacement::~CeModuleFileReplacement() {
    if (file_) std::fclose(file_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

bool CeModuleFileReplacement::Fail() {
    if (error_ == 0) error_ = errno != 0 ? errno : EIO;
    return false;
}

bool CeModuleFileReplacement::Commit() {
    if (!file_) return false;
    errno = 0;
    const bool written = std::fflush(file_) == 0 && std::ferror(file_) == 0;
    if (!written) Fail();
    // Synced before the rename: after a power loss the name never stands for text not on disk.
    else if (::fsync(::fileno(file_)) != 0)
        Fail();
    const int closed = std::fclose(file_);
    file_ = nullptr;
    if (error_ == 0 && closed != 0) Fail();
    if (error_ != 0) return false;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return Fail();
    temporary_.clear();
    return true;
}
