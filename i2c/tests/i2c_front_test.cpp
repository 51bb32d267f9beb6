/*
 * Checks the public I2C calls against the recording back-end: what each returns, which line it
 * logs, what the failure record says and whether the back-end was reached at all. Most tests share
 * a fixture that installs the back-end and releases the handle afterwards; tests needing other
 * back-end options, or none, set up their own scope. Expected log lines include the number printed
 * in the message, so a change to that number in the library breaks them.
 */
#include "i2c.h"
#include "i2c_failure.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "ce/debug.h"
#include "ce/text.h"
#include "recording_backend.h"
#include "state_dir_fixture.h"

namespace {

using i2c_testing::Bus;
using ::testing::ElementsAre;

// logLine(102, "x") gives "I2C Error: LibCmnFn, 102: x" with CR and LF, the whole line as
// DebugCapture returns it.
std::string logLine(int line, const char* message) {
    return "I2C Error: LibCmnFn, " + std::to_string(line) + ": " + message + "\r\n";
}

// The back-end is a member, so it is in place before the test body runs and is removed only after
// TearDown has released the handle. A test that releases the handle itself must set handle_ to
// null, or TearDown would release it again.
class I2cFront : public ce_testing::FreshModuleTest {
protected:
    void TearDown() override {
        if (handle_) I2cDeinit(handle_);
    }
    I2cHandle make(const WCHAR* name = u"I2C1") {
        handle_ = I2cInit(name);
        return handle_;
    }
    // Drops the "create" entry that make() causes. At least one call must have been recorded, or
    // the range would start past the end.
    std::vector<std::string> callsAfterCreate() const {
        return std::vector<std::string>(Bus().calls.begin() + 1, Bus().calls.end());
    }

