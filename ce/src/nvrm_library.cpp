// The resource manager of the Tegra platforms (libnvrm.dll), as far as its I2C service goes:
// a device handle, an I2C handle on the SoC's power I2C controller, and transactions on that
// controller's bus.
//
// Choices of this library (the codes are in ce/nvrm.h):
// - The I2C module and instance name the power I2C controller of the SoC: module 13 instance 0
//   on Tegra 2, module 12 instance 4 on Tegra 3. It is the controller with index 4 of the
//   board; any other module or instance, and a null or closed handle, is a bad parameter.
// - A transaction is one transfer on the bus: each record starts with a START (a repeated
//   START when the record before it had NVRM_I2C_REPEAT_START), sends its address and takes
//   its bytes from the data in order; a record without NVRM_I2C_REPEAT_START ends with a STOP.
//   The records' byte counts must add up to the data bytes.
// - The bus runs at the clock rate asked for (kHz); a bus that stays busy is waited for up to
//   the wait given (ms), then the result is a time-out.
// - An address that is not acknowledged gives "slave not found", a data byte that is not
//   acknowledged "write failed", a lost arbitration its own code; the transfer stops there.
#include <array>
#include <memory>
#include <optional>

#include "bus_wait.h"
#include "ce/board_access.h"
#include "ce/sync.h"
#include "ce/kernel_object.h"
#include "ce/nvrm.h"
#include "ce/outside_library.h"
#include "sim/i2c_bus.h"

