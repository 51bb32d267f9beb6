// The slave models, driven as a controller drives them: start, address, bytes, stop.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "i2c_test_bus.h"

namespace {

using sim::I2cDeviceKind;
using sim_test::Device;
using sim_test::Eeprom;
using sim_test::TestBus;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t kMs = 1'000'000;

TEST(I2cEeprom, FreshPartReadsFFAndContentsSurvivePowerCycle) {
    TestBus t({Eeprom(0x50, 256, 8, 1)});
    EXPECT_EQ(t.Read(0x50, {0x00}, 3), (Bytes{0xFF, 0xFF, 0xFF}));
    ASSERT_TRUE(t.Write(0x50, {0x10, 0xA5}));
    t.PowerCycle();
    EXPECT_EQ(t.Read(0x50, {0x10}, 1), (Bytes{0xA5}));
    EXPECT_EQ(std::filesystem::file_size(t.folder.path() + "/eeprom-I2C1-50.bin"), 256u);
}

TEST(I2cEeprom, PageWriteWrapsWithinThePage) {
    TestBus t({Eeprom(0x50, 256, 8, 1)});
    // 24C02: 8-byte pages. Ten bytes from 0x0C: 0x0C-0x0F, then 0x08-0x0D of the same page;
    // the last two overwrite 0x0C and 0x0D.
    ASSERT_TRUE(t.Write(0x50, {0x0C, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    t.host.nowNs += 5 * kMs;
    // The counter is on the last address written + 1 within the page: 0x0E.
    EXPECT_EQ(t.Read(0x50, {}, 1), (Bytes{3}));
    EXPECT_EQ(t.Read(0x50, {0x08}, 9), (Bytes{5, 6, 7, 8, 9, 10, 3, 4, 0xFF}));
}

TEST(I2cEeprom, SequentialReadWrapsFromLastAddressToZero) {
    TestBus t({Eeprom(0x50, 128, 8, 1)});
    ASSERT_TRUE(t.Write(0x50, {0x7E, 0x11, 0x22}));
    t.host.nowNs += 5 * kMs;
    ASSERT_TRUE(t.Write(0x50, {0x00, 0x33}));
    t.host.nowNs += 5 * kMs;
    // 24C01: word address bit 7 is beyond the part and ignored.
    EXPECT_EQ(t.Read(0x50, {0xFE}, 4), (Bytes{0x11, 0x22, 0x33, 0xFF}));
}

TEST(I2cEeprom, WriteCycleRefusesTheAddressUntilTwrHasPassed) {
    TestBus t({Eeprom(0x50, 256, 8, 1)});
    ASSERT_TRUE(t.Write(0x50, {0x20, 0x5A}));
    const std::uint64_t stop = t.host.nowNs;
    // Acknowledge polling: START and the address with R/W = 0 until acknowledged.
    auto poll = [&] {
        const bool acked =
            t.bus->Start().status == sim::I2cStatus::Ack && t.bus->Address(0x50 << 1).status == sim::I2cStatus::Ack;
        t.bus->Stop();
        return acked;
    };
    t.host.nowNs = stop + 1 * kMs;
    EXPECT_FALSE(poll());
    EXPECT_FALSE(t.Read(0x50, {0x20}, 1));
    t.host.nowNs = stop + 5 * kMs - 1;
    EXPECT_FALSE(poll());
    t.host.nowNs = stop + 5 * kMs;
    EXPECT_TRUE(poll());
    EXPECT_EQ(t.Read(0x50, {0x20}, 1), (Bytes{0x5A}));
}

TEST(I2cEeprom, WordAddressAloneAndAbortedWriteStartNoCycle) {
    TestBus t({Eeprom(0x50, 256, 8, 1)});
    ASSERT_TRUE(t.Write(0x50, {0x30}));  // pointer only
    EXPECT_EQ(t.Read(0x50, {}, 1), (Bytes{0xFF}));
    // Data followed by a repeated START instead of a STOP: nothing is programmed.
    EXPECT_EQ(t.Read(0x50, {0x40, 0x77}, 1), (Bytes{0xFF}));
    EXPECT_EQ(t.Read(0x50, {0x40}, 1), (Bytes{0xFF}));
}

TEST(I2cEeprom, TwoByteAddressingIgnoresBitsBeyondThePart) {
    TestBus t({Eeprom(0x50, 4096, 32, 2)});
    ASSERT_TRUE(t.Write(0x50, {0x01, 0x23, 0xC4}));
    t.host.nowNs += 5 * kMs;
    EXPECT_EQ(t.Read(0x50, {0x01, 0x23}, 1), (Bytes{0xC4}));
    EXPECT_EQ(t.Read(0x50, {0xF1, 0x23}, 1), (Bytes{0xC4}));  // 24C32: A15-A12 are ignored
    EXPECT_EQ(t.Read(0x50, {0x00, 0x23}, 1), (Bytes{0xFF}));
}

TEST(I2cEeprom, BlockBitsOfTheDeviceAddressSelectTheBlock) {
    TestBus t({Eeprom(0x50, 2048, 16, 1), Device(I2cDeviceKind::Lm75, 0x48)});
    // 24C16: device addresses 0x50-0x57 carry A10-A8.
    ASSERT_TRUE(t.Write(0x53, {0x10, 0x99}));
    t.host.nowNs += 5 * kMs;
    EXPECT_EQ(t.Read(0x53, {0x10}, 1), (Bytes{0x99}));
    EXPECT_EQ(t.Read(0x50, {0x10}, 1), (Bytes{0xFF}));
    EXPECT_TRUE(t.Read(0x57, {0x00}, 1));
    EXPECT_FALSE(t.Read(0x58, {0x00}, 1));
    std::ifstream file(t.folder.path() + "/eeprom-I2C1-50.bin", std::ios::binary);
    file.seekg(0x310);
    EXPECT_EQ(file.get(), 0x99);
}

TEST(I2cLm75, RegisterMapAndPowerUpValues) {
    TestBus t({Device(I2cDeviceKind::Lm75, 0x48)});
    EXPECT_EQ(t.Read(0x48, {}, 2), (Bytes{0x19, 0x00}));      // power-up pointer: 25.0 degC
    EXPECT_EQ(t.Read(0x48, {0x03}, 2), (Bytes{0x50, 0x00}));  // TOS 80 degC
    EXPECT_EQ(t.Read(0x48, {0x02}, 2), (Bytes{0x4B, 0x00}));  // THYST 75 degC
    EXPECT_EQ(t.Read(0x48, {0x01}, 1), (Bytes{0x00}));
    EXPECT_EQ(t.Read(0x48, {0x00}, 3), (Bytes{0x19, 0x00, 0x19}));  // reading on repeats the register
    ASSERT_TRUE(t.Write(0x48, {0x03, 0x55, 0xFF}));
    EXPECT_EQ(t.Read(0x48, {0x03}, 2), (Bytes{0x55, 0x80}));  // bits 6-0 read 0
    ASSERT_TRUE(t.Write(0x48, {0x01, 0x18}));
    EXPECT_EQ(t.Read(0x48, {0x01}, 2), (Bytes{0x18, 0x18}));
}

TEST(I2cLm75, RefusesReadOnlyAndUnknownRegisters) {
    TestBus t({Device(I2cDeviceKind::Lm75, 0x48)});
    EXPECT_FALSE(t.Write(0x48, {0x00, 0x12}));        // temperature is read-only
    EXPECT_FALSE(t.Write(0x48, {0x04}));              // pointer bits 7-2 must be 0
    EXPECT_FALSE(t.Write(0x48, {0x01, 0x00, 0x00}));  // configuration holds one byte
    EXPECT_EQ(t.Read(0x48, {0x00}, 2), (Bytes{0x19, 0x00}));
}

TEST(I2cLm75, TemperatureEncoding) {
    struct Case {
        std::int32_t milliC;
        std::uint16_t reg;
    };
    // 9-bit two's complement in 0.5 degC steps, bits 15-7.
    for (const Case& c :
         {Case{25'000, 0x1900}, Case{-500, 0xFF80}, Case{0, 0x0000}, Case{125'000, 0x7D00}, Case{-55'000, 0xC900},
          Case{24'990, 0x1900}, Case{24'700, 0x1880}, Case{150'000, 0x7D00}, Case{-60'000, 0xC900}}) {
        EXPECT_EQ(sim::Lm75Encode(c.milliC), c.reg) << c.milliC;
    }
}

TEST(I2cLm75, ShutdownKeepsTheLastConversion) {
    TestBus t({Device(I2cDeviceKind::Lm75, 0x48)});
    ASSERT_TRUE(t.Write(0x48, {0x01, sim::kLm75ConfigShutdown}));
    t.bus->SlotLocked(0).model.sensor.ambientMilliC = -500;
    EXPECT_EQ(t.Read(0x48, {0x00}, 2), (Bytes{0x19, 0x00}));
    ASSERT_TRUE(t.Write(0x48, {0x01, 0x00}));
    EXPECT_EQ(t.Read(0x48, {0x00}, 2), (Bytes{0xFF, 0x80}));
}

class I2cDs1307 : public ::testing::Test {
protected:
    TestBus t{{Device(I2cDeviceKind::Ds1307, 0x68)}};
    static constexpr std::uint64_t kSecond = 1'000'000'000;
};

TEST_F(I2cDs1307, NewPartIsHaltedAtMidnightOfTheFirstDay) {
    EXPECT_EQ(t.Read(0x68, {0x00}, 8), (Bytes{0x80, 0x00, 0x00, 0x01, 0x01, 0x01, 0x00, 0x00}));
    t.host.nowNs += 10 * kSecond;
    EXPECT_EQ(t.Read(0x68, {0x00}, 1), (Bytes{0x80}));  // CH set: the clock stands
}

TEST_F(I2cDs1307, RunsAcrossLeapDayAndTwelveHourMidnight) {
    // 2024-02-28 23:59:58, day 3, CH clear.
    ASSERT_TRUE(t.Write(0x68, {0x00, 0x58, 0x59, 0x23, 0x03, 0x28, 0x02, 0x24}));
    t.host.nowNs += 3 * kSecond;
    EXPECT_EQ(t.Read(0x68, {0x00}, 7), (Bytes{0x01, 0x00, 0x00, 0x04, 0x29, 0x02, 0x24}));
    // 12-hour mode, 11:59:59 PM on 2099-12-31 (day 7): 12:00:00 AM on 2000-01-01 (day 1).
    ASSERT_TRUE(t.Write(0x68, {0x00, 0x59, 0x59, 0x71, 0x07, 0x31, 0x12, 0x99}));
    t.host.nowNs += 1 * kSecond;
    EXPECT_EQ(t.Read(0x68, {0x00}, 7), (Bytes{0x00, 0x00, 0x52, 0x01, 0x01, 0x01, 0x00}));
}

TEST_F(I2cDs1307, MultiByteReadIsTheTimeAtStart) {
    ASSERT_TRUE(t.Write(0x68, {0x00, 0x59, 0x00}));  // 00:00:59, running
    ASSERT_EQ(t.bus->Start().status, sim::I2cStatus::Ack);
    t.bus->Address(0x68 << 1);
    t.bus->WriteByte(0x00);
    t.bus->RepeatedStart();
    t.bus->Address((0x68 << 1) | 1);
    EXPECT_EQ(t.bus->ReadByte(true).data, 0x59);
    t.host.nowNs += 2 * kSecond;
    EXPECT_EQ(t.bus->ReadByte(false).data, 0x00);  // minutes of the buffer, not 0x01
    t.bus->Stop();
    EXPECT_EQ(t.Read(0x68, {0x00}, 2), (Bytes{0x01, 0x01}));
}

TEST_F(I2cDs1307, TimeWrittenBeforeARepeatedStartIsKept) {
    // Set 12:34:56 running, then read it back in the same transfer.
    ASSERT_EQ(t.bus->Start().status, sim::I2cStatus::Ack);
    t.bus->Address(0x68 << 1);
    for (std::uint8_t byte : std::initializer_list<std::uint8_t>{0x00, 0x56, 0x34, 0x12})
        ASSERT_EQ(t.bus->WriteByte(byte).status, sim::I2cStatus::Ack);
    t.bus->RepeatedStart();
    t.bus->Address(0x68 << 1);
    t.bus->WriteByte(0x00);
    t.bus->RepeatedStart();
    t.bus->Address((0x68 << 1) | 1);
    EXPECT_EQ(t.bus->ReadByte(true).data, 0x56);
    EXPECT_EQ(t.bus->ReadByte(true).data, 0x34);
    EXPECT_EQ(t.bus->ReadByte(false).data, 0x12);
    t.bus->Stop();
    // Writing the seconds restarts the second: 0.9 s later it still shows 56, 1 s later 57.
    t.host.nowNs += 900'000'000;
    EXPECT_EQ(t.Read(0x68, {0x00}, 1), (Bytes{0x56}));
    t.host.nowNs += 100'000'000;
    EXPECT_EQ(t.Read(0x68, {0x00}, 1), (Bytes{0x57}));
    // A write cut short keeps the bytes acknowledged before it ends.
    ASSERT_EQ(t.bus->Start().status, sim::I2cStatus::Ack);
    t.bus->Address(0x68 << 1);
    t.bus->WriteByte(0x01);
    t.bus->WriteByte(0x45);
    t.bus->RepeatedStart();
    t.bus->Address((0x68 << 1) | 1);
    EXPECT_EQ(t.bus->ReadByte(false).data, 0x12);  // the pointer is at the hours now
    t.bus->Stop();
    EXPECT_EQ(t.Read(0x68, {0x01}, 1), (Bytes{0x45}));
}

TEST_F(I2cDs1307, PointerWrapsFrom3FTo00AndRamKeepsItsBytes) {
    ASSERT_TRUE(t.Write(0x68, {0x3E, 0x12, 0x34}));
    EXPECT_EQ(t.Read(0x68, {0x3E}, 3), (Bytes{0x12, 0x34, 0x80}));
    EXPECT_FALSE(t.Write(0x68, {0x40}));
}

TEST(I2cRegisterFile, PointerWrapsAndPowerUpValuesFromTheProfile) {
    sim::I2cDeviceConfig regs = Device(I2cDeviceKind::RegisterFile, 0x20);
    regs.registerFile.fill = 0xEE;
    regs.registerFile.initial = {0x01, 0x02};
    TestBus t({regs});
    EXPECT_EQ(t.Read(0x20, {0x00}, 3), (Bytes{0x01, 0x02, 0xEE}));
    ASSERT_TRUE(t.Write(0x20, {0xFF, 0xAA, 0xBB}));
    EXPECT_EQ(t.Read(0x20, {0xFF}, 2), (Bytes{0xAA, 0xBB}));
}

TEST(I2cBusAddressing, AbsentAddressIsNotAcknowledgedAndIdleBusReadsFF) {
    TestBus t({Device(I2cDeviceKind::RegisterFile, 0x20)});
    EXPECT_FALSE(t.Write(0x21, {}));
    ASSERT_EQ(t.bus->Start().status, sim::I2cStatus::Ack);
    EXPECT_EQ(t.bus->Address((0x21 << 1) | 1).status, sim::I2cStatus::Nack);
    EXPECT_EQ(t.bus->ReadByte(true).data, 0xFF);
    EXPECT_EQ(t.bus->ReadByte(false).data, 0xFF);
    t.bus->Stop();
    EXPECT_EQ(t.bus->Address(0x20 << 1).status, sim::I2cStatus::NotStarted);
}

TEST(I2cBusAddressing, TenBitAddressWriteAndReadWithRepeatedStart) {
    sim::I2cDeviceConfig regs = Device(I2cDeviceKind::RegisterFile, 0x2A3);
    regs.tenBitAddress = true;
    TestBus t({regs});
    using sim::I2cStatus;
    // 11110 A9 A8 0 = 0xF4, then the low byte 0xA3.
    ASSERT_EQ(t.bus->Start().status, I2cStatus::Ack);
    EXPECT_EQ(t.bus->Address(0xF4).status, I2cStatus::Ack);
    EXPECT_EQ(t.bus->WriteByte(0xA3).status, I2cStatus::Ack);
    EXPECT_EQ(t.bus->WriteByte(0x05).status, I2cStatus::Ack);  // register
    EXPECT_EQ(t.bus->WriteByte(0x42).status, I2cStatus::Ack);
    t.bus->Stop();
    ASSERT_EQ(t.bus->Start().status, I2cStatus::Ack);
    t.bus->Address(0xF4);
    t.bus->WriteByte(0xA3);
    t.bus->WriteByte(0x05);
    t.bus->RepeatedStart();
    EXPECT_EQ(t.bus->Address(0xF5).status, I2cStatus::Ack);
    EXPECT_EQ(t.bus->ReadByte(false).data, 0x42);
    t.bus->Stop();
    // Another low byte or other high bits: nobody answers.
    ASSERT_EQ(t.bus->Start().status, I2cStatus::Ack);
    t.bus->Address(0xF4);
    EXPECT_EQ(t.bus->WriteByte(0xA4).status, I2cStatus::Nack);
    t.bus->Stop();
    ASSERT_EQ(t.bus->Start().status, I2cStatus::Ack);
    EXPECT_EQ(t.bus->Address(0xF2).status, I2cStatus::Nack);
    t.bus->Stop();
}

}  // namespace