    i2c_testing::RecordingBackendScope backend_;
    I2cHandle handle_ = nullptr;
};

// The second open returns 0 without a message and without a second "open" at the back-end, and the
// read after it shows that the bus is still usable.
TEST_F(I2cFront, OpenTwiceKeepsTheHandleOpen) {
    I2cHandle h = make();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(I2cOpen(h), 1);
    DebugCapture debug;
    EXPECT_EQ(I2cOpen(h), 0);
    EXPECT_TRUE(debug.Lines().empty());
    BYTE byte = 0;
    EXPECT_EQ(I2cRead(h, &byte, 1), 1);
    EXPECT_THAT(callsAfterCreate(), ElementsAre("open", "read 1"));
}

// Covers both ways of being closed, never opened and closed before. The back-end sees one "close"
// for the three I2cClose calls.
TEST_F(I2cFront, CloseWhenClosedReturnsZeroSilently) {
    I2cHandle h = make();
    DebugCapture debug;
    EXPECT_EQ(I2cClose(h), 0);
    EXPECT_TRUE(debug.Lines().empty());
    EXPECT_EQ(I2cOpen(h), 1);
    EXPECT_EQ(I2cClose(h), 1);
    EXPECT_EQ(I2cClose(h), 0);
    EXPECT_THAT(callsAfterCreate(), ElementsAre("open", "close"));
}

// The back-end must see "close" before "release", and the implied close is announced in the log.
TEST_F(I2cFront, DeinitWhileOpenClosesFirst) {
    I2cHandle h = make();
    ASSERT_EQ(I2cOpen(h), 1);
    DebugCapture debug;
    EXPECT_EQ(I2cDeinit(h), 1);
    handle_ = nullptr;
    EXPECT_THAT(debug.Lines(), ElementsAre(logLine(102, "Port still open, calling Close()")));
    EXPECT_THAT(callsAfterCreate(), ElementsAre("open", "close", "release"));
    // The freed handle is refused, not used.
    EXPECT_EQ(I2cOpen(h), 0);
    EXPECT_TRUE(debug.Contains("invalid handle"));
}

// The return value is the back-end's answer, not a sign that the handle survived: even after a 0
// the handle is gone.
TEST_F(I2cFront, DeinitReturnsTheBackEndsRelease) {
    I2cHandle h = make();
    Bus().releaseResult = FALSE;
    EXPECT_EQ(I2cDeinit(h), 0);
    handle_ = nullptr;
    EXPECT_EQ(I2cOpen(h), 0);  // freed all the same
}

// One row of the transfer table. When message is null, line is not looked at and the log must be
// empty.
struct TransferCase {
    const char* name;
    bool open;
    bool isRead;
    bool nullBuffer;
    DWORD length;
    LONG result;
    const char* message;  // expected line, or null for none
    int line;
    bool reachesBackend;
    I2cFailureCause cause;  // what the thread's failure record says afterwards
};

// GoogleTest finds this by its name and prints the case name in failure messages instead of the
// raw bytes of the struct.
void PrintTo(const TransferCase& c, std::ostream* os) { *os << c.name; }

class I2cTransferChecks : public I2cFront, public ::testing::WithParamInterface<TransferCase> {};

TEST_P(I2cTransferChecks, ResultMessageAndBackEnd) {
    const TransferCase& c = GetParam();
    I2cHandle h = make();
    if (c.open) { ASSERT_EQ(I2cOpen(h), 1); }
    // Four bytes is the largest length in the table; a longer case needs a larger buffer here.
    std::array<BYTE, 4> buffer{};
    BYTE* data = c.nullBuffer ? nullptr : buffer.data();
    DebugCapture debug;
    LONG result = c.isRead ? I2cRead(h, data, c.length) : I2cWrite(h, data, c.length);
    EXPECT_EQ(result, c.result);
    if (c.message) {
        EXPECT_THAT(debug.Lines(), ElementsAre(logLine(c.line, c.message)));
    } else {
        EXPECT_TRUE(debug.Lines().empty());
    }
    // Counting transfers shows that a refused call stops in the front and that an accepted one is
    // passed on exactly once.
    EXPECT_EQ(Bus().transfers.size(), c.reachesBackend ? 1u : 0u);
    EXPECT_EQ(I2cLastFailure().cause, c.cause);
}

// A read with both a null buffer and length 0 reports the size, so the size is judged first. A
// closed port gives 0 where bad arguments give -1. An empty write with a null buffer is valid: it
// reaches the back-end and returns 0, the number of bytes written.
INSTANTIATE_TEST_SUITE_P(
    Discipline, I2cTransferChecks,
    ::testing::Values(
        TransferCase{"ReadNullBuffer", true, true, true, 2, -1, "Pointer is NULL", 175, false,
                     I2cFailureCause::BadRequest},
        TransferCase{"ReadLengthZero", true, true, false, 0, -1, "Size is 0", 177, false, I2cFailureCause::BadRequest},
        TransferCase{"ReadNullBufferLengthZero", true, true, true, 0, -1, "Size is 0", 177, false,
                     I2cFailureCause::BadRequest},
        TransferCase{"ReadClosed", false, true, false, 2, 0, "Port not Opened", 186, false, I2cFailureCause::NotOpen},
        TransferCase{"ReadOpen", true, true, false, 2, 2, nullptr, 0, true, I2cFailureCause::None},
        TransferCase{"WriteNullBuffer", true, false, true, 3, -1, "Pointer is NULL", 209, false,
                     I2cFailureCause::BadRequest},
        TransferCase{"WriteClosed", false, false, false, 1, 0, "Port not Opened", 221, false, I2cFailureCause::NotOpen},
        TransferCase{"WriteAddressOnly", true, false, true, 0, 0, nullptr, 0, true, I2cFailureCause::None},
        TransferCase{"WriteOpen", true, false, false, 4, 4, nullptr, 0, true, I2cFailureCause::None}),
    [](const ::testing::TestParamInfo<TransferCase>& testInfo) { return testInfo.param.name; });

// An address that does not fit its width would lose its top bits on the wire and reach another
// slave (0xD0 as 7 bits is 0x50): every transfer refuses it before its back-end is called.
TEST_F(I2cFront, AnAddressWiderThanItsSizeIsRefusedBeforeTheBackEnd) {
    struct Case {
        DWORD size;
        DWORD address;
        bool sent;
    };
    // Both sides of each limit are covered: 0x7F is the last 7-bit address and 0x80 the first too
    // wide, as 0x3FF and 0x400 are for 10 bits. 0x150 needs nine bits and so passes at width 10.
    constexpr Case cases[] = {{7, 0x7F, true},   {7, 0x80, false},   {7, 0xD0, false},  {7, 0xFFFFFFFF, false},
                              {10, 0x3FF, true}, {10, 0x6A5, false}, {10, 0x150, true}, {10, 0x400, false}};
    I2cHandle h = make();
    ASSERT_EQ(I2cOpen(h), 1);
    BYTE byte = 0x5A;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size << "-bit 0x" << std::hex << c.address);
        // The setters accept a width and an address that do not go together, in whatever order
        // they come; the pair is judged only when a transfer starts.
        ASSERT_EQ(I2cSetParam(h, I2cParamSlaveAddrSize, c.size, TRUE), 1);
        ASSERT_EQ(I2cSetParam(h, I2cParamSlaveAddr, c.address, TRUE), 1);
        Bus().transfers.clear();
        DebugCapture debug;
        // A braced list is evaluated from left to right, so the write, the read and the probe log
        // in this order. The failure record read afterwards is the one the probe left.
        const LONG results[] = {I2cWrite(h, &byte, 1), I2cRead(h, &byte, 1), I2cProbe(h)};
        EXPECT_EQ(I2cLastFailure().cause, c.sent ? I2cFailureCause::None : I2cFailureCause::AddressTooWide);
        EXPECT_EQ(Bus().transfers.size(), c.sent ? 3u : 0u);
        if (c.sent) {
            // The three ones differ in meaning: one byte written, one byte read, and a slave that
            // answered the probe.
            EXPECT_THAT(results, ElementsAre(1, 1, 1));
            EXPECT_TRUE(debug.Lines().empty());
            continue;
        }
        EXPECT_THAT(results, ElementsAre(-1, -1, -1));
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(c.address));
        const std::string tail = std::string(": Slave address ") + hex + " does not fit " + std::to_string(c.size) +
            " bits, nothing sent\r\n";
        // The probe logs the same number as the write, 223, because it takes the write's path. For
        // 0xD0 at 7 bits the text ends in "Slave address 0xD0 does not fit 7 bits, nothing sent".
        EXPECT_THAT(debug.Lines(),
                    ElementsAre("I2C Error: LibCmnFn, 223" + tail, "I2C Error: LibCmnFn, 188" + tail,
                                "I2C Error: LibCmnFn, 223" + tail));
    }
}

