// Vybrid transfers on the simulated controllers, seen on the wire: a handle of the back-end
// put together here (register view, clock support, clock gate), so the transfer runs without
// the rest of the handle's life.
#include <array>
#include <chrono>
#include <thread>

#include "i2c_failure.h"
#include "i2c_vyb.h"
#include "kernel_map.h"
#include "vybrid_board.h"

namespace {

using i2c_vyb::Handle;

class VybridTransfer : public VybridBoardTest {
protected:
    void TearDown() override { Release(); }

    Handle& Controller(DWORD index, DWORD slaveAddr) {
        Release();
        handle_ = Handle{};
        handle_.registers = static_cast<volatile BYTE*>(MapRegisters(i2c_vyb::kControllerBases[index], 7));
        handle_.clock = VybridClkCreate();
        VybridClkSetGate(handle_.clock, kVybridI2cClockGates[index], TRUE);
        I2cBusParams& bus = handle_.common.bus;
        bus.slaveAddr = slaveAddr;
        bus.slaveAddrSize = 7;
        bus.timeout = 100;
        EXPECT_NE(handle_.registers, nullptr);
        EXPECT_NE(handle_.clock, nullptr);
        return handle_;
    }
    void Release() {
        if (handle_.registers) Unmap(const_cast<BYTE*>(handle_.registers));
        if (handle_.clock) VybridClkRelease(handle_.clock);
        handle_.registers = nullptr;
        handle_.clock = nullptr;
    }
    LONG Transfer(BYTE* buffer, DWORD length, bool read) {
        return i2c_vyb::VybridI2cTransfer(handle_, buffer, length, read, errorCode_);
    }

