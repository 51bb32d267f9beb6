// A line costs its one O_APPEND write and no other system call. The processes that write the
// log count its size together, in a small file mapped beside it (debug.log.counters), with the
// number of rotations: a process that finds a rotation it did not make opens the new file
// before its next line, so lines stay in order across processes. Only the writer that takes
// the count past the limit looks at the file itself.
#include "debug_log_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "ce/module_state.h"

namespace {

constexpr off_t kLogLimitBytes = 1 << 20;

struct SharedLogCounters {
    std::atomic<std::uint32_t> sizeBytes;
    std::atomic<std::uint32_t> rotations;
};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free, "the counters are shared between processes");

// Maps the counters file, made zero-filled when new; null when it cannot be.
SharedLogCounters* MapCounters(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    void* view = MAP_FAILED;
    struct stat st {};
    const bool sized = ::fstat(fd, &st) == 0 &&
        (st.st_size >= off_t{sizeof(SharedLogCounters)} || ::ftruncate(fd, sizeof(SharedLogCounters)) == 0);
    if (sized) { view = ::mmap(nullptr, sizeof(SharedLogCounters), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0); }
    ::close(fd);
    return view == MAP_FAILED ? nullptr : static_cast<SharedLogCounters*>(view);
}

class DebugLogFile {
public:
    DebugLogFile() {
        CeRegisterStateReset([] { Instance().Close(); });
    }
    static DebugLogFile& Instance() {
        static auto* log = new DebugLogFile;
        return *log;
    }

    void Write(std::string_view text) {
        std::lock_guard lock(mutex_);
        if (fd_ < 0 && !Open()) return;
        if (counters_ && counters_->rotations.load(std::memory_order_acquire) != rotationsSeen_) Reopen();
        const ssize_t written = ::write(fd_, text.data(), text.size());
        if (written <= 0) return;
        if (counters_) {
            const auto added = static_cast<std::uint32_t>(written);
            if (counters_->sizeBytes.fetch_add(added, std::memory_order_relaxed) + added <= kLogLimitBytes) return;
        }
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return;
        if (st.st_size > kLogLimitBytes)
            Rotate(st);
        else if (counters_)
            counters_->sizeBytes.store(static_cast<std::uint32_t>(st.st_size));  // counted too much
    }

    void Close() {
        std::lock_guard lock(mutex_);
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (counters_) ::munmap(counters_, sizeof(SharedLogCounters));
        counters_ = nullptr;
        path_.clear();
    }

private:
    bool Open() {
        path_ = CeStatePath("debug.log");
        if (path_.empty()) return false;
        counters_ = MapCounters(path_ + ".counters");  // without them, each line looks at the file
        if (!OpenFile()) return false;
        struct stat st {};
        // A log older than its counters (they were removed) has its size counted from here.
        if (counters_ && ::fstat(fd_, &st) == 0 && counters_->sizeBytes.load() < st.st_size) {
            counters_->sizeBytes.store(static_cast<std::uint32_t>(st.st_size));
        }
        return true;
    }

    bool OpenFile() {
        // The rotation count first: a rotation between the two is then seen at the next line.
        if (counters_) rotationsSeen_ = counters_->rotations.load(std::memory_order_acquire);
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        return fd_ >= 0;
    }

    void Reopen() {
        ::close(fd_);
        OpenFile();
    }

    // The writer that finds the file too long renames it, under a lock on the file, unless
    // another one has already done so; then it opens the new one.
    void Rotate(const struct stat& ours) {
        if (::flock(fd_, LOCK_EX) == 0) {
            struct stat current {};
            if (::stat(path_.c_str(), &current) == 0 && current.st_ino == ours.st_ino) {
                const std::string rotated = path_ + ".1";
                if (::rename(path_.c_str(), rotated.c_str()) == 0 && counters_) {
                    counters_->sizeBytes.store(0);
                    counters_->rotations.fetch_add(1, std::memory_order_release);
                }
            }
            ::flock(fd_, LOCK_UN);
        }
        Reopen();
    }

    std::mutex mutex_;
    int fd_ = -1;
    std::string path_;
    SharedLogCounters* counters_ = nullptr;
    std::uint32_t rotationsSeen_ = 0;
};

}  // namespace

void CeDebugLogWrite(std::string_view text) { DebugLogFile::Instance().Write(text); }