// The record follows the latest call: a successful open resets it to None, opening an open bus is
// a BadRequest, and a null handle counts as NotOpen. The return value is 0 for all three failures,
// so only the record tells them apart.
TEST_F(I2cFront, AFailedOpenTellsWhy) {
    I2cHandle h = make();
    Bus().openSucceeds = false;
    EXPECT_EQ(I2cOpen(h), 0);
    EXPECT_EQ(I2cLastFailure().cause, I2cFailureCause::OpenFailed);
    Bus().openSucceeds = true;
    EXPECT_EQ(I2cOpen(h), 1);
    EXPECT_EQ(I2cLastFailure().cause, I2cFailureCause::None);
    EXPECT_EQ(I2cOpen(h), 0);
    EXPECT_EQ(I2cLastFailure().cause, I2cFailureCause::BadRequest);
    EXPECT_EQ(I2cOpen(nullptr), 0);
    EXPECT_EQ(I2cLastFailure().cause, I2cFailureCause::NotOpen);
}

TEST(I2cFailureText, NamesTheCauseAndTheAddress) {
    struct Case {
        I2cFailure failure;
        const char* text;
    };
    // The byte index shows up in the text only for the data and register causes; the address
    // causes leave it out.
    const Case cases[] = {
        {{I2cFailureCause::AddressNack, 0}, "no acknowledge at address 0x50"},
        {{I2cFailureCause::DataNack, 2}, "no acknowledge at data byte 2 from 0x50"},
        {{I2cFailureCause::AddressOwned, 0}, "address 0x50 is owned by a kernel driver"},
        {{I2cFailureCause::RegisterNack, 1}, "no acknowledge at register-address byte 1 from 0x50"},
    };
    for (const Case& c : cases) {
        std::array<char, 64> text{};
        std::size_t length = I2cFormatFailure(c.failure, 0x50, text.data(), text.size());
        EXPECT_STREQ(text.data(), c.text);
        EXPECT_EQ(length, std::strlen(c.text));
    }
    // Eight bytes hold seven characters and the terminator. The length returned is that of the
    // shortened text, not of the full message.
    std::array<char, 8> small{};
    EXPECT_EQ(I2cFormatFailure({I2cFailureCause::AddressNack, 0}, 0x50, small.data(), small.size()), 7u);
    EXPECT_STREQ(small.data(), "no ackn");
}

