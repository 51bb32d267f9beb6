/*
 * Checks register writes and reads, string transfers and address scans by running them on a
 * recording I2C back-end and inspecting what it saw. A test puts widths, byte order and failures
 * into g_app and Bus(), calls an operation, then looks at its result, at Bus().transfers or
 * Bus().calls, and at LastBusFailure(). Both g_app and Bus() are shared global state, so within
 * one test a changed setting stays in force until it is set again. Many tests finish by opening
 * the bus once more, because an operation must close what it opened, on failure as well as on
 * success.
 */
#include "bus_operations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>

#include "app_fixture.h"
#include "ce/debug.h"

namespace {

using i2c_testing::Bus;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Each test starts from the program's state at start, with the handle of I2C1 on the
// recording back-end.
class BusOperations : public FreshAppTest {
protected:
    // The base set-up comes first because the address and handle are stored in the state it
    // prepares. Creating a handle is itself logged by the back-end, so the call log is emptied
    // last; otherwise a test that compares the whole log, such as "open", "close", would also see
    // the creation. A failed ASSERT here keeps the test body from running without a handle.
    void SetUp() override {
        FreshAppTest::SetUp();
        g_app.slaveAddress = 0x50;
        RecreateI2cHandle(1);
        ASSERT_NE(g_app.handle, nullptr);
        Bus().calls.clear();
    }
    // The operation left the bus closed: it opens again.
    void expectClosed() {
        // I2cOpen returns 0 on a handle that is already open, so a 1 proves the operation closed
        // it. Closing again lets the test go on with further operations.
        EXPECT_EQ(I2cOpen(g_app.handle), 1);
        I2cClose(g_app.handle);
    }
    // The reference points into the recorded vector, so it holds only until the transfers are
    // cleared or another one is recorded. With no transfer at all, at(0) throws and the test fails
    // instead of reading past the end.
    const i2c_testing::RecordedTransfer& onlyTransfer() {
        EXPECT_EQ(Bus().transfers.size(), 1u);
        return Bus().transfers.at(0);
    }
};

// On success ConfigureTransfer hands over an open bus, ready for a transfer, which is why the
// second open is refused with 0 and the test has to close the handle itself.
TEST_F(BusOperations, ConfigureTransferSetsTheTransferParameters) {
    g_app.settings.slaveAddrSize = 10;
    g_app.settings.speed = 400000;
    g_app.registerAddrLE = 1;
    ASSERT_EQ(ConfigureTransfer(), 1);
    EXPECT_EQ(I2cOpen(g_app.handle), 0);  // left open
    DWORD value = 0;
    I2cGetParam(g_app.handle, I2cParamSlaveAddrSize, &value);
    EXPECT_EQ(value, 10u);
    I2cGetParam(g_app.handle, I2cParamRegisterAddrSize, &value);
    EXPECT_EQ(value, 0u);
    I2cGetParam(g_app.handle, I2cParamRegisterAddrLE, &value);
    EXPECT_EQ(value, 1u);
    I2cGetParam(g_app.handle, I2cParamBitRateHz, &value);
    EXPECT_EQ(value, 400000u);
    I2cClose(g_app.handle);
}

// The two failures differ in how far they get. A refused bit rate comes after the open, so a close
// must follow; a refused open leaves nothing to close, and the log ends there.
TEST_F(BusOperations, ConfigureTransferFailuresLeaveTheBusClosed) {
    Bus().refusedBitRate = 100000;
    EXPECT_EQ(ConfigureTransfer(), 0);
    EXPECT_THAT(Bus().calls, ElementsAre("open", "close"));
    expectClosed();

    Bus().openSucceeds = false;
    // The first half and expectClosed() have left entries in the log, which would spoil the exact
    // comparison below.
    Bus().calls.clear();
    EXPECT_EQ(ConfigureTransfer(), 0);
    EXPECT_THAT(Bus().calls, ElementsAre("open"));
}

// Parameters applied for a transfer belong to the handle. The operations here ran at 400000 and
// used slave address 0x50, yet a recreated handle reads 100000 and 0 again; a value stored outside
// the handle would show up in it.
TEST_F(BusOperations, NothingReachesTheRegistry) {
    g_app.settings.speed = 400000;
    DWORD value = 0;
    WriteRegister(0x10, 1);
    ReadRegister(0x10, &value);
    ScanBusOnConsole();
    RecreateI2cHandle(1);
    I2cGetParam(g_app.handle, I2cParamBitRateHz, &value);
    EXPECT_EQ(value, 100000u);
    I2cGetParam(g_app.handle, I2cParamSlaveAddr, &value);
    EXPECT_EQ(value, 0u);
}

// One register write and what must appear on the bus. The expected registerAddrSize is in bits:
// offsetWidth codes 0 to 4 give 0, 8, 16, 24 and 32, and the unknown code 7 gives 0.
struct WriteCase {
    const char* name;
    LONG offsetWidth;
    LONG dataWidth;
    DWORD dataLE;
    WORD registerAddress;
    DWORD value;
    DWORD registerAddrSize;
    std::vector<BYTE> bus;  // register address bytes, then data
};

// GoogleTest finds this function by argument type and prints the case's name rather than a dump of
// its raw bytes.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from the GoogleTest base class, so only the parameter interface is
// added; TestWithParam would bring in that base a second time.
class WriteRegisterOrder : public BusOperations, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteRegisterOrder, ReachesTheBackEnd) {
    const WriteCase& c = GetParam();
    g_app.settings.offsetWidth = c.offsetWidth;
    g_app.settings.dataWidth = c.dataWidth;
    g_app.dataLE = c.dataLE;
    EXPECT_EQ(WriteRegister(c.registerAddress, c.value), 1);
    const i2c_testing::RecordedTransfer& transfer = onlyTransfer();
    EXPECT_EQ(transfer.params.slaveAddr, 0x50u);
    EXPECT_EQ(transfer.params.registerAddrSize, c.registerAddrSize);
    EXPECT_THAT(transfer.BusBytes(), ElementsAreArray(c.bus));
    expectClosed();
}