namespace {

constexpr unsigned kPowerI2cController = 4;
constexpr DWORD kMaxRecords = 16;

struct PowerI2cModule {
    std::uint32_t socId;  // main ID without its revision
    DWORD module;
    DWORD instance;
};
constexpr std::array<PowerI2cModule, 2> kPowerI2cModules{{{0x411FC09, 13, 0}, {0x412FC09, 12, 4}}};

class DeviceObject : public CeKernelObject {};

class I2cObject : public CeKernelObject {
public:
    explicit I2cObject(sim::I2cBus& onBus) : bus(onBus) {}
    sim::I2cBus& bus;
};

DWORD NvRmOpen(NvRmDeviceHandle* device, DWORD /*deviceId*/) {
    if (!device) return NVRM_ERR_BAD_PARAMETER;
    *device = CeHandleInsert(std::make_shared<DeviceObject>());
    return 0;
}

void NvRmClose(NvRmDeviceHandle device) {
    if (CeHandleLookupAs<DeviceObject>(device)) CloseHandle(device);
}

bool IsPowerI2c(DWORD module, DWORD instance) {
    std::uint32_t socId = CeProfile().mainId >> 4;
    for (const PowerI2cModule& row : kPowerI2cModules) {
        if (row.socId == socId) return row.module == module && row.instance == instance;
    }
    return false;
}

DWORD NvRmI2cOpen(NvRmDeviceHandle device, DWORD module, DWORD instance, NvRmI2cHandle* i2c) {
    if (!i2c || !CeHandleLookupAs<DeviceObject>(device) || !IsPowerI2c(module, instance)) return NVRM_ERR_BAD_PARAMETER;
    sim::I2cBus* bus = sim::FindI2cBus(CeBoard(), kPowerI2cController);
    if (!bus) return NVRM_ERR_I2C_INTERNAL;
    *i2c = CeHandleInsert(std::make_shared<I2cObject>(*bus));
    return 0;
}

void NvRmI2cClose(NvRmI2cHandle i2c) {
    if (CeHandleLookupAs<I2cObject>(i2c)) CloseHandle(i2c);
}

bool ValidRecords(const BYTE* data, DWORD dataBytes, const NvRmI2cTransactionInfo* records, DWORD count) {
    if (!records || count == 0 || count > kMaxRecords || (dataBytes && !data)) return false;
    DWORD total = 0;
    for (DWORD i = 0; i < count; ++i) {
        const NvRmI2cTransactionInfo& record = records[i];
        bool reading = record.Flags & NVRM_I2C_READ;
        bool writing = record.Flags & NVRM_I2C_WRITE;
        if (reading == writing || record.Is10BitAddress || record.Address > 0xFF ||
            record.NumBytes > dataBytes - total) {
            return false;
        }
        total += record.NumBytes;
    }
    return total == dataBytes;
}

DWORD ResultOf(sim::I2cStatus status, bool addressPhase) {
    switch (status) {
        case sim::I2cStatus::Ack: return 0;
        case sim::I2cStatus::Nack: return addressPhase ? NVRM_ERR_I2C_SLAVE_NOT_FOUND : NVRM_ERR_I2C_WRITE_FAILED;
        case sim::I2cStatus::ArbitrationLost: return NVRM_ERR_I2C_ARBITRATION;
        default: return NVRM_ERR_TIMEOUT;
    }
}

// Runs the records with the board's lock held. Nothing when the bus could not be started.
std::optional<DWORD> RunRecords(sim::I2cBus& bus, BYTE* data, const NvRmI2cTransactionInfo* records, DWORD count,
                                std::uint64_t& doneNs) {
    sim::I2cStep step = bus.Start();
    if (step.status == sim::I2cStatus::BusBusy) return std::nullopt;
    DWORD result = ResultOf(step.status, true);
    BYTE* bytes = data;
    for (DWORD i = 0; result == 0 && i < count; ++i) {
        const NvRmI2cTransactionInfo& record = records[i];
        bool reading = record.Flags & NVRM_I2C_READ;
        if (i > 0) {
            bool joined = records[i - 1].Flags & NVRM_I2C_REPEAT_START;
            if (!joined) bus.Stop();
            step = joined ? bus.RepeatedStart() : bus.Start();
            if ((result = ResultOf(step.status, true)) != 0) break;
        }
        step = bus.Address(static_cast<std::uint8_t>((record.Address & 0xFE) | (reading ? 1 : 0)));
        result = ResultOf(step.status, true);
        for (DWORD b = 0; result == 0 && b < record.NumBytes; ++b, ++bytes) {
            if (reading) {
                bool last = b + 1 == record.NumBytes;
                step = bus.ReadByte(!(last && (record.Flags & NVRM_I2C_NACK_LAST)));
                *bytes = step.data;
                // The ninth bit of a byte read is the master's: no error either way.
                if (step.status == sim::I2cStatus::Nack) step.status = sim::I2cStatus::Ack;
            } else {
                step = bus.WriteByte(*bytes);
            }
            result = ResultOf(step.status, false);
        }
    }
    doneNs = step.doneNs;
    // After a lost arbitration the other master owns the bus: no STOP of ours.
    if (result != NVRM_ERR_I2C_ARBITRATION) doneNs = bus.Stop().doneNs;
    return result;
}

DWORD NvRmI2cTransaction(NvRmI2cHandle i2c, DWORD /*pinMap*/, DWORD waitMs, DWORD clockKHz, BYTE* data, DWORD dataBytes,
                         NvRmI2cTransactionInfo* records, DWORD recordCount) {
    auto handle = CeHandleLookupAs<I2cObject>(i2c);
    if (!handle || clockKHz == 0 || !ValidRecords(data, dataBytes, records, recordCount)) return NVRM_ERR_BAD_PARAMETER;
    sim::I2cBus& bus = handle->bus;
    struct Outcome {
        DWORD result;
        std::uint64_t doneNs;
    };
    const std::uint64_t deadline = sim::Board::NowNs() + std::uint64_t{waitMs} * 1'000'000u;
    std::optional<Outcome> outcome = RunWhenBusFree(bus, deadline, [&]() -> std::optional<Outcome> {
        bus.SetBitRate(clockKHz * 1000);
        std::uint64_t doneNs = 0;
        std::optional<DWORD> result = RunRecords(bus, data, records, recordCount, doneNs);
        if (!result) return std::nullopt;
        return Outcome{*result, doneNs};
    });
    if (!outcome) return NVRM_ERR_TIMEOUT;
    sim::WaitUntilNs(outcome->doneNs);  // the transfer's bus time, outside the board's lock
    return outcome->result;
}

const std::array kNvRmExports{
    CeLibraryExport{u"NvRmOpen", CeExportEntry(NvRmOpen)},
    CeLibraryExport{u"NvRmClose", CeExportEntry(NvRmClose)},
    CeLibraryExport{u"NvRmI2cOpen", CeExportEntry(NvRmI2cOpen)},
    CeLibraryExport{u"NvRmI2cClose", CeExportEntry(NvRmI2cClose)},
    CeLibraryExport{u"NvRmI2cTransaction", CeExportEntry(NvRmI2cTransaction)},
};

static_assert(std::is_same_v<decltype(&NvRmOpen), PFN_NvRmOpen>);
static_assert(std::is_same_v<decltype(&NvRmClose), PFN_NvRmClose>);
static_assert(std::is_same_v<decltype(&NvRmI2cOpen), PFN_NvRmI2cOpen>);
static_assert(std::is_same_v<decltype(&NvRmI2cClose), PFN_NvRmI2cClose>);
static_assert(std::is_same_v<decltype(&NvRmI2cTransaction), PFN_NvRmI2cTransaction>);

}  // namespace

extern const CeOutsideLibrary kNvRmLibrary{u"libnvrm.dll", kNvRmExports};