// Uses its own scope because the fixture's back-end accepts empty writes. With refuseEmptyWrite
// set, the same call that returns 0 in the transfer table returns -1, logs "Size is 0" and is not
// passed on.
TEST(I2cFrontEmptyWrite, BackEndsThatRefuseItGetNoCall) {
    ce_testing::TempStateDir state;
    i2c_testing::RecordingBackendScope backend({.keepOpenWhenCloseFails = false, .refuseEmptyWrite = true});
    I2cHandle h = I2cInit(u"I2C1");
    ASSERT_EQ(I2cOpen(h), 1);
    DebugCapture debug;
    EXPECT_EQ(I2cWrite(h, nullptr, 0), -1);
    EXPECT_THAT(debug.Lines(), ElementsAre(logLine(212, "Size is 0")));
    EXPECT_TRUE(Bus().transfers.empty());
    I2cDeinit(h);
}

// On a closed bus the probe fails with -1 and reaches no back-end, which is why only two empty
// writes are recorded. With 0x50 alone answering, 0x50 gives 1; at 0x51 the failed write becomes
// 0, meaning nobody there, not an error.
TEST_F(I2cFront, ProbeIsAnAddressOnlyWriteOnAnOpenBus) {
    I2cHandle h = make();
    EXPECT_EQ(I2cProbe(h), -1);
    EXPECT_EQ(I2cLastFailure().cause, I2cFailureCause::NotOpen);
    ASSERT_EQ(I2cOpen(h), 1);
    Bus().answering = {0x50};
    for (DWORD address : {0x50u, 0x51u}) {
        ASSERT_EQ(I2cSetParam(h, u"SlaveAddr", address, TRUE), 1);
        EXPECT_EQ(I2cProbe(h), address == 0x50 ? 1 : 0) << address;
    }
    EXPECT_THAT(callsAfterCreate(), ElementsAre("open", "write 0", "write 0"));
}

// A back-end names a refused byte by its place after the address; the caller hears whether it
// was a register-address byte or which of its own data bytes.
TEST_F(I2cFront, ARefusedByteIsARegisterByteOrADataByteOfTheCallers) {
    I2cHandle h = make();
    ASSERT_EQ(I2cOpen(h), 1);
    // Sixteen bits make two register bytes, so places 0 and 1 are register bytes and the caller's
    // data starts at place 2. Place 4 is therefore heard as data byte 4 - 2 = 2.
    ASSERT_EQ(I2cSetParam(h, u"RegisterAddrSize", 16, TRUE), 1);
    Bus().failWrites = true;
    Bus().failureCause = I2cFailureCause::DataNack;
    const struct {
        DWORD place;
        I2cFailure heard;
    } cases[] = {
        {0, {I2cFailureCause::RegisterNack, 0}},
        {1, {I2cFailureCause::RegisterNack, 1}},
        {2, {I2cFailureCause::DataNack, 0}},
        {4, {I2cFailureCause::DataNack, 2}},
    };
    std::array<BYTE, 4> data{};
    for (const auto& c : cases) {
        Bus().failureByte = c.place;
        EXPECT_EQ(I2cWrite(h, data.data(), 4), -1);
        EXPECT_EQ(I2cLastFailure().cause, c.heard.cause) << c.place;
        EXPECT_EQ(I2cLastFailure().byteIndex, c.heard.byteIndex) << c.place;
    }
}