// Data widths 0 to 4 send that many low bytes of the value: 0x1FF at width 1 goes out as 0xFF.
// Widths outside that range, here 255 and -1, send four. With dataLE set, 0x1234 leaves as 0x34,
// 0x12. The register is 16 bits wide here, so wider address sizes are filled with leading zeros:
// 0x1234 at 24 bits becomes 0x00, 0x12, 0x34.
INSTANTIATE_TEST_SUITE_P(
    Bytes, WriteRegisterOrder,
    ::testing::Values(
        WriteCase{"Width2BigEndian", 1, 2, 0, 0x10, 0x1234, 8, {0x10, 0x12, 0x34}},
        WriteCase{"Width2LittleEndian", 1, 2, 1, 0x10, 0x1234, 8, {0x10, 0x34, 0x12}},
        WriteCase{"Width1KeepsTheLowByte", 1, 1, 0, 0x7F, 0x1FF, 8, {0x7F, 0xFF}},
        WriteCase{"Width3", 1, 3, 0, 0x01, 0xABCDEF, 8, {0x01, 0xAB, 0xCD, 0xEF}},
        WriteCase{"Width4Register16", 2, 4, 0, 0xABCD, 0x11223344, 16, {0xAB, 0xCD, 0x11, 0x22, 0x33, 0x44}},
        WriteCase{"NoRegisterAddress", 0, 2, 0, 0x10, 0x1234, 0, {0x12, 0x34}},
        WriteCase{"Register24", 3, 1, 0, 0x1234, 0x56, 24, {0x00, 0x12, 0x34, 0x56}},
        WriteCase{"Register32", 4, 1, 0, 0x1234, 0x56, 32, {0x00, 0x00, 0x12, 0x34, 0x56}},
        WriteCase{"UnknownWidthCodeSendsNoAddress", 7, 1, 0, 0x10, 0x56, 0, {0x56}},
        WriteCase{"StringModeWidthUsesFourBytes", 1, 255, 0, 0x10, 0x11223344, 8, {0x10, 0x11, 0x22, 0x33, 0x44}},
        WriteCase{"NegativeWidthUsesFourBytes", 1, -1, 1, 0x10, 0x11223344, 8, {0x10, 0x44, 0x33, 0x22, 0x11}},
        WriteCase{"WidthZeroSendsTheRegisterOnly", 1, 0, 0, 0x10, 0x1234, 8, {0x10}}),
    [](const ::testing::TestParamInfo<WriteCase>& testInfo) { return testInfo.param.name; });

