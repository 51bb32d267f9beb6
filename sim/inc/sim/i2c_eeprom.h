// 24Cxx serial EEPROMs: page writes that wrap within the page, sequential reads that wrap at
// the end, a write cycle after STOP during which the part does not acknowledge, and block
// bits in the device address for the small parts that fill several addresses.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "sim/i2c_slave.h"

namespace sim {

struct EepromGeometry {
    std::uint32_t sizeBytes;    // 128 .. 65536, a power of two
    std::uint16_t pageBytes;    // a power of two, at most kEepromMaxPage and sizeBytes
    std::uint8_t addressBytes;  // word-address bytes: 1 or 2

    // Word-address bits taken from the device address: 1, 2 or 3 for the 24C04/08/16, which
    // so answer at 2, 4 or 8 consecutive addresses; 0 for the others.
    std::uint8_t BlockBits() const;
    // Empty when the geometry is valid, else what is wrong with it.
    std::string Check() const;
};

inline constexpr std::uint16_t kEepromMaxPage = 256;

// Shared state of one EEPROM (the contents live in a file of the state folder).
struct EepromState {
    std::uint64_t busyUntilNs;   // end of the write cycle started by the last STOP
    std::uint32_t pointer;       // internal address counter
    std::uint32_t pendingPage;   // first address of the page being written
    std::uint8_t wordBytesSeen;  // word-address bytes received in this write
    std::uint8_t direction;      // I2cDirection of the current transfer
    std::uint8_t selected;       // 1 between an acknowledged address and the STOP
    std::uint16_t pendingCount;  // bytes in the page buffer (saturates at the page size)
    std::uint8_t blockBits;      // upper word-address bits taken from the device address
    std::array<std::uint8_t, kEepromMaxPage / 8> pendingMask;
    std::array<std::uint8_t, kEepromMaxPage> pending;
};

// Contents of a part: a file of the state folder, mapped, so every process sees one part and
// the contents survive power cycles. A new file holds 0xFF in every byte.
class EepromImage {
public:
    EepromImage() = default;
    ~EepromImage();
    EepromImage(const EepromImage&) = delete;
    EepromImage& operator=(const EepromImage&) = delete;

    // Opens the file, first making it (or a larger one in place of a smaller one) complete
    // under a temporary name; false with a message naming the file.
    bool Open(const std::string& path, std::uint32_t sizeBytes, std::string& error);
    std::span<std::uint8_t> bytes() const { return {data_, size_}; }

private:
    bool OpenComplete(const std::string& path, std::uint32_t sizeBytes, std::string& error);
    bool Map(int fd, std::uint32_t sizeBytes);

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

class Eeprom24Cxx final : public I2cSlave {
public:
    Eeprom24Cxx(EepromState& state, const EepromGeometry& geometry, std::span<std::uint8_t> contents,
                std::uint64_t writeCycleNs)
        : state_(state), geometry_(geometry), contents_(contents), writeCycleNs_(writeCycleNs) {}

    bool Start(std::uint8_t address7, I2cDirection direction, std::uint64_t nowNs) override;
    bool Write(std::uint8_t byte) override;
    std::uint8_t Read() override;
    void Stop(std::uint64_t nowNs) override;
    void Abandon(std::uint64_t nowNs) override;

private:
    void Commit(std::uint64_t nowNs);
    std::uint32_t AddressMask() const { return geometry_.sizeBytes - 1; }

    EepromState& state_;
    EepromGeometry geometry_;
    std::span<std::uint8_t> contents_;
    std::uint64_t writeCycleNs_;
};

}  // namespace sim