// For each parameter, 5 is set while closed and 6 is refused while open; reading 5 after the close
// proves that the refused value was not kept for later. The bit rate stays changeable throughout.
// Each round ends closed, so that the next parameter can be set.
TEST_F(I2cFront, PinsAndBusResetOnlyBeforeOpen) {
    I2cHandle h = make();
    for (const WCHAR* name : {I2cParamIoScl, I2cParamIoSda, I2cParamBusResetOnOpen}) {
        EXPECT_EQ(I2cSetParam(h, name, 5, TRUE), 1);
        ASSERT_EQ(I2cOpen(h), 1);
        DebugCapture debug;
        EXPECT_EQ(I2cSetParam(h, name, 6, TRUE), 0);
        std::string quoted = "\"" + Utf16ToUtf8(name) + "\" parameter can only be set before Open()";
        EXPECT_TRUE(debug.Contains(quoted)) << quoted;
        EXPECT_EQ(I2cSetParam(h, I2cParamBitRateHz, 400000, TRUE), 1);  // free while open
        ASSERT_EQ(I2cClose(h), 1);
        DWORD value = 0;
        EXPECT_EQ(I2cGetParam(h, name, &value), 4u);
        EXPECT_EQ(value, 5u);
    }
}

// Names match without regard to case, as "bitratehz" and "SLAVEADDR" show. I2cGetParam returns the
// size of the value, 4 bytes, and 0 for an unknown name or a null target.
TEST_F(I2cFront, ParametersByNameWithTheBackEndsHook) {
    I2cHandle h = make();
    DWORD value = 0;
    EXPECT_EQ(I2cGetParam(h, u"bitratehz", &value), 4u);
    EXPECT_EQ(value, 100000u);  // the back-end's default
    // The back-end's hook can veto a value, and the setter then returns 0, just as it does for an
    // unknown name.
    Bus().refusedBitRate = 12345;
    EXPECT_EQ(I2cSetParam(h, I2cParamBitRateHz, 12345, TRUE), 0);
    EXPECT_EQ(I2cSetParam(h, u"SLAVEADDR", 0x50, TRUE), 1);
    EXPECT_EQ(I2cGetParam(h, I2cParamSlaveAddr, &value), 4u);
    EXPECT_EQ(value, 0x50u);
    EXPECT_EQ(I2cGetParam(h, I2cParamSlaveAddr, nullptr), 0u);
    DebugCapture debug;
    EXPECT_EQ(I2cSetParam(h, u"NoSuchParam", 1, TRUE), 0);
    EXPECT_EQ(I2cGetParam(h, u"NoSuchParam", &value), 0u);
    EXPECT_TRUE(debug.Contains("Unknown parameter \"NoSuchParam\""));
}

// The last argument of I2cSetParam is the do-not-store flag. The bit rate set with FALSE outlives
// the handle and replaces the back-end's default of 100000 at the next init; the width set with
// TRUE is lost and falls back to the default of 7.
TEST_F(I2cFront, StoredValuesComeBackAtInitOnlyWithoutTheDoNotStoreFlag) {
    I2cHandle h = make(u"I2C2");
    EXPECT_EQ(I2cSetParam(h, I2cParamBitRateHz, 400000, FALSE), 1);
    EXPECT_EQ(I2cSetParam(h, I2cParamSlaveAddrSize, 10, TRUE), 1);
    // The first handle is released here because make() overwrites handle_, and TearDown would then
    // see only the second.
    I2cDeinit(h);
    h = make(u"I2C2");
    DWORD value = 0;
    I2cGetParam(h, I2cParamBitRateHz, &value);
    EXPECT_EQ(value, 400000u);
    I2cGetParam(h, I2cParamSlaveAddrSize, &value);
    EXPECT_EQ(value, 7u);
}

// When creation fails, the back-end gets neither "open" nor "release" afterwards.
TEST_F(I2cFront, FailedCreateGivesNoHandle) {
    Bus().createSucceeds = false;
    EXPECT_EQ(make(), nullptr);
    EXPECT_THAT(Bus().calls, ElementsAre("create I2C1"));
}

