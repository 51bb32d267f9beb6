// The adapters that turn any access into the accesses a register block understands.
#include "sim/register_device.h"

namespace sim {
namespace {

unsigned BytesOf(unsigned widthBits) { return widthBits / 8; }

}  // namespace

std::uint32_t WordRegisterDevice::Read(std::uint64_t offset, unsigned widthBits) {
    const unsigned lane = offset & 3;
    if (lane + BytesOf(widthBits) <= 4) {
        const std::uint32_t word = ReadWord(offset - lane);
        // A 16-bit read at offset 6 takes the word at 4 and shifts it by 16. Width 32 is separate
        // because shifting 1u by 32 is undefined.
        return widthBits == 32 ? word : (word >> (8 * lane)) & ((1u << widthBits) - 1);
    }
    // Crosses a word boundary: byte by byte, little-endian.
    std::uint32_t value = 0;
    // The recursion ends at once, as a single byte always fits in its word. Each byte costs its
    // own ReadWord, so a 32-bit read at offset 1 makes four calls.
    for (unsigned i = 0; i < BytesOf(widthBits); ++i) value |= Read(offset + i, 8) << (8 * i);
    return value;
}

void WordRegisterDevice::Write(std::uint64_t offset, std::uint32_t value, unsigned widthBits) {
    const unsigned lane = offset & 3;
    if (lane + BytesOf(widthBits) <= 4) {
        // The mask tells WriteWord which bits the access covers: 16 bits at lane 1 give
        // 0x00FFFF00.
        const std::uint32_t mask = widthBits == 32 ? 0xFFFFFFFFu : ((1u << widthBits) - 1) << (8 * lane);
        WriteWord(offset - lane, (value << (8 * lane)) & mask, mask);
        return;
    }
    // Bytes go out lowest first, each as its own masked WriteWord.
    for (unsigned i = 0; i < BytesOf(widthBits); ++i) Write(offset + i, (value >> (8 * i)) & 0xFF, 8);
}

std::uint32_t ByteRegisterDevice::Read(std::uint64_t offset, unsigned widthBits) {
    std::uint32_t value = 0;
    for (unsigned i = 0; i < BytesOf(widthBits); ++i) value |= std::uint32_t{ReadByte(offset + i)} << (8 * i);
    return value;
}

void ByteRegisterDevice::Write(std::uint64_t offset, std::uint32_t value, unsigned widthBits) {
    for (unsigned i = 0; i < BytesOf(widthBits); ++i)
        WriteByte(offset + i, static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace sim