// The register address has 32 bits here, unlike the 16 of WriteCase. The size of received doubles
// as the expected transfer length, so a row also states how many bytes its width must ask for.
struct ReadCase {
    const char* name;
    LONG offsetWidth;
    LONG dataWidth;
    DWORD dataLE;
    DWORD registerAddress;
    std::vector<BYTE> received;
    DWORD registerAddrSize;
    std::vector<BYTE> registerBytes;
    DWORD value;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadRegisterOrder : public BusOperations, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadRegisterOrder, AssemblesTheValue) {
    const ReadCase& c = GetParam();
    g_app.settings.offsetWidth = c.offsetWidth;
    g_app.settings.dataWidth = c.dataWidth;
    g_app.dataLE = c.dataLE;
    Bus().readBytes.assign(c.received.begin(), c.received.end());
    // A non-zero start value exposes bytes the read fails to replace: a one-byte read of 0x5A must
    // give 0x5A, not 0xDEADBE5A.
    DWORD value = 0xDEADBEEF;
    EXPECT_EQ(ReadRegister(c.registerAddress, &value), 1);
    EXPECT_EQ(value, c.value);
    const i2c_testing::RecordedTransfer& transfer = onlyTransfer();
    EXPECT_TRUE(transfer.isRead);
    EXPECT_EQ(transfer.length, c.received.size());
    EXPECT_EQ(transfer.params.registerAddrSize, c.registerAddrSize);
    // BusBytes() holds the register bytes followed by the data. Dropping as many bytes from the
    // end as were received leaves the register part: for Width4, six bytes less four are 0x12,
    // 0x34.
    std::vector<BYTE> bus = transfer.BusBytes();
    std::vector<BYTE> registerBytes(bus.begin(), bus.end() - static_cast<std::ptrdiff_t>(c.received.size()));
    EXPECT_THAT(registerBytes, ElementsAreArray(c.registerBytes));
    expectClosed();
}

// The first two rows receive the same bytes, 0xAB then 0xCD, and differ only in dataLE: 0xABCD
// without it, 0xCDAB with it. Width 255 reads four bytes, as it writes four.
INSTANTIATE_TEST_SUITE_P(
    Bytes, ReadRegisterOrder,
    ::testing::Values(ReadCase{"Width2BigEndian", 1, 2, 0, 0x10, {0xAB, 0xCD}, 8, {0x10}, 0xABCD},
                      ReadCase{"Width2LittleEndian", 1, 2, 1, 0x10, {0xAB, 0xCD}, 8, {0x10}, 0xCDAB},
                      ReadCase{"Width1", 1, 1, 0, 0x10, {0x5A}, 8, {0x10}, 0x5A},
                      ReadCase{"Width4", 2, 4, 0, 0x1234, {1, 2, 3, 4}, 16, {0x12, 0x34}, 0x01020304},
                      ReadCase{"NoRegisterAddress", 0, 1, 0, 0x10, {0x77}, 0, {}, 0x77},
                      ReadCase{"Register24", 3, 1, 0, 0x123456, {0x01}, 24, {0x12, 0x34, 0x56}, 0x01},
                      ReadCase{
                          "Register32UsesAll32Bits", 4, 1, 0, 0x12345678, {0x01}, 32, {0x12, 0x34, 0x56, 0x78}, 0x01},
                      ReadCase{"StringModeWidthReadsFourBytes", 1, 255, 0, 0x10, {1, 2, 3, 4}, 8, {0x10}, 0x01020304}),
    [](const ::testing::TestParamInfo<ReadCase>& testInfo) { return testInfo.param.name; });

