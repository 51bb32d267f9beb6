// Packet-mode transfers on a Tegra controller: header words and payload words through the
// FIFOs, the caller's thread sleeping on the controller's interrupt between refills, and the
// controller reset after a failed transfer.
#include <algorithm>

#include "ce/errors.h"
#include "i2c_bus_bytes.h"
#include "i2c_failure.h"
#include "i2c_teg.h"
#include "i2c_teg_engine.h"
#include "i2c_teg_registers.h"

namespace i2c_teg {

namespace {

constexpr DWORD kMaxTransferBytes = 4095;
constexpr DWORD kMaxPayloadBytes = reg::kHeaderPayloadMask + 1;
constexpr DWORD kErrorInvalidParameter = 87;

// The size is in bits and rounds down: 16 gives 2, 7 gives 0.
DWORD RegisterBytes(const I2cBusParams& bus) { return bus.registerAddrSize / 8; }

// The bytes a write sends, register address first, taken four to a FIFO word.
class WriteStream {
public:
    WriteStream(DWORD registerWord, DWORD registerBytes, const BYTE* data, DWORD length)
        : registerWord_(registerWord), registerBytes_(registerBytes), data_(data), total_(registerBytes + length) {}
    bool Empty() const { return next_ >= total_; }
    DWORD WordsLeft() const { return (total_ - next_ + 3) / 4; }
    DWORD NextWord() {
        DWORD word = 0;
        for (unsigned shift = 0; shift < 32 && next_ < total_; shift += 8, ++next_) {
            const DWORD byte =
                next_ < registerBytes_ ? (registerWord_ >> (8 * next_)) & 0xFF : data_[next_ - registerBytes_];
            word |= byte << shift;
        }
        return word;
    }

private:
    DWORD registerWord_;
    DWORD registerBytes_;
    const BYTE* data_;
    DWORD total_;
    DWORD next_ = 0;
};

}  // namespace

DWORD RegisterAddressWord(const I2cBusParams& bus) {
    const DWORD n = RegisterBytes(bus);
    if (bus.registerAddrLE != 0 || n == 0) return bus.registerAddr;
    // The bytes in bus order fill the word from its low end; bits above them stay as they are.
    std::array<BYTE, 4> bytes{};
    const std::span<BYTE> used = std::span(bytes).first(std::min<DWORD>(n, 4));
    I2cToBusBytes(bus.registerAddr, used, false);
    const DWORD kept = n >= 4 ? 0 : bus.registerAddr & ~((1u << (8 * n)) - 1);
    return kept | I2cFromBusBytes(used, true);
}

PacketHeader MakePacketHeader(const Handle& handle, PacketKind kind, DWORD payloadBytes) {
    const I2cBusParams& bus = handle.common.bus;
    const DWORD address =
        bus.slaveAddrSize == 7 ? (bus.slaveAddr & 0x3FF) << 1 : (bus.slaveAddr & 0x3FF) | reg::kTenBitAddress;
    const DWORD controller = handle.defaultControllerIndex << reg::kHeaderControllerShift;
    switch (kind) {
        case PacketKind::RegisterAddress:
            return {{controller | reg::kHeaderWritePacket, payloadBytes - 1, address | reg::kFlagRepeatStart}};
        case PacketKind::Read:
            return {{controller | reg::kHeaderReadPacket, payloadBytes - 1, address | reg::kFlagReadIrq}};
        case PacketKind::Write: break;
    }
    return {{controller | reg::kHeaderWritePacket, payloadBytes - 1, address | reg::kFlagWriteIrq}};
}

LONG TegraI2cRead(Handle& handle, BYTE* buffer, DWORD length) {
    if (length > kMaxTransferBytes) {
        SetLastError(kErrorInvalidParameter);
        I2cNoteFailure(I2cFailureCause::BadRequest);
        return -1;
    }
    const I2cBusParams& bus = handle.common.bus;
    const Engine controller(handle);
    // Bits left over from the transfer before would end this one early.
    controller.Write(reg::InterruptStatus, Engine::kAllBits);
    controller.Write(reg::FifoControl, reg::kFifoControlRead);
    controller.Write(reg::InterruptMask, reg::kMaskRead);
    // A register size below one byte gives no register packet.
    if (const DWORD n = RegisterBytes(bus); n > 0) {
        controller.Send(MakePacketHeader(handle, PacketKind::RegisterAddress, n));
        controller.Write(reg::TxPacketFifo, RegisterAddressWord(bus));
    }
    controller.Send(MakePacketHeader(handle, PacketKind::Read, length));

    DWORD received = 0;
    while (received < length) {
        DWORD status = 0;
        if (const DWORD error = controller.AwaitInterrupt(status)) return controller.Fail(error);
        const DWORD words = std::min(reg::RxWordsWaiting(controller.Read(reg::FifoStatus)), reg::kFifoWords);
        for (DWORD w = 0; w < words; ++w) {
            const DWORD word = controller.Read(reg::RxFifo);
            for (DWORD b = 0; b < 4 && received < length; ++b) buffer[received++] = static_cast<BYTE>(word >> (8 * b));
        }
        if (received == length) controller.Write(reg::InterruptMask, 0);
        controller.Done();
    }
    SetLastError(0);
    return static_cast<LONG>(length);
}

LONG TegraI2cWrite(Handle& handle, const BYTE* buffer, DWORD length) {
    if (length > kMaxTransferBytes) {
        SetLastError(kErrorInvalidParameter);
        I2cNoteFailure(I2cFailureCause::BadRequest);
        return 0;
    }
    const I2cBusParams& bus = handle.common.bus;
    const DWORD n = RegisterBytes(bus);
    // The register bytes share the packet with the data, and the header's payload field holds
    // at most 4096 bytes: a longer packet would take the caller's data for packet headers.
    if (n + length > kMaxPayloadBytes) {
        SetLastError(kErrorInvalidParameter);
        I2cNoteFailure(I2cFailureCause::BadRequest);
        return -1;
    }
    const Engine controller(handle);
    WriteStream stream(RegisterAddressWord(bus), n, buffer, length);
    controller.Write(reg::InterruptStatus, Engine::kAllBits);
    controller.Send(MakePacketHeader(handle, PacketKind::Write, n + length));

    DWORD lastStatus = 0;
    while (!stream.Empty() || !(lastStatus & reg::AllPacketsDone)) {
        const DWORD room = reg::TxWordsFree(controller.Read(reg::FifoStatus));
        for (DWORD k = std::min(stream.WordsLeft(), room); k > 0; --k)
            controller.Write(reg::TxPacketFifo, stream.NextWord());
        controller.Write(reg::InterruptMask, stream.Empty() ? reg::kMaskWriteDone : reg::kMaskWriting);
        if (const DWORD error = controller.AwaitInterrupt(lastStatus)) return controller.Fail(error);
        if (stream.Empty()) controller.Write(reg::InterruptMask, 0);
        controller.Done();
    }
    SetLastError(0);
    return static_cast<LONG>(length);
}

}  // namespace i2c_teg
