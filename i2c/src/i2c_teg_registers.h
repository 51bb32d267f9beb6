// The Tegra I2C controller's registers as this back-end uses them (packet mode).
#pragma once

#include "ce/types.h"

namespace i2c_teg::reg {

enum Offset : DWORD {
    Config = 0x00,
    TxPacketFifo = 0x50,
    RxFifo = 0x54,
    PacketTransferStatus = 0x58,
    FifoControl = 0x5C,
    FifoStatus = 0x60,
    InterruptMask = 0x64,
    InterruptStatus = 0x68,
};
static_assert(FifoStatus - FifoControl == 4 && InterruptStatus - InterruptMask == 4);

// Configuration after a reset: debounce 2, the new master state machine, packet mode.
inline constexpr DWORD kConfigPacketMode = 0x2C00;
// Before a read: flush the receive FIFO, receive trigger level 5 words.
inline constexpr DWORD kFifoControlRead = 0x11;

// FIFO status: words waiting to be read, free words to write.
constexpr DWORD RxWordsWaiting(DWORD fifoStatus) { return fifoStatus & 0xF; }
constexpr DWORD TxWordsFree(DWORD fifoStatus) { return (fifoStatus >> 4) & 0xF; }
inline constexpr DWORD kFifoWords = 8;

// Packet transfer status: where the current packet failed, and the bytes of its payload that
// had gone out before.
inline constexpr DWORD kTransferNoAckForByte = 1u << 2;
inline constexpr DWORD kTransferNoAckForAddress = 1u << 3;
constexpr DWORD TransferByteNumber(DWORD transferStatus) { return (transferStatus >> 4) & 0xFFF; }

// Interrupt mask and status bits.
enum Interrupt : DWORD {
    RxData = 1u << 0,
    TxSpace = 1u << 1,
    ArbitrationLost = 1u << 2,
    NoAck = 1u << 3,
    AllPacketsDone = 1u << 6,
};
inline constexpr DWORD kTransferErrors = ArbitrationLost | NoAck;
inline constexpr DWORD kMaskRead = RxData | kTransferErrors;
inline constexpr DWORD kMaskWriting = TxSpace | kTransferErrors;
inline constexpr DWORD kMaskWriteDone = AllPacketsDone | kTransferErrors;
static_assert(kMaskRead == 0x0D && kMaskWriting == 0x0E && kMaskWriteDone == 0x4C);

// Packet header words. The second holds the payload length - 1 in 12 bits.
inline constexpr DWORD kHeaderPayloadMask = 0xFFF;
inline constexpr DWORD kHeaderWritePacket = 0x10010;  // packet id 1, protocol I2C
inline constexpr DWORD kHeaderReadPacket = 0x10011;
inline constexpr unsigned kHeaderControllerShift = 12;
inline constexpr DWORD kTenBitAddress = 0x40000;
inline constexpr DWORD kFlagRepeatStart = 0x10000;  // the register address ahead of a read
inline constexpr DWORD kFlagReadIrq = 0xA0000;      // read, interrupt on completion
inline constexpr DWORD kFlagWriteIrq = 0x20000;     // interrupt on completion

}  // namespace i2c_teg::reg