// Three failures with different effects on the output: a width of 0 and a bus that won't open both
// store 0, while a failed transfer still stores the bytes received. The value is set to 0xDEADBEEF
// before each call, so what is found afterwards must have come from that call.
TEST_F(BusOperations, FailedReadsGiveZeroAndCloseTheBus) {
    DWORD value = 0xDEADBEEF;
    g_app.settings.dataWidth = 0;
    DebugCapture debug;
    EXPECT_EQ(ReadRegister(0x10, &value), 0);
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(debug.Contains("Size is 0"));
    expectClosed();

    g_app.settings.dataWidth = 2;
    Bus().failReads = true;
    value = 0xDEADBEEF;
    Bus().readBytes = {0x12, 0x34};
    EXPECT_EQ(ReadRegister(0x10, &value), 0);
    EXPECT_EQ(value, 0x1234u);  // what arrived is handed back all the same
    expectClosed();

    Bus().failReads = false;
    Bus().openSucceeds = false;
    value = 0xDEADBEEF;
    EXPECT_EQ(ReadRegister(0x10, &value), 0);
    EXPECT_EQ(value, 0u);
}

// A back-end may hand back the count it moved before the slave stopped acknowledging; for the
// program that transfer failed, and why comes with it.
TEST_F(BusOperations, AShortCountIsAFailure) {
    g_app.settings.dataWidth = 2;
    BYTE bytes[3] = {1, 2, 3};
    DWORD value = 0;
    // Each row pairs what the back-end returns with the cause it notes and the cause the program
    // must report. A result of 1 is positive yet short of the bytes asked for, so it counts as a
    // failure. Where the back-end notes no cause, the program reports Unknown, never None.
    const struct {
        LONG result;
        I2cFailureCause noted;
        I2cFailureCause reported;
    } cases[] = {
        {-1, I2cFailureCause::DataNack, I2cFailureCause::DataNack},
        {1, I2cFailureCause::DataNack, I2cFailureCause::DataNack},
        {0, I2cFailureCause::None, I2cFailureCause::Unknown},
        {-2, I2cFailureCause::ArbitrationLost, I2cFailureCause::ArbitrationLost},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        Bus().failWrites = Bus().failReads = true;
        Bus().failedTransferResult = c.result;
        Bus().failureCause = c.noted;
        Bus().failureByte = 1;  // past the register byte: the first data byte
        EXPECT_EQ(WriteRegister(0x10, 0x1234), 0);
        EXPECT_EQ(LastBusFailure().cause, c.reported);
        // WriteString and ReadRegister return 0 on failure. ReadString returns a byte count on
        // success, 3 further down, and -1 on failure.
        EXPECT_EQ(WriteString(0x10, bytes, 3), 0);
        EXPECT_EQ(ReadRegister(0x10, &value), 0);
        EXPECT_EQ(ReadString(0x10, bytes, 3), -1);
        EXPECT_EQ(LastBusFailure().cause, c.reported);
        expectClosed();
    }
    // A transfer that succeeds must also wipe the cause left by the last failing row.
    Bus().failWrites = Bus().failReads = false;
    EXPECT_EQ(WriteRegister(0x10, 0x1234), 1);
    EXPECT_EQ(LastBusFailure().cause, I2cFailureCause::None);
    EXPECT_EQ(ReadString(0x10, bytes, 3), 3);

    // A write's short count includes its register byte: stopped at its last data byte (the
    // third byte after the address), it comes back as the data length, with the cause beside it.
    Bus().onTransfer = [](const i2c_testing::RecordedTransfer&) { I2cNoteFailure(I2cFailureCause::DataNack, 2); };
    // The noted index 2 counts from the register byte: 0 is the register, 1 and 2 are the data
    // bytes. LastBusFailure() counts data bytes only, so it gives 2 - 1 = 1.
    EXPECT_EQ(WriteRegister(0x10, 0x1234), 0);
    EXPECT_EQ(LastBusFailure().cause, I2cFailureCause::DataNack);
    EXPECT_EQ(LastBusFailure().byteIndex, 1u);
}

