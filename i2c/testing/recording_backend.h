// A back-end for tests: it keeps no hardware, records every call and every transfer with the
// parameters it was made with, and answers as the test tells it to. RecordingBackendScope puts
// it in place for every processor family while it exists.
#pragma once

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ce/types.h"
#include "i2c_backend.h"
#include "i2c_failure.h"

namespace i2c_testing {

struct RecordedTransfer {
    bool isRead = false;
    std::u16string instanceName;
    I2cBusParams params{};   // the handle's parameters at the transfer
    std::vector<BYTE> data;  // bytes written, or bytes handed back by a read
    DWORD length = 0;        // length asked for

    // What the bus would carry after the address: the register address in its byte order
    // (RegisterAddrSize / 8 bytes, most significant first unless RegisterAddrLE), then data.
    std::vector<BYTE> BusBytes() const;
};

struct RecordingBus {
    // Answers.
    bool createSucceeds = true;
    bool openSucceeds = true;
    bool closeSucceeds = true;
    BOOL releaseResult = TRUE;
    LONG failedTransferResult = -1;
    bool failReads = false;
    bool failWrites = false;
    I2cFailureCause failureCause = I2cFailureCause::None;  // noted by a failing transfer
    DWORD failureByte = 0;       // and its byte, by its place after the address (register bytes included)
    std::deque<BYTE> readBytes;  // handed out by reads; missing bytes read as 0xFF
    std::set<DWORD> answering;   // slave addresses that acknowledge; empty: all do
    DWORD refusedBitRate = 0;    // the before-set hook refuses this BitRateHz value
    std::function<void(const RecordedTransfer&)> onTransfer;

    // Records.
    std::vector<std::string> calls;  // "create I2C1", "open", "close", "release", "read 2", "write 0"
    std::vector<RecordedTransfer> transfers;
};

// The one bus of the recording back-end, emptied by each RecordingBackendScope.
RecordingBus& Bus();

class RecordingBackendScope {
public:
    struct Options {
        bool keepOpenWhenCloseFails = false;
        bool refuseEmptyWrite = false;
    };
    RecordingBackendScope() : RecordingBackendScope(Options{}) {}
    explicit RecordingBackendScope(Options options);
    ~RecordingBackendScope();
    RecordingBackendScope(const RecordingBackendScope&) = delete;
    RecordingBackendScope& operator=(const RecordingBackendScope&) = delete;

private:
    I2cBackendOps ops_;
    std::vector<const I2cBackendOps*> previous_;
};

// Removes every family's back-end while it exists, as on a module the library does not know.
class NoBackendScope {
public:
    NoBackendScope();
    ~NoBackendScope();
    NoBackendScope(const NoBackendScope&) = delete;
    NoBackendScope& operator=(const NoBackendScope&) = delete;

private:
    std::vector<const I2cBackendOps*> previous_;
};

}  // namespace i2c_testing
