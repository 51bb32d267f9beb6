// The Tegra 2 and Tegra 3 I2C controllers in packet mode, on the board's simulated buses.
//
// Software writes packets to I2C_TX_PACKET_FIFO: a generic header (word 0: protocol, controller
// and packet id; word 1: payload size - 1), the I2C-specific header (word 2: read, 10-bit
// address, interrupt enable, repeated start, slave address) and, for a write, the payload,
// lowest byte of each word first. The controller runs each packet on the bus as soon as it has
// it: START (or a repeated START after a packet that asked for one), the address, the bytes with
// their acknowledge, and STOP unless the packet asks for a repeated start. Bytes read go into
// I2C_RX_FIFO a word at a time. Both FIFOs are eight words deep; the controller holds the bus
// while the receive FIFO is full or the transmit FIFO runs dry in a packet.
//
// Interrupt status: the FIFO requests (RX_FIFO_DATA_REQ, TX_FIFO_DATA_REQ) follow the FIFO
// levels against their trigger levels (the receive request also holds while the FIFO keeps the
// last word of a packet); the other bits are set at the module time the bus reaches their event
// and are cleared by writing them back. The IRQ line is raised while a bit set in the mask is
// set. After a missing acknowledge or a lost arbitration the controller drops the rest of its
// packets and takes no new one until the error bit has been written back, the transmit FIFO
// flushed, or the controller reset.
//
// The controller answers only while the clock-and-reset controller clocks it and holds it out
// of reset; its bit rate is its clock (CLK_SOURCE_I2Cx) divided by 8.
#pragma once

#include <cstdint>

namespace sim {

// Registers (offsets in the controller's page).
enum TegraI2cRegister : std::uint32_t {
    kI2cCnfg = 0x000,
    kI2cTxPacketFifo = 0x050,
    kI2cRxFifo = 0x054,
    kI2cPacketTransferStatus = 0x058,
    kI2cFifoControl = 0x05C,
    kI2cFifoStatus = 0x060,
    kI2cInterruptMask = 0x064,
    kI2cInterruptStatus = 0x068,
};

// I2C_CNFG.
inline constexpr std::uint32_t kI2cCnfgPacketModeEn = 1u << 10;
inline constexpr std::uint32_t kI2cCnfgNewMasterFsm = 1u << 11;

// I2C_FIFO_CONTROL: flushes (self-clearing) and trigger levels (level - 1).
inline constexpr std::uint32_t kI2cRxFifoFlush = 1u << 0;
inline constexpr std::uint32_t kI2cTxFifoFlush = 1u << 1;
inline constexpr unsigned kI2cRxFifoTrigShift = 2, kI2cTxFifoTrigShift = 5, kI2cFifoTrigBits = 3;

// I2C_FIFO_STATUS.
inline constexpr unsigned kI2cRxFifoFullCntShift = 0, kI2cTxFifoEmptyCntShift = 4;
inline constexpr unsigned kI2cFifoWords = 8;

// I2C_INTERRUPT_MASK_REGISTER and I2C_INTERRUPT_STATUS_REGISTER.
enum TegraI2cInterrupt : std::uint32_t {
    kI2cIntRxFifoDataReq = 1u << 0,
    kI2cIntTxFifoDataReq = 1u << 1,
    kI2cIntArbLost = 1u << 2,
    kI2cIntNoAck = 1u << 3,
    kI2cIntRxFifoUnderflow = 1u << 4,
    kI2cIntTxFifoOverflow = 1u << 5,
    kI2cIntAllPacketsXferComplete = 1u << 6,
    kI2cIntPacketXferComplete = 1u << 7,
};

// I2C_PACKET_TRANSFER_STATUS.
inline constexpr std::uint32_t kI2cTransferControllerBusy = 1u << 0;
inline constexpr std::uint32_t kI2cTransferArbLost = 1u << 1;
inline constexpr std::uint32_t kI2cTransferNoAckForByte = 1u << 2;
inline constexpr std::uint32_t kI2cTransferNoAckForAddr = 1u << 3;
inline constexpr unsigned kI2cTransferByteNumShift = 4;
inline constexpr std::uint32_t kI2cTransferComplete = 1u << 24;

// Generic packet header, word 0.
inline constexpr unsigned kPacketHeaderProtocolShift = 4;
inline constexpr std::uint32_t kPacketHeaderProtocolI2c = 1;
inline constexpr unsigned kPacketHeaderControllerIdShift = 12;
inline constexpr unsigned kPacketHeaderPacketIdShift = 16;
// Word 1: payload size in bytes - 1, bits 11:0.
inline constexpr std::uint32_t kPacketHeaderPayloadSizeMask = 0xFFF;
// I2C-specific header (word 2).
inline constexpr std::uint32_t kI2cHeaderSlaveAddrMask = 0x3FF;  // 7-bit addresses in bits 7:1
inline constexpr std::uint32_t kI2cHeaderContinueXfer = 1u << 15;
inline constexpr std::uint32_t kI2cHeaderRepeatStart = 1u << 16;
inline constexpr std::uint32_t kI2cHeaderIeEnable = 1u << 17;
inline constexpr std::uint32_t kI2cHeader10BitAddr = 1u << 18;
inline constexpr std::uint32_t kI2cHeaderRead = 1u << 19;

}  // namespace sim
