// The simulated Tegra I2C controller in packet mode: short reference sequences of register
// accesses with the status after each step, the bus as the trace shows it, and the IRQ line.
// Header words are put together here from the reference manual's field layout.
#include <cstdio>
#include <functional>
#include <string>

#include "board_register_test.h"
#include "sim/i2c_bus.h"
#include "sim/interrupt_line.h"

namespace {

constexpr std::uint64_t kI2c1 = 0x7000C000;
constexpr std::uint64_t kCar = 0x60006000;
constexpr std::uint32_t kI2c1Bit = 1u << 12;  // peripheral 12, group L
constexpr std::uint32_t kIrqI2c1 = 70;

// Register offsets.
constexpr std::uint32_t kCnfg = 0x00, kTxFifo = 0x50, kRxFifo = 0x54, kFifoControl = 0x5C, kFifoStatus = 0x60,
                        kIntMask = 0x64, kIntStatus = 0x68;
constexpr std::uint32_t kPacketMode = 0x2C00;  // debounce 2, new master FSM, packet mode
// Interrupt status bits.
constexpr std::uint32_t kRxReq = 1, kTxReq = 2, kArbLost = 4, kNoAck = 8, kAllDone = 0x40, kPacketDone = 0x80;

// Generic header word 0 (protocol I2C, controller 0, packet id 1), I2C header flags.
constexpr std::uint32_t kHeader0 = 1u << 16 | 1u << 4;
constexpr std::uint32_t kRepeatStart = 1u << 16, kIe = 1u << 17, kTenBit = 1u << 18, kRead = 1u << 19;

class TegraI2cControllerTest : public BoardRegisterTest {
protected:
    void SetUp() override {
        sim::Board& board = Open("tegra3");
        bus_ = sim::FindI2cBus(board, "I2C1");
        ASSERT_NE(bus_, nullptr);
        bus_->SetPacing(false);
        Write(kCar + 0x320, kI2c1Bit);  // CLK_ENB_L_SET
        Write(kCar + 0x304, kI2c1Bit);  // RST_DEV_L_CLR
        Write(kCar + 0x124, 509);       // CLK_SOURCE_I2C1: PLLP 408 MHz / 510 = 800 kHz
        Reg(kCnfg, kPacketMode);
        traceFrom_ = 0;
        Trace();  // from here on
    }
    std::uint32_t Reg(std::uint32_t offset) { return Read(kI2c1 + offset); }
    void Reg(std::uint32_t offset, std::uint32_t value) { Write(kI2c1 + offset, value); }
    void Packet(std::uint32_t bytes, std::uint32_t header) {
        Reg(kTxFifo, kHeader0);
        Reg(kTxFifo, bytes - 1);
        Reg(kTxFifo, header);
    }
    // The bus since the last call: S, Sr, P, and bytes in hex with + for ACK and - for NACK.
    std::string Trace() {
        std::string text;
        for (const sim::I2cTraceEvent& e : sim::FindI2cTrace(*board_)->CopySince(traceFrom_)) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "%02X%c", e.data, e.acked() ? '+' : '-');
            switch (e.kind) {
                case sim::I2cTraceKind::Start: text += "S "; break;
                case sim::I2cTraceKind::RepeatedStart: text += "Sr "; break;
                case sim::I2cTraceKind::Stop: text += "P "; break;
                case sim::I2cTraceKind::Address:
                case sim::I2cTraceKind::AddressLow:
                case sim::I2cTraceKind::Write:
                case sim::I2cTraceKind::Read: text += std::string(byte) + " "; break;
                default: text += "? "; break;
            }
        }
        return text;
    }
    std::optional<std::uint64_t> IrqRaisedAt() { return sim::InterruptLine(*board_, kIrqI2c1).RaisedAt(); }

    sim::I2cBus* bus_ = nullptr;
    std::uint64_t traceFrom_ = 0;
};

TEST_F(TegraI2cControllerTest, WritePacketRunsOnTheBusAndSetsItsCompletionBits) {
    EXPECT_EQ(Reg(kFifoStatus), 8u << 4);  // transmit FIFO empty, nothing received
    Packet(3, 0x50 << 1 | kIe);
    EXPECT_EQ(Trace(), "");    // the controller waits for the payload
    Reg(kTxFifo, 0xCCBBAA10);  // register 0x10, then 0xAA, 0xBB; 0xCC is beyond the payload
    EXPECT_EQ(Trace(), "S A0+ 10+ AA+ BB+ P ");
    EXPECT_EQ(Reg(kIntStatus), kTxReq | kAllDone | kPacketDone);
    Reg(kIntStatus, 0xFF);
    EXPECT_EQ(Reg(kIntStatus), kTxReq);  // the FIFO request follows the FIFO, not the write-back
    sim::Board::Lock lock(*board_);
    auto eeprom = bus_->EepromContents(0);
    EXPECT_EQ(eeprom[0x10], 0xAA);
    EXPECT_EQ(eeprom[0x11], 0xBB);
}