    Handle handle_{};
    DWORD errorCode_ = 0xDEAD;
};

TEST_F(VybridTransfer, AddressPhaseAlone) {
    Controller(0, 0x11);
    EXPECT_EQ(Transfer(nullptr, 0, false), -1);  // a probe nobody answers
    EXPECT_EQ(errorCode_, 2u);
    Controller(0, 0x50);
    EXPECT_EQ(Transfer(nullptr, 0, false), 0);  // the EEPROM acknowledges
    EXPECT_EQ(errorCode_, 0u);
    EXPECT_EQ(Trace("I2C1"), (std::vector<std::string>{"S 11W N P", "S 50W A P"}));
    // Between transfers the controller is disabled.
    EXPECT_EQ(RegisterRead(handle_.registers + 2, 8), 0x80u);
}

TEST_F(VybridTransfer, ReadsWithAndWithoutRegisterAddress) {
    Handle& handle = Controller(3, 0x54);
    I2cBusParams& bus = handle.common.bus;
    bus.registerAddrSize = 16;
    bus.registerAddr = 0x1234;
    std::array<BYTE, 2> data{0xAB, 0xCD};
    ASSERT_EQ(Transfer(data.data(), 2, false), 2);
    data = {};
    EXPECT_EQ(Transfer(data.data(), 2, true), 2);
    EXPECT_EQ(data, (std::array<BYTE, 2>{0xAB, 0xCD}));
    bus.registerAddrLE = 1;
    EXPECT_EQ(Transfer(data.data(), 2, true), 2);
    // Without a register address: one byte from where the EEPROM's pointer stands.
    bus.registerAddrSize = 0;
    EXPECT_EQ(Transfer(data.data(), 1, true), 1);
    EXPECT_EQ(errorCode_, 0u);
    EXPECT_EQ(Trace("I2C4"),
              (std::vector<std::string>{
                  "S 54W A 12 A 34 A AB A CD A P",
                  "S 54W A 12 A 34 A Sr 54R A AB A CD N P",
                  "S 54W A 34 A 12 A Sr 54R A FF A FF N P",  // 0x3412 wraps to 0x0412
                  "S 54R A FF N P",
              }));
}

TEST_F(VybridTransfer, SevenBitAddressBytes) {
    Handle& handle = Controller(0, 0x50);
    handle.common.bus.registerAddrSize = 8;
    handle.common.bus.registerAddr = 0x10;
    BYTE value = 0;
    EXPECT_EQ(Transfer(&value, 1, true), 1);
    value = 0x5A;
    EXPECT_EQ(Transfer(&value, 1, false), 1);
    EXPECT_EQ(Trace("I2C1"), (std::vector<std::string>{"S 50W A 10 A Sr 50R A FF N P", "S 50W A 10 A 5A A P"}));
}

TEST_F(VybridTransfer, TenBitAddress) {
    Handle& handle = Controller(3, 0x2A5);
    handle.common.bus.slaveAddrSize = 10;
    handle.common.bus.registerAddrSize = 8;
    handle.common.bus.registerAddr = 1;
    std::array<BYTE, 2> data{};
    EXPECT_EQ(Transfer(data.data(), 2, true), 2);
    EXPECT_EQ(data, (std::array<BYTE, 2>{0x22, 0x33}));
    data = {0x44, 0x55};
    EXPECT_EQ(Transfer(data.data(), 2, false), 2);
    handle.common.bus.registerAddrSize = 0;
    EXPECT_EQ(Transfer(data.data(), 1, true), 1);  // the register file's pointer stands at 3
    EXPECT_EQ(data[0], 0x00);
    Controller(3, 0x2A6).common.bus.slaveAddrSize = 10;
    EXPECT_EQ(Transfer(nullptr, 0, false), -1);
    EXPECT_EQ(errorCode_, 2u);
    // The header 11110 A9 A8 R/W and its acknowledge, then the low address byte and its own.
    EXPECT_EQ(Trace("I2C4"),
              (std::vector<std::string>{
                  "S 2A5W A A 01 A Sr 2A5R A 22 A 33 N P", "S 2A5W A A 01 A 44 A 55 A P", "S 2A5W A A Sr 2A5R A 00 N P",
                  "S 2A6W A N P",  // a 10-bit slave answers the header, nobody the low byte
              }));
}

TEST_F(VybridTransfer, SlaveRefusingADataByte) {
    UseBoard(TANDREL_TEST_BOARD,
             "[[i2c.devices]]\nkind = \"regfile\"\naddress = 0x30\n"
             "[[i2c.faults]]\nkind = \"nack-after-bytes\"\naddress = 0x30\nbytes = 3\n");
    Handle& handle = Controller(3, 0x30);
    handle.common.bus.registerAddrSize = 8;
    const std::array<BYTE, 3> data{1, 2, 3};
    EXPECT_EQ(Transfer(const_cast<BYTE*>(data.data()), 3, false), 2);  // the register byte and one data byte
    EXPECT_EQ(errorCode_, 3u);
    EXPECT_EQ(LastTransaction("I2C4"), "S 30W A 00 A 01 A 02 N P");
}

// Read from a register address the slave took only in part, the data would be another register's.
TEST_F(VybridTransfer, ReadWhoseRegisterAddressWasRefusedInPartFails) {
    UseBoard(TANDREL_TEST_BOARD,
             std::string(kTestDevices) + "[[i2c.faults]]\nkind = \"nack-after-bytes\"\naddress = 0x54\nbytes = 2\n");
    Handle& handle = Controller(3, 0x54);
    handle.common.bus.registerAddrSize = 16;
    handle.common.bus.registerAddr = 0x0005;
    BYTE value = 0;
    EXPECT_EQ(Transfer(&value, 1, true), -1);
    EXPECT_EQ(errorCode_, 3u);
    EXPECT_EQ(LastTransaction("I2C4"), "S 54W A 00 A 05 N P");
}

// What a process killed in the middle of a transfer leaves in the controller: master mode, a
// byte sent and its interrupt flag set. The next transfer starts from a reset controller, so
// its first status wait waits for its own byte (bus time on: a byte takes 90 us at 100 kHz).
TEST_F(VybridTransfer, TransferStartsFromAControllerInAKnownState) {
    UseBoard(TANDREL_TEST_BOARD, kTestDevices, true);
    Handle& handle = Controller(3, 0x54);
    handle.common.bus.registerAddrSize = 16;
    handle.common.bus.registerAddr = 0x0005;
    const std::array<BYTE, 1> written{0x5A};
    ASSERT_EQ(Transfer(const_cast<BYTE*>(written.data()), 1, false), 1);
    volatile BYTE* registers = handle.registers;
    RegisterWrite(registers + 2, 0x80, 8);  // IBCR: disabled, then master and transmit: START
    RegisterWrite(registers + 2, 0x00, 8);
    RegisterWrite(registers + 2, 0x30, 8);
    RegisterWrite(registers + 4, 0x54 << 1, 8);  // IBDR: the address, left with IBIF set
    for (int poll = 0; poll < 100000 && (RegisterRead(registers + 3, 8) & 0x02) == 0; ++poll) {
        std::this_thread::sleep_for(std::chrono::microseconds(10));
    }
    ASSERT_NE(RegisterRead(registers + 3, 8) & 0x02, 0u);
    BYTE value = 0;
    EXPECT_EQ(Transfer(&value, 1, true), 1);
    EXPECT_EQ(value, 0x5A);
    EXPECT_EQ(LastTransaction("I2C4"), "S 54W A 00 A 05 A Sr 54R A 5A N P");
}

// Why a transfer failed, as the transfer notes it for the caller. A data byte is counted as the
// caller passed it; a refused register-address byte has no cause of its own.
TEST_F(VybridTransfer, FailureCauses) {
    constexpr const char* kRegisterFile = "[[i2c.devices]]\nkind = \"regfile\"\naddress = 0x30\n";
    const auto nackAfter = [](int bytes) {
        return "[[i2c.faults]]\nkind = \"nack-after-bytes\"\naddress = 0x30\nbytes = " + std::to_string(bytes) + "\n";
    };
    struct Case {
        const char* what;
        std::string faults;
        DWORD slave;
        DWORD registerBits;
        bool read;
        bool clockGateOff;
        I2cFailure expected;
    };
    // The back-end names a refused byte by its place after the address, register bytes
    // included; the front-end tells register bytes from data bytes.
    const Case cases[] = {
        {"nobody at the address", "", 0x11, 0, false, false, {I2cFailureCause::AddressNack, 0}},
        {"nobody at a read address", "", 0x11, 8, true, false, {I2cFailureCause::AddressNack, 0}},
        {"first data byte refused", nackAfter(2), 0x30, 8, false, false, {I2cFailureCause::DataNack, 1}},
        {"third data byte refused", nackAfter(4), 0x30, 8, false, false, {I2cFailureCause::DataNack, 3}},
        {"second register byte refused", nackAfter(2), 0x30, 16, false, false, {I2cFailureCause::DataNack, 1}},
        {"another master wins",
         "[[i2c.faults]]\nkind = \"arbitration-loss\"\ntransfers = 1\n",
         0x30,
         8,
         false,
         false,
         {I2cFailureCause::ArbitrationLost, 0}},
        {"SDA held low",
         "[[i2c.faults]]\nkind = \"line-stuck-low\"\nline = \"sda\"\n",
         0x30,
         8,
         true,
         false,
         {I2cFailureCause::BusHeld, 0}},
        {"a controller that never answers", "", 0x30, 8, true, true, {I2cFailureCause::Timeout, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseBoard(TANDREL_TEST_BOARD, std::string(kTestDevices) + kRegisterFile + c.faults);
        Handle& handle = Controller(3, c.slave);
        handle.common.bus.registerAddrSize = c.registerBits;
        handle.common.bus.timeout = 1;
        if (c.clockGateOff) VybridClkSetGate(handle.clock, kVybridI2cClockGates[3], FALSE);
        std::array<BYTE, 4> data{1, 2, 3, 4};
        I2cClearFailure();
        EXPECT_LT(Transfer(data.data(), data.size(), c.read), static_cast<LONG>(data.size()));
        const I2cFailure failure = I2cLastFailure();
        EXPECT_EQ(failure.cause, c.expected.cause);
        EXPECT_EQ(failure.byteIndex, c.expected.byteIndex);
    }
}

TEST_F(VybridTransfer, ReadIntoNoBuffer) {
    Controller(0, 0x50);
    EXPECT_EQ(Transfer(nullptr, 2, true), -1);
    EXPECT_EQ(errorCode_, 1u);
    EXPECT_EQ(Trace("I2C1"), std::vector<std::string>{});
}

// ReadWrite logs its way in and out; from user mode it runs the transfer as one kernel call,
// and only that path reports an invalid parameter.
TEST_F(VybridTransfer, ReadWriteInUserModeAndPrivileged) {
    for (bool privileged : {false, true}) {
        SCOPED_TRACE(privileged ? "privileged" : "user mode");
        UseBoard(TANDREL_TEST_BOARD, kTestDevices, false, privileged);
        EXPECT_EQ(IsPrivileged(), privileged ? TRUE : FALSE);
        Handle& handle = Controller(0, 0x50);
        BYTE value = 0;
        debug_.Clear();
        EXPECT_EQ(i2c_vyb::VybridI2cReadWrite(handle, &value, 1, true), 1);
        EXPECT_EQ(debug_.Lines(),
                  (std::vector<std::string>{"I2C Info: i2c_vyb, 175: +ReadWrite: hI2CMutex=0\r\n",
                                            "I2C Info: i2c_vyb, 194: -ReadWrite: hI2CMutex=0\r\n"}));
        EXPECT_EQ(i2c_vyb::VybridI2cReadWrite(handle, nullptr, 1, true), -1);
        EXPECT_EQ(debug_.Contains("I2C Warning: i2c_vyb, 153: Invalid parameter\r\n"), !privileged);
        // The cause of a failure reaches the caller's thread from the kernel call too.
        handle.common.bus.slaveAddr = 0x11;
        I2cClearFailure();
        EXPECT_EQ(i2c_vyb::VybridI2cReadWrite(handle, nullptr, 0, false), -1);
        EXPECT_EQ(I2cLastFailure().cause, I2cFailureCause::AddressNack);
    }
}

}  // namespace
