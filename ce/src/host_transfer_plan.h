// How one transfer block of the SDK goes onto one of the machine's adapters, decided from the
// adapter's capabilities alone (no system call): the messages that go on the wire, and the
// call that carries them, or why the adapter cannot carry the block.
//
// A plain I2C adapter takes a block as one I2C_RDWR. An SMBus-only adapter takes the blocks
// that one SMBus call puts on the bus byte for byte, with the I2C block calls standing in for
// byte and word data where those are missing. A lone zero-length write is a probe and goes as
// i2cdetect's default probe does on every adapter: a receive byte at 0x30-0x37 and 0x50-0x5F
// (some EEPROMs there take a quick write as the start of a write), else a quick write; where
// the adapter lacks one of the two, the other.
#pragma once

#include <linux/i2c.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "ce/i2c_sdk.h"

inline constexpr std::size_t kHostMaxMessages = 42;  // I2C_RDWR_IOCTL_MAX_MSGS

enum class HostCarrier { Rdwr, Smbus, Refused };

// One SMBus call that puts a block's bytes on the bus, and what it needs of the adapter.
struct SmbusWay {
    int size = 0;  // I2C_SMBUS_QUICK, ... as i2c_smbus_ioctl_data takes it
    std::uint64_t needed = 0;
    const char* name = nullptr;
};

struct HostPlan {
    HostCarrier carrier = HostCarrier::Refused;
    bool probe = false;
    // Refused: the packets' result, and what the adapter lacks (static text, or two ways the
    // adapter has neither of).
    LONG refusal = 0;
    const char* lacking = nullptr;
    const SmbusWay* lackingWays = nullptr;
    // Every message as it goes on the wire, for I2C_RDWR and the trace.
    std::array<i2c_msg, kHostMaxMessages> wire{};
    std::size_t wireCount = 0;
    // Smbus: the call, its command byte (the register), and the bytes after it (written, or
    // read into).
    std::uint8_t readWrite = 0;  // I2C_SMBUS_READ or I2C_SMBUS_WRITE
    SmbusWay way;
    std::uint8_t command = 0;
    std::uint8_t* payload = nullptr;
    std::uint16_t payloadLength = 0;
    std::uint8_t probeByte = 0;  // where a receive-byte probe puts its byte
};

// The slave address of a packet and whether it is a 10-bit one.
struct PacketAddress {
    std::uint16_t address;
    bool tenBit;
};
PacketAddress AddressOf(const I2C_PACKET& packet);

// Fills `plan` (which a probe's wire message points into, so it stays where it is).
void PlanHostTransfer(const I2C_PACKET* packets, INT32 count, std::uint64_t functions, HostPlan& plan);
