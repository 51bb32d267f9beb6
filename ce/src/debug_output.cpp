// Debug output: each NKDbgPrintfW call becomes one line of the module's debug log, and of
// standard error when TANDREL_DEBUG=stderr, and of every capture of the process.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ce/debug.h"
#include "debug_log_file.h"
#include "wide_format_utf8.h"

namespace {

constexpr std::size_t kLineUnits = 2048;

struct CaptureList {
    std::mutex mutex;
    std::vector<DebugCapture*> captures;
    std::atomic<bool> any{false};  // a line looks here before it takes the lock
};
CaptureList& captureList() {
    static auto* list = new CaptureList;
    return *list;
}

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
    list.any.store(true, std::memory_order_release);
}

DebugCapture::~DebugCapture() {
    {
        CaptureList& list = captureList();
        std::lock_guard lock(list.mutex);
        std::erase(list.captures, this);
        list.any.store(!list.captures.empty(), std::memory_order_release);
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
    // A line of at most kLineUnits UTF-16 units, made in UTF-8 on the stack: it costs no
    // allocation unless a test captures it.
    char narrow[kLineUnits * 3 + 1];
    const std::string_view text(narrow, FormatWideAsUtf8V(narrow, sizeof narrow, kLineUnits, format, args));
    if (CaptureList& list = captureList(); list.any.load(std::memory_order_acquire)) {
        std::lock_guard lock(list.mutex);
        const std::string captured(text);
        for (DebugCapture* capture : list.captures) capture->Append(captured);
    }
    if (debugToStderr()) {
        ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
        (void)ignored;
    }
    CeDebugLogWrite(text);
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