TEST_F(TegraI2cControllerTest, RegisterReadWithRepeatedStartFillsTheReceiveFifo) {
    // LM75 at 0x4C, temperature register: 25.0 degC reads 0x19 0x00.
    Packet(1, 0x4C << 1 | kRepeatStart);
    Reg(kTxFifo, 0x00);
    Packet(2, 0x4C << 1 | kRead | kIe);
    EXPECT_EQ(Trace(), "S 98+ 00+ Sr 99+ 19+ 00- P ");
    EXPECT_EQ(Reg(kFifoStatus) & 0xF, 1u);
    EXPECT_EQ(Reg(kIntStatus) & (kRxReq | kPacketDone), kRxReq | kPacketDone);
    EXPECT_EQ(Reg(kRxFifo), 0x0019u);
    EXPECT_EQ(Reg(kFifoStatus) & 0xF, 0u);
    EXPECT_EQ(Reg(kIntStatus) & kRxReq, 0u);
    Reg(kRxFifo);                           // nothing left
    EXPECT_NE(Reg(kIntStatus) & 0x10, 0u);  // RX_FIFO_UNDERFLOW
}

TEST_F(TegraI2cControllerTest, ReadLongerThanTheFifoWaitsForTheFifoToBeEmptied) {
    {
        sim::Board::Lock lock(*board_);
        auto eeprom = bus_->EepromContents(0);
        for (unsigned i = 0; i < 48; ++i) eeprom[i] = static_cast<std::uint8_t>(i * 3 + 1);
    }
    Packet(1, 0x50 << 1 | kRepeatStart);
    Reg(kTxFifo, 0x00);
    Packet(48, 0x50 << 1 | kRead);  // twelve words
    EXPECT_EQ(Reg(kFifoStatus) & 0xF, 8u);
    std::string trace = Trace();
    EXPECT_EQ(trace.find(" P "), std::string::npos) << "the bus is held while the FIFO is full";
    for (unsigned word = 0; word < 12; ++word) {
        const std::uint32_t value = Reg(kRxFifo);
        for (unsigned b = 0; b < 4; ++b) EXPECT_EQ((value >> 8 * b) & 0xFF, (word * 4 + b) * 3 + 1) << word;
    }
    trace = Trace();
    EXPECT_EQ(trace.substr(trace.size() - 4), "- P ") << trace;
}

TEST_F(TegraI2cControllerTest, MissingAcknowledgeHaltsUntilWrittenBackAndRaisesTheIrqWhenMasked) {
    Reg(kIntMask, kNoAck);
    Packet(1, 0x33 << 1 | kIe);  // nobody at 0x33
    Reg(kTxFifo, 0x01);
    EXPECT_EQ(Trace(), "S 66- P ");
    EXPECT_EQ(Reg(kIntStatus) & (kNoAck | kPacketDone), kNoAck);
    EXPECT_TRUE(IrqRaisedAt());
    // Halted: a packet now goes nowhere.
    Packet(1, 0x50 << 1);
    Reg(kTxFifo, 0x01);
    EXPECT_EQ(Trace(), "");
    Reg(kIntStatus, kNoAck);
    EXPECT_FALSE(IrqRaisedAt());
    Packet(2, 0x50 << 1);
    Reg(kTxFifo, 0x0201);
    EXPECT_EQ(Trace(), "S A0+ 01+ 02+ P ");
    EXPECT_EQ(Reg(kIntStatus) & kNoAck, 0u);
}

TEST_F(TegraI2cControllerTest, SlaveThatStopsAcknowledgingEndsThePacket) {
    std::string error;
    sim::I2cFaultConfig fault;
    fault.kind = sim::I2cFaultKind::NackAfterBytes;
    fault.count = 2;
    fault.address = 0x50;
    ASSERT_TRUE(bus_->SetFault(fault, error)) << error;
    Packet(4, 0x50 << 1);
    Reg(kTxFifo, 0x44332211);
    EXPECT_EQ(Trace(), "S A0+ 11+ 22- P ");
    EXPECT_EQ(Reg(kIntStatus) & kNoAck, kNoAck);
}

TEST_F(TegraI2cControllerTest, ArbitrationLossSetsItsBit) {
    std::string error;
    sim::I2cFaultConfig fault;
    fault.kind = sim::I2cFaultKind::ArbitrationLoss;
    fault.count = 1;
    ASSERT_TRUE(bus_->SetFault(fault, error)) << error;
    Packet(1, 0x50 << 1);
    Reg(kTxFifo, 0x01);
    EXPECT_EQ(Reg(kIntStatus) & (kArbLost | kNoAck), kArbLost);
}

TEST_F(TegraI2cControllerTest, TenBitAddressGoesOutAsTwoBytes) {
    Packet(1, 0x1A5 | kTenBit);
    Reg(kTxFifo, 0x01);
    // 11110 A9 A8 0, then A7-A0; no 10-bit slave on the bus answers.
    EXPECT_EQ(Trace().substr(0, 6), "S F2- ");
}

