// The resource-manager bus of the Tegra modules (log source NvI2C).
#include "nv_i2c.h"

#include <array>
#include <atomic>
#include <cstring>

#include "ce/debug.h"
#include "ce/modules.h"
#include "cpu_id.h"
#include "i2c_failure.h"
#include "liblog.h"

namespace nv_i2c {

namespace {

constexpr DWORD kWaitMs = 1000;
constexpr DWORD kMaxTransferBytes = 10;  // the register byte and at most nine data bytes
constexpr DWORD kReadRegisterFlags = 6;  // the register byte that opens a read
constexpr DWORD kReadFlags = 9;
constexpr DWORD kWriteFlags = 2;

struct SocModule {
    DWORD socId;
    DWORD module;
    DWORD instance;
};
// The id must match a row exactly: 0x412FC09 selects module 12, instance 4, and an id in neither
// row stops the set-up before the library is loaded.
constexpr std::array<SocModule, 2> kSocModules{{{0x411FC09, 13, 0}, {0x412FC09, 12, 4}}};

// The entry points, one set for the process; each set-up that loads the library replaces them.
struct EntryPoints {
    std::atomic<PFN_NvRmOpen> open;
    std::atomic<PFN_NvRmClose> close;
    std::atomic<PFN_NvRmI2cOpen> i2cOpen;
    std::atomic<PFN_NvRmI2cClose> i2cClose;
    std::atomic<PFN_NvRmI2cTransaction> transaction;
};
EntryPoints entryPoints;

// With a null library the slot is set to null and the name is logged, so a failed load logs five
// lines and leaves no address from an earlier set-up behind.
template <typename Fn>
void Bind(HMODULE library, const char16_t* name, const char* narrowName, std::atomic<Fn>& slot) {
    Fn entry = library ? reinterpret_cast<Fn>(GetProcAddressW(library, name)) : nullptr;
    slot.store(entry, std::memory_order_relaxed);
    if (!entry) LibLog(LogError, "I2C", "NvI2C", 36, "Failed to get address of %s", narrowName);
}

// The relaxed load yields a whole pointer but no ordering between slots, so callers copy it to a
// local and test that copy before calling it.
template <typename Fn>
Fn Entry(const std::atomic<Fn>& slot) {
    return slot.load(std::memory_order_relaxed);
}

const SocModule* ModuleOfSoc() {
    DWORD soc = CpuGetSocId();
    for (const SocModule& row : kSocModules) {
        if (row.socId == soc) return &row;
    }
    return nullptr;
}

// The 7-bit address moves up one bit, so 0x50 is passed as 0xA0. Bit 0 stays clear for reads too;
// only the flags tell a read from a write.
NvRmI2cTransactionInfo Record(DWORD flags, DWORD bytes, DWORD slaveAddr) { return {flags, bytes, slaveAddr << 1, 0}; }

// The records share the one data buffer, and dataBytes is the sum of their byte counts. The rate
// is cut to whole kHz: 100000 becomes 100, 399999 becomes 399, and below 1000 it becomes 0.
DWORD Transaction(const Fields& fields, DWORD bitRateHz, BYTE* data, DWORD dataBytes, NvRmI2cTransactionInfo* records,
                  DWORD count) {
    PFN_NvRmI2cTransaction transaction = Entry(entryPoints.transaction);
    if (!transaction || !fields.i2c) return kNotAvailable;
    return transaction(fields.i2c, 0, kWaitMs, bitRateHz / 1000, data, dataBytes, records, count);
}

}  // namespace

// Each step depends on the one before: SoC row, library, entry points, device, I2C handle. A
// failure after the load leaves the library in fields, where NvI2cRelease finds it.
DWORD NvI2cSetup(Fields& fields) {
    const SocModule* soc = ModuleOfSoc();
    if (!soc) {
        NKDbgPrintfW(u"Unknown CPU ID\n\r");
        return kUnknownSoc;
    }
    // A failed load leaves this field null, so the next set-up tries again.
    if (!fields.library) {
        fields.library = LoadLibraryW(u"libnvrm.dll");
        Bind(fields.library, u"NvRmOpen", "NvRmOpen", entryPoints.open);
        Bind(fields.library, u"NvRmClose", "NvRmClose", entryPoints.close);
        Bind(fields.library, u"NvRmI2cOpen", "NvRmI2cOpen", entryPoints.i2cOpen);
        Bind(fields.library, u"NvRmI2cClose", "NvRmI2cClose", entryPoints.i2cClose);
        Bind(fields.library, u"NvRmI2cTransaction", "NvRmI2cTransaction", entryPoints.transaction);
    }
    PFN_NvRmOpen open = Entry(entryPoints.open);
    PFN_NvRmClose close = Entry(entryPoints.close);
    PFN_NvRmI2cOpen i2cOpen = Entry(entryPoints.i2cOpen);
    // The two close functions and the transaction are required before anything is opened, so a
    // handle is never obtained that could not be closed again.
    if (!open || !close || !i2cOpen || !Entry(entryPoints.i2cClose) || !Entry(entryPoints.transaction)) {
        return kNotAvailable;
    }
    if (!fields.device) {
        if (DWORD result = open(&fields.device, 0)) return result;
    }
    if (DWORD result = i2cOpen(fields.device, soc->module, soc->instance, &fields.i2c)) {
        // The device is given back and both fields cleared, so NvI2cRelease does not close it a
        // second time and a later set-up opens a new one.
        close(fields.device);
        fields.device = nullptr;
        fields.i2c = nullptr;
        return result;
    }
    return 0;
}

// Nothing to do here: NvI2cSetup has already opened the device and the I2C handle, and they are
// held until NvI2cRelease.
DWORD NvI2cOpen(Fields&) { return 0; }
DWORD NvI2cClose(Fields&) { return 0; }

// Both records work on one buffer, the register byte first and the bytes read after it. For length
// 2 the records cover 1 and 2 bytes, dataBytes is 3, and the answer is copied from data[1] on. A
// failed read leaves the caller's buffer untouched.
DWORD NvI2cRead(Fields& fields, DWORD bitRateHz, DWORD slaveAddr, DWORD registerAddr, DWORD length, BYTE* buffer) {
    if (length > kMaxTransferBytes - 1) return kTooLong;
    std::array<BYTE, kMaxTransferBytes> data{};
    data[0] = static_cast<BYTE>(registerAddr);
    std::array<NvRmI2cTransactionInfo, 2> records{Record(kReadRegisterFlags, 1, slaveAddr),
                                                  Record(kReadFlags, length, slaveAddr)};
    DWORD result = Transaction(fields, bitRateHz, data.data(), length + 1, records.data(), 2);
    if (result == 0 && length) std::memcpy(buffer, data.data() + 1, length);
    return result;
}

DWORD NvI2cWrite(Fields& fields, DWORD bitRateHz, DWORD slaveAddr, DWORD registerAddr, DWORD length,
                 const BYTE* buffer) {
    // Nine is the limit because the register byte takes the tenth place. Testing before the
    // addition also keeps length + 1 from wrapping round.
    if (length > kMaxTransferBytes - 1) return kTooLong;
    std::array<BYTE, kMaxTransferBytes> data{};
    data[0] = static_cast<BYTE>(registerAddr);
    if (length) std::memcpy(data.data() + 1, buffer, length);
    // Register byte and data go out as one record, so three data bytes make a record of four.
    NvRmI2cTransactionInfo record = Record(kWriteFlags, length + 1, slaveAddr);
    return Transaction(fields, bitRateHz, data.data(), length + 1, &record, 1);
}

// The byte read is dropped; only the result counts. A missing slave returns 0 but still leaves
// AddressNack in the failure record.
LONG NvI2cProbe(Fields& fields, DWORD bitRateHz, DWORD slaveAddr) {
    BYTE data = 0;
    NvRmI2cTransactionInfo record = Record(kReadFlags, 1, slaveAddr);
    const DWORD result = Transaction(fields, bitRateHz, &data, 1, &record, 1);
    if (result == 0) return 1;
    NvI2cNoteFailure(result, NvI2cTransfer::Probe);
    return result == NVRM_ERR_I2C_SLAVE_NOT_FOUND ? 0 : -1;
}

// Results not listed here leave the failure record as it was.
void NvI2cNoteFailure(DWORD result, NvI2cTransfer transfer) {
    switch (result) {
        case NVRM_ERR_I2C_SLAVE_NOT_FOUND: I2cNoteFailure(I2cFailureCause::AddressNack); break;
        case NVRM_ERR_I2C_WRITE_FAILED:
            // A read writes one byte, its register byte; for a write the library does not say which
            // byte went unacknowledged, and the failure stays without a cause of its own.
            if (transfer == NvI2cTransfer::Read) I2cNoteFailure(I2cFailureCause::DataNack, 0);
            break;
        case NVRM_ERR_I2C_ARBITRATION: I2cNoteFailure(I2cFailureCause::ArbitrationLost); break;
        case NVRM_ERR_TIMEOUT: I2cNoteFailure(I2cFailureCause::Timeout); break;
        case NVRM_ERR_BAD_PARAMETER:
        case kTooLong: I2cNoteFailure(I2cFailureCause::BadRequest); break;
        case kNotAvailable: I2cNoteFailure(I2cFailureCause::NoSuchInstance); break;
        default: break;
    }
}

// The order matters: the I2C handle belongs to the device, and both close functions live in the
// library, which therefore goes last. Cleared fields make a second call do nothing.
void NvI2cRelease(Fields& fields) {
    PFN_NvRmI2cClose i2cClose = Entry(entryPoints.i2cClose);
    PFN_NvRmClose close = Entry(entryPoints.close);
    if (fields.i2c && i2cClose) i2cClose(fields.i2c);
    fields.i2c = nullptr;
    if (fields.device && close) close(fields.device);
    fields.device = nullptr;
    if (fields.library) FreeLibrary(fields.library);
    fields.library = nullptr;
}

// 0x45004 is also kNotAvailable, so a missing library or entry point prints as an internal error;
// kTooLong and kUnknownSoc get the unknown text.
void NvI2cErrorText(DWORD code) {
    const char16_t* text;
    switch (code) {
        case 0: text = u"\r\nNvI2C:Error: no error"; break;
        case 2: text = u"\r\nNvI2C:Error: parameter values violated"; break;
        case 5: text = u"\r\nNvI2C:Error: timeout"; break;
        case 8: text = u"\r\nNvI2C:Error: last read call is notcompleted"; break;
        case 0x45000: text = u"\r\nNvI2C:Error: I2C read failed"; break;
        case 0x45001: text = u"\r\nNvI2C:Error: I2C write failed"; break;
        case 0x45003: text = u"\r\nNvI2C:Error: I2C Slave not found"; break;
        case 0x45004: text = u"\r\nNvI2C:Error: I2C internal error"; break;
        case 0x45005: text = u"\r\nNvI2C:Error: I2C arbitration failed"; break;
        default: text = u"\r\nNvI2C:Error unknown"; break;
    }
    NKDbgPrintfW(u"%s", text);
}

}  // namespace nv_i2c
