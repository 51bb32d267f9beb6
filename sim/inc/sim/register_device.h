// Register devices: what answers an access to a physical address of the simulated module.
//
// A component attaches a device at a physical range while the board is assembled
// (BoardAssembly::Attach, sim/component.h). Board::Read/Write find the device and call it with
// the board lock held, so a device may change shared state (sim/state_layout.h) freely, and
// must neither sleep nor take the lock itself. Accesses are 8, 16 or 32 bits wide and lie
// wholly inside the device's range; anything else never reaches a device.
//
// A device keeps no state in its object beyond configuration: everything the hardware holds
// (registers, FIFOs, line levels) lives in its block of the hardware state, which every
// process of the state folder shares.
#pragma once

#include <cstdint>

namespace sim {

class RegisterDevice {
public:
    virtual ~RegisterDevice() = default;
    // `offset` is relative to the device's base; widthBits is 8, 16 or 32 and the access lies
    // inside the range the device was attached with (it may be unaligned).
    virtual std::uint32_t Read(std::uint64_t offset, unsigned widthBits) = 0;
    virtual void Write(std::uint64_t offset, std::uint32_t value, unsigned widthBits) = 0;
};

// A block of 32-bit registers. Narrow or unaligned accesses become accesses of the aligned
// words they touch: a read returns the selected bytes of ReadWord; a write calls WriteWord
// with the bytes it changes in `byteMask` (0xFF per byte lane) and the new bytes in place, so a
// register with side effects decides itself what a partial write means.
class WordRegisterDevice : public RegisterDevice {
public:
    std::uint32_t Read(std::uint64_t offset, unsigned widthBits) final;
    void Write(std::uint64_t offset, std::uint32_t value, unsigned widthBits) final;

protected:
    // `wordOffset` is a multiple of 4.
    virtual std::uint32_t ReadWord(std::uint64_t wordOffset) = 0;
    virtual void WriteWord(std::uint64_t wordOffset, std::uint32_t value, std::uint32_t byteMask) = 0;
};

// A block of 8-bit registers (for example the Vybrid I2C controller). Wider accesses are
// carried out byte by byte, lowest address first, little-endian.
class ByteRegisterDevice : public RegisterDevice {
public:
    std::uint32_t Read(std::uint64_t offset, unsigned widthBits) final;
    void Write(std::uint64_t offset, std::uint32_t value, unsigned widthBits) final;

protected:
    virtual std::uint8_t ReadByte(std::uint64_t offset) = 0;
    virtual void WriteByte(std::uint64_t offset, std::uint8_t value) = 0;
};

}  // namespace sim
