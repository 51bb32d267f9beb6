/*
 * Stands in for a hardware back-end by registering a table of functions for a list of processor
 * families. Each function logs its call in the one RecordingBus and answers from the settings the
 * test put there. A transfer is stored and shown to the onTransfer hook before its success is
 * decided, so failed ones are recorded too. Creating a RecordingBackendScope empties the bus, so a
 * test sets its answers after that.
 */
#include "recording_backend.h"

#include "ce/text.h"
#include "cpu_id.h"

namespace i2c_testing {

namespace {

constexpr int kFamilies[] = {CpuFamilyUnknown, 0, CpuFamilyPxa, CpuFamilyTegra, CpuFamilyVybrid, CpuFamilyImx6,
                             CpuFamilyImx7};

// The cast from ParamHandle relies on the header standing first.
struct RecordingHandle {
    I2cHandleHeader header;
    DWORD tailGuard;
};

constexpr auto kTable = I2cParamTable();

RecordingHandle* asRecording(ParamHandle* handle) { return reinterpret_cast<RecordingHandle*>(handle); }

// The parameters are copied, so later changes to the handle do not alter the record.
RecordedTransfer record(ParamHandle* handle, bool isRead, DWORD length) {
    RecordedTransfer transfer;
    transfer.isRead = isRead;
    transfer.instanceName = handle->instanceName;
    transfer.params = asRecording(handle)->header.bus;
    transfer.length = length;
    return transfer;
}

void finish(RecordedTransfer transfer) {
    Bus().transfers.push_back(transfer);
    if (Bus().onTransfer) Bus().onTransfer(Bus().transfers.back());
}

// With the cause None the thread's failure record is left alone and only the result reports the
// failure.
LONG failure() {
    if (Bus().failureCause != I2cFailureCause::None) I2cNoteFailure(Bus().failureCause, Bus().failureByte);
    return Bus().failedTransferResult;
}

// The defaults are written even when the test makes creation fail.
bool create(ParamHandle* handle) {
    Bus().calls.push_back("create " + Utf16ToUtf8(handle->instanceName));
    I2cBusParams& bus = asRecording(handle)->header.bus;
    bus.bitRateHz = 100000;
    bus.slaveAddrSize = 7;
    bus.registerAddrSize = 8;
    bus.timeout = 1000;
    return Bus().createSucceeds;
}

bool open(ParamHandle*) {
    Bus().calls.push_back("open");
    return Bus().openSucceeds;
}

bool close(ParamHandle*) {
    Bus().calls.push_back("close");
    return Bus().closeSucceeds;
}

BOOL release(ParamHandle*) {
    Bus().calls.push_back("release");
    return Bus().releaseResult;
}

LONG read(ParamHandle* handle, BYTE* buffer, DWORD length) {
    Bus().calls.push_back("read " + std::to_string(length));
    RecordedTransfer transfer = record(handle, true, length);
    // With one queued byte 0x12 and length 2 the caller gets 0x12, 0xFF. A read set to fail still
    // uses up queued bytes.
    for (DWORD i = 0; i < length; ++i) {
        BYTE value = 0xFF;
        if (!Bus().readBytes.empty()) {
            value = Bus().readBytes.front();
            Bus().readBytes.pop_front();
        }
        buffer[i] = value;
        transfer.data.push_back(value);
    }
    finish(transfer);
    return Bus().failReads ? failure() : static_cast<LONG>(length);
}

LONG write(ParamHandle* handle, const BYTE* buffer, DWORD length) {
    Bus().calls.push_back("write " + std::to_string(length));
    RecordedTransfer transfer = record(handle, false, length);
    // An empty write may pass a null buffer: the range is then empty.
    transfer.data.assign(buffer, buffer + length);
    finish(transfer);
    bool answered = Bus().answering.empty() || Bus().answering.count(transfer.params.slaveAddr) != 0;
    return Bus().failWrites || !answered ? failure() : static_cast<LONG>(length);
}

// Returning 0 refuses the new value and 1 lets it through; a refusedBitRate of 0 switches the
// refusal off.
int beforeSet(ParamHandle*, DWORD row, const void* newValue) {
    DWORD value = *static_cast<const DWORD*>(newValue);
    return row == I2cRowBitRateHz && Bus().refusedBitRate != 0 && value == Bus().refusedBitRate ? 0 : 1;
}

}  // namespace

// A 16-bit register address 0x1234 gives 0x12, 0x34, or 0x34, 0x12 with registerAddrLE; size 0
// adds no address bytes.
std::vector<BYTE> RecordedTransfer::BusBytes() const {
    std::vector<BYTE> bytes;
    DWORD addressBytes = params.registerAddrSize / 8;
    for (DWORD i = 0; i < addressBytes; ++i) {
        DWORD byteIndex = params.registerAddrLE ? i : addressBytes - 1 - i;
        bytes.push_back(static_cast<BYTE>(params.registerAddr >> (8 * byteIndex)));
    }
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

RecordingBus& Bus() {
    static RecordingBus bus;
    return bus;
}

RecordingBackendScope::RecordingBackendScope(Options options)
    : ops_{sizeof(RecordingHandle),
           create,
           open,
           close,
           release,
           read,
           write,
           kTable.data(),
           beforeSet,
           options.keepOpenWhenCloseFails,
           options.refuseEmptyWrite} {
    Bus() = RecordingBus{};
    // The previous back-ends are kept in the order of kFamilies, because the destructor pairs them
    // by index. The registered pointer leads into this object, which must therefore outlive its
    // use.
    for (int family : kFamilies) previous_.push_back(I2cReplaceBackend(family, &ops_));
}

RecordingBackendScope::~RecordingBackendScope() {
    for (std::size_t i = 0; i < previous_.size(); ++i) I2cReplaceBackend(kFamilies[i], previous_[i]);
}

NoBackendScope::NoBackendScope() {
    for (int family : kFamilies) previous_.push_back(I2cReplaceBackend(family, nullptr));
}

NoBackendScope::~NoBackendScope() {
    for (std::size_t i = 0; i < previous_.size(); ++i) I2cReplaceBackend(kFamilies[i], previous_[i]);
}

}  // namespace i2c_testing
