// Debug output: each NKDbgPrintfW call becomes one write to debug.log in the state folder,
// which is kept below a size limit by one rotation to debug.log.1.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ce/debug.h"
#include "ce/format.h"
#include "ce/module_state.h"
#include "ce/text.h"

namespace {

constexpr off_t kLogLimitBytes = 1 << 20;
constexpr std::size_t kLineUnits = 2048;

struct CaptureList {
    std::mutex mutex;
    std::vector<DebugCapture*> captures;
};
CaptureList& captureList() {
    static auto* list = new CaptureList;
    return *list;
}

class DebugLog {
public:
    DebugLog() { CeRegisterStateReset([] { instance().Close(); }); }
    static DebugLog& instance() {
        static auto* log = new DebugLog;
        return *log;
    }

    void Write(std::string_view text) {
        std::lock_guard lock(mutex_);
        if (fd_ < 0 && !Open()) return;
        if (::write(fd_, text.data(), text.size()) < 0) return;
        struct stat st {};
        if (::fstat(fd_, &st) == 0 && st.st_size > kLogLimitBytes) Rotate(st);
    }

    void Close() {
        std::lock_guard lock(mutex_);
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        path_.clear();
    }

private:
    bool Open() {
        path_ = CeStatePath("debug.log");
        if (path_.empty()) return false;
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        return fd_ >= 0;
    }

    // Several processes append to the same file: the one that finds it too long renames it,
    // under a lock on the file, unless another one has already done so; then all reopen.
    void Rotate(const struct stat& ours) {
        if (::flock(fd_, LOCK_EX) == 0) {
            struct stat current {};
            if (::stat(path_.c_str(), &current) == 0 && current.st_ino == ours.st_ino) {
                std::string rotated = path_ + ".1";
                ::rename(path_.c_str(), rotated.c_str());
            }
            ::flock(fd_, LOCK_UN);
        }
        ::close(fd_);
        fd_ = -1;
        Open();
    }

    std::mutex mutex_;
    int fd_ = -1;
    std::string path_;
};

bool debugToStderr() {
    const char* v = std::getenv("TANDREL_DEBUG");
    return v && std::strcmp(v, "stderr") == 0;
}

}  // namespace

struct DebugCapture::Impl {
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

DebugCapture::DebugCapture() : impl_(new Impl) {
    CaptureList& list = captureList();
    std::lock_guard lock(list.mutex);
    list.captures.push_back(this);
}

DebugCapture::~DebugCapture() {
    {
        CaptureList& list = captureList();
        std::lock_guard lock(list.mutex);
        std::erase(list.captures, this);
    }
    delete impl_;
}

std::vector<std::string> DebugCapture::Lines() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->lines;
}

void DebugCapture::Clear() {
    std::lock_guard lock(impl_->mutex);
    impl_->lines.clear();
}

bool DebugCapture::Contains(const std::string& text) const {
    std::lock_guard lock(impl_->mutex);
    return std::any_of(impl_->lines.begin(), impl_->lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

void NKDbgPrintfWV(const WCHAR* format, std::va_list args) {
    WCHAR line[kLineUnits];
    FormatWideV(line, kLineUnits, format, args);
    // Converted on the stack: a line costs no allocation unless a test captures it.
    char narrow[kLineUnits * 3 + 1];
    const std::string_view text(narrow, Utf16ToUtf8(line, narrow, sizeof narrow));
    {
        CaptureList& list = captureList();
        std::lock_guard lock(list.mutex);
        if (!list.captures.empty()) {
            const std::string captured(text);
            for (DebugCapture* capture : list.captures) capture->Append(captured);
        }
    }
    if (debugToStderr()) {
        ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
        (void)ignored;
    }
    DebugLog::instance().Write(text);
}

void NKDbgPrintfW(const WCHAR* format, ...) {
    std::va_list args;
    va_start(args, format);
    NKDbgPrintfWV(format, args);
    va_end(args);
}

void DebugCapture::Append(const std::string& text) {
    std::lock_guard lock(impl_->mutex);
    impl_->lines.push_back(text);
}

namespace {

// The whole of a small /proc file, or empty.
std::string ReadSmallFile(const char* path) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[4096];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// Any tracer shows as TracerPid, but only a debugger catches the SIGTRAP of a break: under
// strace, ltrace or perf it would end the program. So the tracer must be one by its name.
bool IsDebuggerName(std::string_view name) {
    constexpr std::string_view kDebuggers[] = {"gdb", "lldb"};  // also gdbserver, lldb-server, ...
    return std::any_of(std::begin(kDebuggers), std::end(kDebuggers),
                       [&](std::string_view debugger) { return name.substr(0, debugger.size()) == debugger; });
}

}  // namespace

bool IsDebuggerPresent() {
    const std::string status = ReadSmallFile("/proc/self/status");
    const std::size_t field = status.find("TracerPid:");
    if (field == std::string::npos) return false;
    const int tracer = std::atoi(status.c_str() + field + 10);
    if (tracer <= 0) return false;
    const std::string comm = ReadSmallFile(("/proc/" + std::to_string(tracer) + "/comm").c_str());
    return IsDebuggerName(std::string_view(comm).substr(0, comm.find('\n')));
}

void DebugBreak() {
    if (IsDebuggerPresent()) std::raise(SIGTRAP);
}
