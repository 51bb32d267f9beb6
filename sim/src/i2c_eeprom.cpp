#include "sim/i2c_eeprom.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

namespace sim {
namespace {

// A file descriptor that closes itself.
struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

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
    FileDescriptor file{::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)};
    auto fail = [&](const char* what) {
        error = path + ": " + what + ": " + std::strerror(errno);
        return false;
    };
    if (file.fd < 0) return fail("cannot open the EEPROM contents");
    // Two processes may bring up the same part at once: only one of them fills a new file.
    if (::flock(file.fd, LOCK_EX) != 0) return fail("cannot lock the EEPROM contents");
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return fail("cannot read the size of the EEPROM contents");
    const auto oldSize = static_cast<std::size_t>(info.st_size);
    // A file that is larger (from a larger part) keeps its bytes; only a smaller one grows.
    // The space is taken now, not at the first write: a sparse file on a full disk would fault
    // (SIGBUS) when the part is touched.
    if (oldSize < sizeBytes) {
        if (const int result = ::posix_fallocate(file.fd, 0, sizeBytes); result != 0) {
            (void)!::ftruncate(file.fd, static_cast<off_t>(oldSize));  // leave no half-grown file
            errno = result;
            return fail("cannot reserve space for the EEPROM contents");
        }
    }
    void* mapped = ::mmap(nullptr, sizeBytes, PROT_READ | PROT_WRITE, MAP_SHARED, file.fd, 0);
    if (mapped == MAP_FAILED) return fail("cannot map the EEPROM contents");
    if (data_ != nullptr) ::munmap(data_, size_);
    data_ = static_cast<std::uint8_t*>(mapped);
    size_ = sizeBytes;
    if (oldSize < sizeBytes) std::memset(data_ + oldSize, 0xFF, sizeBytes - oldSize);
    ::flock(file.fd, LOCK_UN);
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
