#include "sim/i2c_eeprom.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "layout_files.h"

namespace sim {
std::uint8_t EepromGeometry::BlockBits() const {
    if (addressBytes != 1 || sizeBytes <= 256) return 0;
    return static_cast<std::uint8_t>(std::countr_zero(sizeBytes / 256));
}

std::string EepromGeometry::Check() const {
    if (sizeBytes < 128 || sizeBytes > 65536 || !std::has_single_bit(sizeBytes))
        return "size must be a power of two from 128 to 65536 bytes";
    if (addressBytes != 1 && addressBytes != 2) return "address bytes must be 1 or 2";
    if (addressBytes == 1 && sizeBytes > 2048) return "a part with one address byte holds at most 2048 bytes";
    if (pageBytes == 0 || pageBytes > kEepromMaxPage || !std::has_single_bit(pageBytes) || pageBytes > sizeBytes)
        return "page size must be a power of two from 1 to 256 bytes and no larger than the part";
    return {};
}

EepromImage::~EepromImage() {
    if (data_ != nullptr) ::munmap(data_, size_);
}

bool EepromImage::Open(const std::string& path, std::uint32_t sizeBytes, std::string& error) {
    auto fail = [&](const std::string& message) {
        error = message;
        return false;
    };
    // An image in place is complete: it was filled before it was put there.
    if (OpenComplete(path, sizeBytes, error)) return true;
    if (!error.empty()) return false;
    // Two processes may bring up the same part at once: only one of them makes the image.
    LayoutLock lock(path + ".lock", error);
    if (!lock.held()) return false;
    if (OpenComplete(path, sizeBytes, error)) return true;
    if (!error.empty()) return false;
    RemoveStaleTemporaries(path);

    // A smaller image (of a smaller part) keeps its bytes; the rest reads as erased (0xFF).
    Fd old(OpenStateFile(path, O_RDONLY));
    if (old.get() < 0 && errno != ENOENT) return fail(SystemError(path, "cannot open the EEPROM contents"));
    std::string temporaryPath;
    Fd made(CreateTemporaryBeside(path, temporaryPath, error));
    if (made.get() < 0) return false;
    const auto failMaking = [&](const char* what) {
        error = SystemError(path, what);
        ::unlink(temporaryPath.c_str());
        return false;
    };
    // The space is taken now, not at the first write: a sparse file on a full disk would fault
    // (SIGBUS) when the part is touched.
    if (const int result = ::posix_fallocate(made.get(), 0, sizeBytes); result != 0) {
        errno = result;
        return failMaking("cannot reserve space for the EEPROM contents");
    }
    if (!Map(made.get(), sizeBytes)) return failMaking("cannot map the EEPROM contents");
    std::memset(data_, 0xFF, sizeBytes);
    if (old.get() >= 0 && ::pread(old.get(), data_, sizeBytes, 0) < 0)
        return failMaking("cannot read the EEPROM contents");
    if (::rename(temporaryPath.c_str(), path.c_str()) != 0)
        return failMaking("cannot put the EEPROM contents in place");
    return true;
}

// The image at `path` when it is there whole (at least `sizeBytes`); false otherwise, with
// `error` set when it cannot be used at all.
bool EepromImage::OpenComplete(const std::string& path, std::uint32_t sizeBytes, std::string& error) {
    Fd file(OpenStateFile(path, O_RDWR));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0) {
        if (errno != ENOENT) error = SystemError(path, "cannot open the EEPROM contents");
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = path + ": the EEPROM contents are not a regular file";
        return false;
    }
    if (static_cast<std::uint64_t>(info.st_size) < sizeBytes) return false;
    if (!Map(file.get(), sizeBytes)) {
        error = SystemError(path, "cannot map the EEPROM contents");
        return false;
    }
    return true;
}

bool EepromImage::Map(int fd, std::uint32_t sizeBytes) {
    void* mapped = ::mmap(nullptr, sizeBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) return false;
    if (data_ != nullptr) ::munmap(data_, size_);
    data_ = static_cast<std::uint8_t*>(mapped);
    size_ = sizeBytes;
    return true;
}

bool Eeprom24Cxx::Start(std::uint8_t address7, I2cDirection direction, std::uint64_t nowNs) {
    if (nowNs < state_.busyUntilNs) return false;  // write cycle in progress: no acknowledge
    // A START before the STOP aborts a page write: nothing is programmed.
    state_.pendingCount = 0;
    state_.pendingMask.fill(0);
    state_.blockBits = static_cast<std::uint8_t>(address7 & ((1u << geometry_.BlockBits()) - 1));
    state_.direction = static_cast<std::uint8_t>(direction);
    state_.wordBytesSeen = 0;
    state_.selected = 1;
    return true;
}

bool Eeprom24Cxx::Write(std::uint8_t byte) {
    if (state_.selected == 0 || state_.direction != static_cast<std::uint8_t>(I2cDirection::Write)) return false;
    const std::uint32_t pageMask = geometry_.pageBytes - 1u;
    if (state_.wordBytesSeen < geometry_.addressBytes) {
        if (geometry_.addressBytes == 1) {
            state_.pointer = ((std::uint32_t{state_.blockBits} << 8) | byte) & AddressMask();
        } else if (state_.wordBytesSeen == 0) {
            state_.pointer = std::uint32_t{byte} << 8;
        } else {
            state_.pointer = (state_.pointer | byte) & AddressMask();
        }
        ++state_.wordBytesSeen;
        state_.pendingPage = state_.pointer & ~pageMask;
        return true;
    }
    // Page buffer: only the low address bits count up; past the page end they roll over.
    const std::uint32_t offset = state_.pointer & pageMask;
    state_.pending[offset] = byte;
    state_.pendingMask[offset / 8] = static_cast<std::uint8_t>(state_.pendingMask[offset / 8] | (1u << (offset % 8)));
    if (state_.pendingCount < geometry_.pageBytes) ++state_.pendingCount;
    state_.pointer = state_.pendingPage | ((state_.pointer + 1) & pageMask);
    return true;
}

std::uint8_t Eeprom24Cxx::Read() {
    if (state_.selected == 0 || state_.direction != static_cast<std::uint8_t>(I2cDirection::Read)) return 0xFF;
    const std::uint8_t value = contents_[state_.pointer & AddressMask()];
    state_.pointer = (state_.pointer + 1) & AddressMask();
    return value;
}

void Eeprom24Cxx::Stop(std::uint64_t nowNs) {
    if (state_.selected != 0 && state_.pendingCount != 0) Commit(nowNs);
    state_.selected = 0;
    state_.pendingCount = 0;
}

void Eeprom24Cxx::Abandon(std::uint64_t) {
    // As a START before the STOP: the page buffer is dropped, nothing is programmed.
    state_.selected = 0;
    state_.pendingCount = 0;
    state_.pendingMask.fill(0);
}

void Eeprom24Cxx::Commit(std::uint64_t nowNs) {
    for (std::uint32_t offset = 0; offset < geometry_.pageBytes; ++offset) {
        if ((state_.pendingMask[offset / 8] >> (offset % 8)) & 1u) {
            contents_[(state_.pendingPage + offset) & AddressMask()] = state_.pending[offset];
        }
    }
    state_.pendingMask.fill(0);
    state_.busyUntilNs = nowNs + writeCycleNs_;
}

}  // namespace sim