TEST_F(BusOperations, WithoutHandleEveryOperationFails) {
    // The handle is released before the pointer is cleared, since clearing alone would leave it
    // unreleased.
    I2cDeinit(g_app.handle);
    g_app.handle = nullptr;
    DebugCapture debug;
    DWORD value = 0xDEADBEEF;
    EXPECT_EQ(ReadRegister(0x10, &value), 0);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(WriteRegister(0x10, 1), 0);
    const BYTE bytes[] = {1};
    EXPECT_EQ(WriteString(0x10, bytes, 1), 0);
    EXPECT_TRUE(debug.Contains("handle not initialized"));
    EXPECT_TRUE(Bus().transfers.empty());
    EXPECT_EQ(LastBusFailure().cause, I2cFailureCause::NoSuchInstance);
}

// The length argument decides how many bytes go out, 4 and then 1, although dataWidth stays at 255
// throughout. At width 3 the register 0x0102 gains a leading zero byte.
TEST_F(BusOperations, WriteStringSendsTheBytesBehindTheRegister) {
    const BYTE bytes[] = {0x41, 0x42, 0x0D, 0x0A};
    g_app.settings.offsetWidth = 2;
    g_app.settings.dataWidth = 255;
    EXPECT_EQ(WriteString(0xABCD, bytes, 4), 1);
    EXPECT_THAT(onlyTransfer().BusBytes(), ElementsAre(0xAB, 0xCD, 0x41, 0x42, 0x0D, 0x0A));
    // onlyTransfer() expects exactly one recorded transfer, so the first one is removed before the
    // second write.
    Bus().transfers.clear();
    g_app.settings.offsetWidth = 3;
    EXPECT_EQ(WriteString(0x0102, bytes, 1), 1);
    EXPECT_THAT(onlyTransfer().BusBytes(), ElementsAre(0x00, 0x01, 0x02, 0x41));
    expectClosed();
}

// Turns the scan's callbacks into text in the order they arrive, so one comparison covers both
// their content and their sequence. Addresses appear in decimal: 0x50 is "found 80".
class RecordingScan : public ScanListener {
public:
    void ScanStarted() override { events.push_back("started"); }
    void SlaveFound(DWORD address) override { events.push_back("found " + std::to_string(address)); }
    void ScanCompleted(int found) override { events.push_back("completed " + std::to_string(found)); }
    void ScanFailed(const I2cFailure& failure, DWORD slaveAddr) override {
        std::array<char, 64> text{};
        I2cFormatFailure(failure, slaveAddr, text.data(), text.size());
        events.push_back(std::string("failed: ") + text.data());
    }
    void ScanEnded() override { events.push_back("ended"); }
    std::vector<std::string> events;
};

