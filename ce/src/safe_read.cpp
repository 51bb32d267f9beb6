#include "ce/safe_read.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// Where process_vm_readv is missing (user-mode emulators do not offer it), the bytes go
// through a pipe of the thread's own: write() reports EFAULT for memory it cannot read.
bool ReadThroughPipe(const void* address, void* dst, std::size_t size) {
    struct Pipe {
        int fds[2] = {-1, -1};
        Pipe() {
            if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) fds[0] = fds[1] = -1;
        }
        ~Pipe() {
            if (fds[0] >= 0) ::close(fds[0]);
            if (fds[1] >= 0) ::close(fds[1]);
        }
    };
    thread_local Pipe pipe;
    if (pipe.fds[0] < 0) return false;
    auto* from = static_cast<const char*>(address);
    auto* to = static_cast<char*>(dst);
    for (std::size_t done = 0; done < size;) {
        std::size_t chunk = size - done < 4096 ? size - done : 4096;
        ssize_t written = ::write(pipe.fds[1], from + done, chunk);
        if (written <= 0) return false;
        if (::read(pipe.fds[0], to + done, static_cast<std::size_t>(written)) != written) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

// process_vm_readv on our own process reports EFAULT for an address that cannot be read,
// where a plain load would raise SIGSEGV.
bool CeSafeRead(const void* address, void* dst, std::size_t size) {
    if (size == 0) return true;
    if (!address || !dst) return false;
    // The program's own code and constants are readable for as long as it runs.
    if (CeRangeInProgramImage(address, size)) {
        std::memcpy(dst, address, size);
        return true;
    }
    iovec local{dst, size};
    iovec remote{const_cast<void*>(address), size};
    ssize_t n = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
    if (n < 0 && errno == ENOSYS) return ReadThroughPipe(address, dst, size);
    return n == static_cast<ssize_t>(size);
}

bool CeSafeReadableWide(const char16_t* text, std::size_t maxUnits) {
    if (!text) return false;
    char16_t buffer[64];
    std::size_t done = 0;
    while (done < maxUnits) {
        std::size_t chunk = maxUnits - done < 64 ? maxUnits - done : 64;
        // Read unit by unit at a page boundary so a terminator just before it is found.
        auto addr = reinterpret_cast<std::uintptr_t>(text + done);
        std::size_t toPage = (4096 - (addr & 4095)) / sizeof(char16_t);
        if (toPage == 0) toPage = 1;
        if (chunk > toPage) chunk = toPage;
        if (!CeSafeRead(text + done, buffer, chunk * sizeof(char16_t))) return false;
        for (std::size_t i = 0; i < chunk; ++i) {
            if (buffer[i] == 0) return true;
        }
        done += chunk;
    }
    return false;
}