TEST_F(TegraI2cControllerTest, TransmitRequestFollowsTheTriggerLevel) {
    Reg(kIntMask, kTxReq);
    EXPECT_TRUE(IrqRaisedAt());  // an empty FIFO asks for words
    Reg(kIntMask, 0);
    EXPECT_FALSE(IrqRaisedAt());
    Reg(kFifoControl, 0x03);  // both flushes: self-clearing
    EXPECT_EQ(Reg(kFifoControl), 0u);
}

TEST_F(TegraI2cControllerTest, EventsAreSetAtTheBusTimeTheyHappen) {
    bus_->SetPacing(true);
    Reg(kIntMask, kAllDone);
    const std::uint64_t before = sim::Board::NowNs();
    Packet(2, 0x50 << 1);
    Reg(kTxFifo, 0x2010);
    const std::uint64_t written = sim::Board::NowNs();
    // 100 kHz: START, three bytes of nine bits and a STOP take more than 270 us from the packet's
    // start, which lies between the two readings of the clock (far apart on a slow machine).
    const auto raisedAt = IrqRaisedAt();
    ASSERT_TRUE(raisedAt);
    EXPECT_GE(*raisedAt - before, 270'000u);
    EXPECT_LT(*raisedAt, written + 400'000u);
    if (sim::Board::NowNs() < *raisedAt) { EXPECT_EQ(Reg(kIntStatus) & kAllDone, 0u); }
    sim::WaitUntilNs(*raisedAt);
    EXPECT_EQ(Reg(kIntStatus) & kAllDone, kAllDone);
}

TEST_F(TegraI2cControllerTest, ControllerWithoutClockOrInResetDoesNotAnswer) {
    Reg(kIntMask, kNoAck);
    Write(kCar + 0x300, kI2c1Bit);  // RST_DEV_L_SET
    EXPECT_EQ(Reg(kIntMask), 0u);
    Packet(1, 0x50 << 1);
    Reg(kTxFifo, 0x01);
    EXPECT_EQ(Trace(), "");
    Write(kCar + 0x304, kI2c1Bit);
    Reg(kCnfg, kPacketMode);
    Write(kCar + 0x324, kI2c1Bit);  // CLK_ENB_L_CLR
    EXPECT_EQ(Reg(kCnfg), 0u);
    Reg(kCnfg, 0);
    Write(kCar + 0x320, kI2c1Bit);
    EXPECT_EQ(Reg(kCnfg), kPacketMode);  // the write without a clock went nowhere
}

// A reset in the middle of a packet, as a driver gives one after a time-out: the packet and the
// FIFOs are gone, the controller has let go of the bus, and the next packet is a transfer of
// its own.
TEST_F(TegraI2cControllerTest, ResetInTheMiddleOfAPacketClearsFifosAndPacketState) {
    struct Case {
        const char* name;
        std::function<void()> begin;
        const char* traceBeforeReset;
    };
    const Case cases[] = {
        {"read holding the bus with its receive FIFO full",
         [this] {
             Packet(1, 0x50 << 1 | kRepeatStart);
             Reg(kTxFifo, 0x00);
             Packet(48, 0x50 << 1 | kRead);
         },
         nullptr},
        {"write waiting for its payload",
         [this] {
             Packet(8, 0x50 << 1);
             Reg(kTxFifo, 0x22111000);  // register 0x00, then three of seven data bytes
         },
         "S A0+ 00+ 10+ 11+ 22+ "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reg(kIntMask, kRxReq | kTxReq);
        c.begin();
        const std::string before = Trace();
        if (c.traceBeforeReset) { EXPECT_EQ(before, c.traceBeforeReset); }
        EXPECT_EQ(before.find(" P "), std::string::npos) << before;
        Write(kCar + 0x300, kI2c1Bit);  // RST_DEV_L_SET
        EXPECT_EQ(Trace(), "P ");
        EXPECT_FALSE(IrqRaisedAt());
        Write(kCar + 0x304, kI2c1Bit);  // RST_DEV_L_CLR
        EXPECT_EQ(Reg(kCnfg), 0u);
        EXPECT_EQ(Reg(kIntMask), 0u);
        EXPECT_EQ(Reg(kFifoStatus), 8u << 4);  // both FIFOs empty
        Reg(kCnfg, kPacketMode);
        Packet(1, 0x4C << 1 | kRepeatStart);
        Reg(kTxFifo, 0x00);
        Packet(2, 0x4C << 1 | kRead);
        EXPECT_EQ(Trace(), "S 98+ 00+ Sr 99+ 19+ 00- P ");
        EXPECT_EQ(Reg(kRxFifo), 0x0019u);
    }
}

TEST_F(TegraI2cControllerTest, PacketsWaitForPacketMode) {
    Reg(kCnfg, 0);
    Packet(1, 0x50 << 1);
    Reg(kTxFifo, 0x01);
    EXPECT_EQ(Trace(), "");
}

}  // namespace
