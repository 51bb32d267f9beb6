// The Tegra I2C controller's registers as this back-end uses them (packet mode).
#pragma once

#include "ce/types.h"
#include "register_field.h"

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

// I2C_CNFG
inline constexpr RegisterField DEBOUNCE_CNT{"DEBOUNCE_CNT", 12, 3};
inline constexpr RegisterField NEW_MASTER_FSM{"NEW_MASTER_FSM", 11, 1};
inline constexpr RegisterField PACKET_MODE_EN{"PACKET_MODE_EN", 10, 1};
// Configuration after a reset: debounce 2, the new master state machine, packet mode.
inline constexpr DWORD kConfigPacketMode = DEBOUNCE_CNT.Of(2) | NEW_MASTER_FSM.Set() | PACKET_MODE_EN.Set();
static_assert(kConfigPacketMode == 0x2C00);

// I2C_FIFO_CONTROL; a trigger level holds the number of words - 1.
inline constexpr RegisterField RX_FIFO_FLUSH{"RX_FIFO_FLUSH", 0, 1};
inline constexpr RegisterField TX_FIFO_FLUSH{"TX_FIFO_FLUSH", 1, 1};
inline constexpr RegisterField RX_FIFO_TRIG{"RX_FIFO_TRIG", 2, 3};
inline constexpr RegisterField TX_FIFO_TRIG{"TX_FIFO_TRIG", 5, 3};
// Before a read: flush the receive FIFO, receive trigger level 5 words.
inline constexpr DWORD kFifoControlRead = RX_FIFO_FLUSH.Set() | RX_FIFO_TRIG.Of(5 - 1);
static_assert(kFifoControlRead == 0x11);

// I2C_FIFO_STATUS: words waiting to be read, free words to write.
inline constexpr RegisterField RX_FIFO_FULL_CNT{"RX_FIFO_FULL_CNT", 0, 4};
inline constexpr RegisterField TX_FIFO_EMPTY_CNT{"TX_FIFO_EMPTY_CNT", 4, 4};
constexpr DWORD RxWordsWaiting(DWORD fifoStatus) { return RX_FIFO_FULL_CNT.Extract(fifoStatus); }
constexpr DWORD TxWordsFree(DWORD fifoStatus) { return TX_FIFO_EMPTY_CNT.Extract(fifoStatus); }
static_assert(RxWordsWaiting(0x5A) == 0xA && TxWordsFree(0x5A) == 5);
inline constexpr DWORD kFifoWords = 8;

// PACKET_TRANSFER_STATUS: where the current packet failed, and the bytes of its payload that
// had gone out before.
inline constexpr RegisterField NOACK_FOR_BYTE{"NOACK_FOR_BYTE", 2, 1};
inline constexpr RegisterField NOACK_FOR_ADDR{"NOACK_FOR_ADDR", 3, 1};
inline constexpr RegisterField TRANSFER_BYTENUM{"TRANSFER_BYTENUM", 4, 12};
inline constexpr DWORD kTransferNoAckForByte = NOACK_FOR_BYTE.Set();
inline constexpr DWORD kTransferNoAckForAddress = NOACK_FOR_ADDR.Set();
constexpr DWORD TransferByteNumber(DWORD transferStatus) { return TRANSFER_BYTENUM.Extract(transferStatus); }
static_assert(kTransferNoAckForByte == 0x4 && kTransferNoAckForAddress == 0x8 && TransferByteNumber(0x1234) == 0x123);

// INTERRUPT_MASK and INTERRUPT_STATUS bits.
inline constexpr RegisterField RX_FIFO_DATA_REQ{"RX_FIFO_DATA_REQ", 0, 1};
inline constexpr RegisterField TX_FIFO_DATA_REQ{"TX_FIFO_DATA_REQ", 1, 1};
inline constexpr RegisterField ARB_LOST{"ARB_LOST", 2, 1};
inline constexpr RegisterField NOACK{"NOACK", 3, 1};
inline constexpr RegisterField ALL_PACKETS_XFER_COMPLETE{"ALL_PACKETS_XFER_COMPLETE", 6, 1};
enum Interrupt : DWORD {
    RxData = RX_FIFO_DATA_REQ.Set(),
    TxSpace = TX_FIFO_DATA_REQ.Set(),
    ArbitrationLost = ARB_LOST.Set(),
    NoAck = NOACK.Set(),
    AllPacketsDone = ALL_PACKETS_XFER_COMPLETE.Set(),
};
inline constexpr DWORD kTransferErrors = ArbitrationLost | NoAck;
inline constexpr DWORD kMaskRead = RxData | kTransferErrors;
inline constexpr DWORD kMaskWriting = TxSpace | kTransferErrors;
inline constexpr DWORD kMaskWriteDone = AllPacketsDone | kTransferErrors;
static_assert(kMaskRead == 0x0D && kMaskWriting == 0x0E && kMaskWriteDone == 0x4C);

// Packet header words. The first: which controller, packet id, protocol and packet type.
inline constexpr RegisterField CONTROLLER_ID{"CONTROLLER_ID", 12, 4};
inline constexpr RegisterField PACKET_ID{"PACKET_ID", 16, 8};
inline constexpr RegisterField PROTOCOL{"PROTOCOL", 4, 4};
inline constexpr RegisterField PACKET_TYPE{"PACKET_TYPE", 0, 3};
inline constexpr DWORD kProtocolI2c = 1;
inline constexpr DWORD kHeaderWritePacket = PACKET_ID.Of(1) | PROTOCOL.Of(kProtocolI2c);
inline constexpr DWORD kHeaderReadPacket = kHeaderWritePacket | PACKET_TYPE.Of(1);
inline constexpr unsigned kHeaderControllerShift = CONTROLLER_ID.offset;
static_assert(kHeaderWritePacket == 0x10010 && kHeaderReadPacket == 0x10011 && kHeaderControllerShift == 12);
// The second holds the payload length - 1.
inline constexpr RegisterField PAYLOAD_SIZE{"PAYLOAD_SIZE", 0, 12};
inline constexpr DWORD kHeaderPayloadMask = PAYLOAD_SIZE.Mask();
static_assert(kHeaderPayloadMask == 0xFFF);
// The third, the I2C header: the slave address and how the packet goes on the bus.
inline constexpr RegisterField REPEAT_START{"REPEAT_START", 16, 1};
inline constexpr RegisterField IE_ENABLE{"IE_ENABLE", 17, 1};
inline constexpr RegisterField ADDRESS_10BIT{"10BIT_ADDR", 18, 1};
inline constexpr RegisterField READ{"READ", 19, 1};
inline constexpr DWORD kTenBitAddress = ADDRESS_10BIT.Set();
inline constexpr DWORD kFlagRepeatStart = REPEAT_START.Set();        // the register address ahead of a read
inline constexpr DWORD kFlagReadIrq = READ.Set() | IE_ENABLE.Set();  // read, interrupt on completion
inline constexpr DWORD kFlagWriteIrq = IE_ENABLE.Set();              // interrupt on completion
static_assert(kTenBitAddress == 0x40000 && kFlagRepeatStart == 0x10000 && kFlagReadIrq == 0xA0000 &&
              kFlagWriteIrq == 0x20000);

}  // namespace i2c_teg::reg
