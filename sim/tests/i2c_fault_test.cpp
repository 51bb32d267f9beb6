// Faults on the bus, and what a controller and a bus clear by pads see of them.
#include <gtest/gtest.h>

#include "i2c_test_bus.h"

namespace {

using sim::I2cDeviceKind;
using sim::I2cFaultConfig;
using sim::I2cFaultKind;
using sim::I2cLine;
using sim::I2cStatus;
using sim_test::Device;
using sim_test::Eeprom;
using sim_test::TestBus;

I2cFaultConfig Fault(I2cFaultKind kind, std::uint32_t count, std::optional<std::uint16_t> address = std::nullopt) {
    I2cFaultConfig fault;
    fault.kind = kind;
    fault.count = count;
    fault.address = address;
    return fault;
}

// One SCL pulse driven through the pad, as a GPIO bus clear does it.
void PadClock(sim::I2cBus& bus) {
    bus.DrivePad(I2cLine::Scl, true);
    bus.DrivePad(I2cLine::Scl, false);
}

TEST(I2cFaults, SdaHeldUntilNineClocksThenStopOnTheLinesFreesTheBus) {
    TestBus t({Eeprom(0x50, 256, 8, 1)}, false, {Fault(I2cFaultKind::HoldSdaUntilClocks, 9, 0x50)});
    EXPECT_FALSE(t.bus->LineHigh(I2cLine::Sda));
    EXPECT_TRUE(t.bus->Busy());
    EXPECT_EQ(t.bus->Start().status, I2cStatus::BusBusy);
    t.bus->ConnectController(false);  // pads to GPIO
    for (int pulse = 1; pulse <= 8; ++pulse) {
        PadClock(*t.bus);
        EXPECT_FALSE(t.bus->LineHigh(I2cLine::Sda)) << "after pulse " << pulse;
    }
    PadClock(*t.bus);
    EXPECT_TRUE(t.bus->LineHigh(I2cLine::Sda));
    EXPECT_TRUE(t.bus->Busy());  // the START made by SDA falling is still open
    // STOP: SDA low while SCL is high, then high again.
    t.bus->DrivePad(I2cLine::Sda, true);
    t.bus->DrivePad(I2cLine::Sda, false);
    EXPECT_FALSE(t.bus->Busy());
    t.bus->ConnectController(true);
    EXPECT_TRUE(t.Write(0x50, {0x00, 0x12}));
    // The trace holds the line changes of the bus clear.
    std::string lines;
    for (const auto& e : t.Trace()) {
        if (e.kind == sim::I2cTraceKind::Line) lines += (e.flags & sim::kI2cTraceSda) != 0 ? 'D' : 'C';
        if (e.kind == sim::I2cTraceKind::LineStart) lines += 'S';
        if (e.kind == sim::I2cTraceKind::LineStop) lines += 'P';
    }
    // SDA falls (a START), 9 pulses of two changes, SDA rises at the 9th fall, then the STOP.
    EXPECT_EQ(lines, "DS" + std::string(17, 'C') + "DCDSDP");
}

TEST(I2cFaults, HoldForeverNeverReleasesAndControllerClocksCountToo) {
    TestBus t({Device(I2cDeviceKind::Lm75, 0x48)});
    I2cFaultConfig forever = Fault(I2cFaultKind::HoldSdaUntilClocks, 0);
    forever.forever = true;
    std::string error;
    ASSERT_TRUE(t.bus->SetFault(forever, error)) << error;
    EXPECT_EQ(t.bus->ClockPulses(9).status, I2cStatus::BusBusy);
    for (int pulse = 0; pulse < 100; ++pulse) PadClock(*t.bus);
    EXPECT_FALSE(t.bus->LineHigh(I2cLine::Sda));
    EXPECT_EQ(t.bus->Start().status, I2cStatus::BusBusy);
    // A controller's own bus clear releases a slave that wants 3 clocks.
    t.bus->ClearFaults();
    ASSERT_TRUE(t.bus->SetFault(Fault(I2cFaultKind::HoldSdaUntilClocks, 3), error));
    EXPECT_EQ(t.bus->ClockPulses(2).status, I2cStatus::BusBusy);
    EXPECT_EQ(t.bus->ClockPulses(1).status, I2cStatus::Ack);
    t.bus->Stop();
    EXPECT_FALSE(t.bus->Busy());
}

TEST(I2cFaults, NackAfterBytesCountsTheAddressAndLasts) {
    TestBus t({Device(I2cDeviceKind::RegisterFile, 0x20)}, false, {Fault(I2cFaultKind::NackAfterBytes, 3, 0x20)});
    ASSERT_EQ(t.bus->Start().status, I2cStatus::Ack);
    EXPECT_EQ(t.bus->Address(0x20 << 1).status, I2cStatus::Ack);
    EXPECT_EQ(t.bus->WriteByte(0x01).status, I2cStatus::Ack);
    EXPECT_EQ(t.bus->WriteByte(0xAA).status, I2cStatus::Ack);
    EXPECT_EQ(t.bus->WriteByte(0xBB).status, I2cStatus::Nack);
    t.bus->Stop();
    EXPECT_FALSE(t.Write(0x20, {}));  // not even the address any more
    t.bus->ClearFaults();
    EXPECT_EQ(t.Read(0x20, {0x01}, 2), (std::vector<std::uint8_t>{0xAA, 0x00}));
}

TEST(I2cFaults, ArbitrationLostOnTheNextTransfersIsReportedAndTraced) {
    TestBus t({Device(I2cDeviceKind::RegisterFile, 0x20)}, false, {Fault(I2cFaultKind::ArbitrationLoss, 2)});
    for (int transfer = 0; transfer < 2; ++transfer) {
        ASSERT_EQ(t.bus->Start().status, I2cStatus::Ack);
        EXPECT_EQ(t.bus->Address(0x20 << 1).status, I2cStatus::ArbitrationLost);
        EXPECT_FALSE(t.bus->Busy());  // the controller has let go
        EXPECT_EQ(t.bus->WriteByte(0x00).status, I2cStatus::NotStarted);
    }
    EXPECT_TRUE(t.Write(0x20, {0x00}));
    int lost = 0;
    for (const auto& e : t.Trace()) lost += e.kind == sim::I2cTraceKind::ArbitrationLost ? 1 : 0;
    EXPECT_EQ(lost, 2);
}

TEST(I2cFaults, StuckSclBlocksEverythingUntilCleared) {
    TestBus t({Device(I2cDeviceKind::RegisterFile, 0x20)});
    I2cFaultConfig stuck = Fault(I2cFaultKind::LineStuckLow, 0);
    stuck.stuckLine = I2cLine::Scl;
    std::string error;
    ASSERT_TRUE(t.bus->SetFault(stuck, error));
    EXPECT_FALSE(t.bus->LineHigh(I2cLine::Scl));
    EXPECT_EQ(t.bus->Start().status, I2cStatus::BusBusy);
    t.bus->ClearFaults();
    EXPECT_TRUE(t.Write(0x20, {0x00}));
}

TEST(I2cFaults, RefusedFaultsChangeNothing) {
    TestBus t({Device(I2cDeviceKind::RegisterFile, 0x20)});
    std::string error;
    for (const I2cFaultConfig& bad :
         {Fault(I2cFaultKind::NackAfterBytes, 1, 0x21), Fault(I2cFaultKind::NackAfterBytes, 1),
          Fault(I2cFaultKind::HoldSdaUntilClocks, 0), Fault(I2cFaultKind::ArbitrationLoss, 0),
          Fault(I2cFaultKind::ArbitrationLoss, 65'536)}) {
        error.clear();
        EXPECT_FALSE(t.bus->SetFault(bad, error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_TRUE(t.Write(0x20, {0x00, 0x01}));
}

TEST(I2cBusTime, StepsCompleteAfterTheirWireTime) {
    TestBus t({Device(I2cDeviceKind::RegisterFile, 0x20)}, true);
    const std::uint64_t t0 = t.host.nowNs;
    // 100 kHz: bit 10 us, tHD;STA 4 us, a byte 90 us. SCL low is the bit shared out as
    // tLOW : tHIGH = 4.7 : 4.0, 5.402 us; a repeated START is SCL low + tSU;STA + tHD;STA,
    // a STOP SCL low + tSU;STO.
    EXPECT_EQ(t.bus->Start().doneNs, t0 + 4'000);
    EXPECT_EQ(t.bus->Address(0x20 << 1).doneNs, t0 + 94'000);
    EXPECT_EQ(t.bus->WriteByte(0x00).doneNs, t0 + 184'000);
    EXPECT_EQ(t.bus->RepeatedStart().doneNs, t0 + 184'000 + 5'402 + 4'700 + 4'000);
    EXPECT_EQ(t.bus->Address((0x20 << 1) | 1).doneNs, t0 + 288'102);
    EXPECT_EQ(t.bus->ReadByte(false).doneNs, t0 + 378'102);
    EXPECT_EQ(t.bus->Stop().doneNs, t0 + 378'102 + 5'402 + 4'000);
    EXPECT_EQ(t.bus->FreeAtNs(), t0 + 387'504 + 4'700);  // tBUF
    EXPECT_TRUE(t.bus->Busy());                          // the STOP is still on the wire
    t.host.nowNs = t0 + 387'504;
    EXPECT_FALSE(t.bus->Busy());
    // A START queues behind tBUF.
    EXPECT_EQ(t.bus->Start().doneNs, t0 + 392'204 + 4'000);
    t.bus->Stop();
    // 400 kHz: a byte is 22.5 us.
    t.bus->SetBitRate(400'000);
    t.host.nowNs = t0 + 1'000'000;
    EXPECT_EQ(t.bus->Start().doneNs, t0 + 1'000'600);
    EXPECT_EQ(t.bus->Address(0x20 << 1).doneNs, t0 + 1'023'100);
    t.bus->Stop();
    // Without pacing every step completes when it is made.
    t.bus->SetPacing(false);
    t.host.nowNs = t0 + 2'000'000;
    EXPECT_EQ(t.bus->Start().doneNs, t0 + 2'000'000);
    EXPECT_EQ(t.bus->Address(0x20 << 1).doneNs, t0 + 2'000'000);
    t.bus->Stop();
}

}  // namespace