TEST_F(BusOperations, ScanProbesEveryAddressWithAnAddressOnlyWrite) {
    // 0x07 and 0x78 would answer but lie just outside the scanned range 0x08 to 0x77, so they must
    // not be reported.
    Bus().answering = {0x07, 0x08, 0x50, 0x77, 0x78};
    g_app.settings.offsetWidth = 2;
    g_app.scanAbort = 1;  // a stale abort does not stop a new scan
    RecordingScan scan;
    ScanBus(scan);
    EXPECT_THAT(scan.events, ElementsAre("started", "found 8", "found 80", "found 119", "completed 3", "ended"));
    // 0x77 - 0x08 + 1 is 112 probes, one for each address, whether or not it answers.
    ASSERT_EQ(Bus().transfers.size(), 0x77u - 0x08u + 1u);
    for (std::size_t i = 0; i < Bus().transfers.size(); ++i) {
        const i2c_testing::RecordedTransfer& probe = Bus().transfers[i];
        EXPECT_EQ(probe.params.slaveAddr, 0x08 + i);
        EXPECT_EQ(probe.length, 0u);
        // The size stays 0 although offsetWidth is 2: a probe carries no register bytes and no
        // data.
        EXPECT_EQ(probe.params.registerAddrSize, 0u);
        EXPECT_EQ(probe.params.busResetOnOpen, 1u);
    }
    expectClosed();
}

TEST_F(BusOperations, ScanStopsAtTheAbortFlag) {
    // The flag is raised from within the probe of 0x20. That probe is the last one recorded, and
    // the listener still hears that the scan ended.
    Bus().onTransfer = [](const i2c_testing::RecordedTransfer& t) {
        if (t.params.slaveAddr == 0x20) g_app.scanAbort = 1;
    };
    RecordingScan scan;
    ScanBus(scan);
    EXPECT_EQ(Bus().transfers.back().params.slaveAddr, 0x20u);
    EXPECT_EQ(scan.events.back(), "ended");
    expectClosed();
}

// A scan that fails still reports its start and its end, with the cause between them and no
// completion count. First the open is refused, then there is no handle at all.
TEST_F(BusOperations, AScanThatCannotRunSaysSo) {
    Bus().openSucceeds = false;
    RecordingScan scan;
    ScanBus(scan);
    EXPECT_THAT(scan.events, ElementsAre("started", "failed: the bus could not be opened", "ended"));
    EXPECT_TRUE(Bus().transfers.empty());

    ReleaseAppHandle();
    scan.events.clear();
    ScanBus(scan);
    EXPECT_THAT(scan.events, ElementsAre("started", "failed: no such instance", "ended"));
}

// A bus that became unusable ends the scan as failed; an address the probe may not touch
// (a kernel driver's) is passed over.
TEST_F(BusOperations, ScanEndsWhereTheBusCannotBeProbed) {
    Bus().answering = {0x10, 0x30};
    // The hook changes the cause while a probe is under way. 0x18 is passed over as owned, 0x19
    // restores the normal case, and 0x20 finds the bus held and ends the scan. 0x30 would answer
    // but is never reached, so 0x10 is the only address found.
    Bus().onTransfer = [](const i2c_testing::RecordedTransfer& t) {
        if (t.params.slaveAddr == 0x18) Bus().failureCause = I2cFailureCause::AddressOwned;
        if (t.params.slaveAddr == 0x19) Bus().failureCause = I2cFailureCause::None;
        if (t.params.slaveAddr == 0x20) Bus().failureCause = I2cFailureCause::BusHeld;
    };
    RecordingScan scan;
    ScanBus(scan);
    EXPECT_THAT(scan.events, ElementsAre("started", "found 16", "failed: the bus is held low", "ended"));
    EXPECT_EQ(Bus().transfers.back().params.slaveAddr, 0x20u);
    EXPECT_EQ(LastBusFailure().cause, I2cFailureCause::BusHeld);
    expectClosed();
}

// The console prints nothing but the addresses, as two hexadecimal digits each, with a carriage
// return and line feed after every one.
TEST_F(BusOperations, ConsoleScanPrintsEachAnsweringAddress) {
    Bus().answering = {0x08, 0x50};
    ::testing::internal::CaptureStdout();
    ScanBusOnConsole();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "0x08\r\n0x50\r\n");
}

}  // namespace