// By default a failed close still marks the bus closed: the first call reports the failure, and
// the second returns 0 without asking the back-end.
TEST_F(I2cFront, FailedCloseClearsTheFlagUnlessTheBackEndKeepsIt) {
    I2cHandle h = make();
    ASSERT_EQ(I2cOpen(h), 1);
    Bus().closeSucceeds = false;
    EXPECT_EQ(I2cClose(h), 0);
    EXPECT_EQ(I2cClose(h), 0);  // already closed: the back-end is not asked again
    EXPECT_THAT(callsAfterCreate(), ElementsAre("open", "close"));
}

// With keepOpenWhenCloseFails the bus stays open after the failed close, so the read still works
// and the close can be repeated once the back-end agrees.
TEST(I2cFrontKeepOpen, FailedCloseLeavesTheBusOpen) {
    ce_testing::TempStateDir state;
    i2c_testing::RecordingBackendScope backend({.keepOpenWhenCloseFails = true, .refuseEmptyWrite = false});
    I2cHandle h = I2cInit(u"I2C1");
    ASSERT_EQ(I2cOpen(h), 1);
    Bus().closeSucceeds = false;
    EXPECT_EQ(I2cClose(h), 0);
    BYTE byte = 0;
    EXPECT_EQ(I2cRead(h, &byte, 1), 1);
    Bus().closeSucceeds = true;
    EXPECT_EQ(I2cClose(h), 1);
    I2cDeinit(h);
}

// Two refusals with different messages: a null handle is "not initialized", while a pointer that
// I2cInit did not return, here a zeroed block of 64 DWORDs, is "invalid".
TEST_F(I2cFront, InvalidHandlesAreRefused) {
    DebugCapture debug;
    EXPECT_EQ(I2cOpen(nullptr), 0);
    EXPECT_TRUE(debug.Contains("handle not initialized"));
    BYTE byte = 0;
    EXPECT_EQ(I2cRead(nullptr, &byte, 1), 0);
    EXPECT_EQ(I2cWrite(nullptr, &byte, 1), 0);
    EXPECT_EQ(I2cDeinit(nullptr), 0);
    std::array<DWORD, 64> notAHandle{};
    EXPECT_EQ(I2cSetParam(notAHandle.data(), I2cParamSlaveAddr, 1, TRUE), 0);
    EXPECT_TRUE(debug.Contains("invalid handle"));
}

// Without a back-end, reads and writes return -1 even for a null handle, where a family with a
// back-end gives 0. The arguments are not examined either: a null buffer with length 0 logs
// nothing.
TEST(I2cFrontNoBackEnd, FamiliesWithoutBackEndGetNoHandleAndNoMessage) {
    ce_testing::TempStateDir state;
    i2c_testing::NoBackendScope none;
    DebugCapture debug;
    BYTE byte = 0;
    DWORD value = 0;
    EXPECT_EQ(I2cInit(u"I2C1"), nullptr);
    EXPECT_EQ(I2cRead(nullptr, &byte, 1), -1);
    EXPECT_EQ(I2cRead(nullptr, nullptr, 0), -1);
    EXPECT_EQ(I2cWrite(nullptr, &byte, 0), -1);
    EXPECT_EQ(I2cOpen(nullptr), 0);
    EXPECT_EQ(I2cClose(nullptr), 0);
    EXPECT_EQ(I2cDeinit(nullptr), 0);
    EXPECT_EQ(I2cSetParam(nullptr, I2cParamSlaveAddr, 1, TRUE), 0);
    EXPECT_EQ(I2cGetParam(nullptr, I2cParamSlaveAddr, &value), 0u);
    EXPECT_TRUE(debug.Lines().empty());
}

TEST(I2cVersionQuery, FillsTheRecordOrLogsANullPointer) {
    ce_testing::TempStateDir state;
    // The fields start at 9, which is none of the expected values, so each check proves that the
    // field was really written.
    I2cVersion version{9, 9, 9};
    I2cGetVersion(&version);
    EXPECT_EQ(version.major, 2u);
    EXPECT_EQ(version.minor, 6u);
    EXPECT_EQ(version.build, 0u);
    DebugCapture debug;
    I2cGetVersion(nullptr);
    EXPECT_THAT(debug.Lines(), ElementsAre(logLine(301, "Version pointer is NULL")));
}

}  // namespace
