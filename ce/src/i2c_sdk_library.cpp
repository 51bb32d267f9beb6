// The I2C SDK of the i.MX platforms (i2csdk.dll, i2csdk_imx7.dll): handles on an active bus
// driver's device, its bit rate and time-out, and transfers on the controller's bus.
//
// Choices of this SDK: the time-out is in milliseconds and bounds the wait for a busy bus;
// I2CSetFrequency, I2CSetTimeout and I2CSetAlternatePinout called with handle 0 check the value
// and accept it (so a value can be set, or restored from the registry, before a handle is
// open; it reaches the bus at the next open); a transfer is one transfer on the bus: a START,
// each packet's address and bytes with a repeated START between packets, and a STOP, with
// nothing of another process in between; a block with an address above 0x7F is refused whole
// (I2C_RESULT_BAD_ADDRESS in that packet's result, a line in the debug output); a packet that
// fails says where: its address, its data byte n, or a bus its lines hold.
#include <array>
#include <memory>
#include <optional>

#include "ce/board_access.h"
#include "ce/debug.h"
#include "ce/errors.h"
#include "ce/i2c_sdk.h"
#include "ce/kernel_object.h"
#include "ce/sync.h"
#include "ce/outside_library.h"
#include "ce/text.h"
#include "bus_wait.h"
#include "device_table.h"
#include "host_i2c_adapter.h"
#include "sim/i2c_bus.h"

namespace {

constexpr DWORD kMaxBitRateHz = 5'000'000;
constexpr DWORD kDefaultTimeoutMs = 100;
constexpr INT32 kMaxPackets = 64;
// How often a bus held by its lines (a slave holding SDA, another master's bus clear) is
// looked at again: such a bus says nothing of when it comes free, so this is a plain sleep.

class SdkHandle : public CeKernelObject {
public:
    explicit SdkHandle(sim::I2cBus& onBus) : bus(onBus) {}
    sim::I2cBus& bus;
    DWORD timeoutMs = kDefaultTimeoutMs;
    DWORD alternatePinout = 0;
    std::unique_ptr<HostI2cAdapter> host;  // a controller on one of the machine's adapters
};

std::shared_ptr<SdkHandle> Lookup(HANDLE sdk) { return CeHandleLookupAs<SdkHandle>(sdk); }

// The controller number of a device name "I2C<n>:".
std::optional<unsigned> ControllerNumber(const WCHAR* name) {
    std::size_t n = WcsLenBounded(name, 8);
    if (n != 5 || WcsNICmp(name, u"I2C", 3) != 0 || name[4] != u':' || name[3] < u'1' || name[3] > u'9') {
        return std::nullopt;
    }
    return static_cast<unsigned>(name[3] - u'0');
}

HANDLE I2COpenHandle(const WCHAR* deviceName) {
    std::optional<unsigned> number = deviceName ? ControllerNumber(deviceName) : std::nullopt;
    if (!number || !CeFindActiveDevice(deviceName)) {
        SetLastError(ERROR_DEVICE_NOT_AVAILABLE);
        return INVALID_HANDLE_VALUE;
    }
    sim::I2cBus* bus = sim::FindI2cBus(CeBoard(), *number - 1);
    if (!bus) {
        SetLastError(ERROR_DEVICE_NOT_AVAILABLE);
        return INVALID_HANDLE_VALUE;
    }
    auto handle = std::make_shared<SdkHandle>(*bus);
    if (!bus->config().adapter.empty()) {
        DWORD error = ERROR_DEVICE_NOT_AVAILABLE;
        handle->host = HostI2cAdapter::Open(*bus, error);
        if (!handle->host) {
            SetLastError(error);
            return INVALID_HANDLE_VALUE;
        }
    }
    return CeHandleInsert(std::move(handle));
}

// A machine's adapter runs at the rate its driver gives it; the value asked for is accepted.
BOOL HostFrequency(const HostI2cAdapter& host, DWORD bitRateHz) {
    if (std::optional<std::uint32_t> rate = host.BitRateHz()) {
        NKDbgPrintfW(u"I2C SDK: %S runs at %u Hz, as its driver sets it, not at %u Hz\r\n", host.label().c_str(), *rate,
                     bitRateHz);
    } else {
        NKDbgPrintfW(u"I2C SDK: %S runs at the rate its driver sets (the kernel does not tell it), not at %u Hz\r\n",
                     host.label().c_str(), bitRateHz);
    }
    return TRUE;
}

void I2CCloseHandle(HANDLE sdk) {
    if (Lookup(sdk)) CloseHandle(sdk);
}

BOOL I2CSetFrequency(HANDLE sdk, DWORD bitRateHz) {
    if (bitRateHz == 0 || bitRateHz > kMaxBitRateHz) return FALSE;
    if (!sdk) return TRUE;
    auto handle = Lookup(sdk);
    if (!handle) return FALSE;
    if (handle->host) return HostFrequency(*handle->host, bitRateHz);
    handle->bus.SetBitRate(bitRateHz);
    return TRUE;
}

BOOL I2CSetTimeout(HANDLE sdk, DWORD timeoutMs) {
    if (!sdk) return TRUE;
    auto handle = Lookup(sdk);
    if (!handle) return FALSE;
    handle->timeoutMs = timeoutMs;
    return TRUE;
}

DWORD I2CGetTimeout(HANDLE sdk) {
    auto handle = Lookup(sdk);
    return handle ? handle->timeoutMs : 0;
}

// The i.MX controllers have one routing per pad pair, so any value is accepted and kept.
BOOL I2CSetAlternatePinout(HANDLE sdk, DWORD alternatePinout) {
    if (!sdk) return TRUE;
    auto handle = Lookup(sdk);
    if (!handle) return FALSE;
    handle->alternatePinout = alternatePinout;
    return TRUE;
}

BOOL I2CSetMasterMode(HANDLE sdk) { return Lookup(sdk) ? TRUE : FALSE; }
BOOL I2CIsMaster(HANDLE sdk) { return Lookup(sdk) ? TRUE : FALSE; }

// Nine clocks with SDA released and a STOP: frees a slave that holds SDA.
BOOL I2CReset(HANDLE sdk) {
    auto handle = Lookup(sdk);
    if (!handle) return FALSE;
    if (handle->host) {
        NKDbgPrintfW(u"I2C SDK: %S: the lines of a machine's adapter cannot be clocked from here\r\n",
                     handle->host->label().c_str());
        return FALSE;
    }
    std::uint64_t done;
    bool released;
    {
        sim::Board::Lock lock(CeBoard());
        released = handle->bus.ClockPulses(9).status == sim::I2cStatus::Ack;
        done = handle->bus.Stop().doneNs;
    }
    sim::WaitUntilNs(done);
    return released ? TRUE : FALSE;
}

// A packet's result from the step it ended with: its address, or its byte `byteIndex`.
LONG ResultOf(sim::I2cStatus status, bool atAddress, WORD byteIndex) {
    switch (status) {
        case sim::I2cStatus::Ack: return 0;
        case sim::I2cStatus::Nack: return atAddress ? I2C_RESULT_ADDRESS_NO_ACK : I2cResultDataNoAck(byteIndex);
        case sim::I2cStatus::ArbitrationLost: return I2C_RESULT_ARBITRATION_LOST;
        default: return I2C_RESULT_TIMEOUT;
    }
}

// Carries out the packets with the board's lock held; returns the bus time at which the
// transfer ends, or nothing when the bus could not be started.
std::optional<std::uint64_t> RunPackets(sim::I2cBus& bus, I2C_PACKET* packets, INT32 count, bool& ok) {
    sim::I2cStep start = bus.Start();
    if (start.status == sim::I2cStatus::BusBusy) return std::nullopt;
    ok = start.status == sim::I2cStatus::Ack;
    std::uint64_t done = start.doneNs;
    INT32 failed = ok ? count : 0;
    for (INT32 i = 0; ok && i < count; ++i) {
        I2C_PACKET& packet = packets[i];
        bool reading = packet.byRW == I2C_RW_READ;
        sim::I2cStep step = i == 0 ? start : bus.RepeatedStart();
        bool atAddress = true;
        if (step.status == sim::I2cStatus::Ack) {
            step = bus.Address(static_cast<std::uint8_t>(packet.byAddr << 1 | (reading ? 1 : 0)));  // 7 bits, checked
        }
        WORD b = 0;
        for (; step.status == sim::I2cStatus::Ack && b < packet.wLen; ++b) {
            atAddress = false;
            if (reading) {
                // The ninth bit of a byte read is ours: not acknowledging the last one is no error.
                step = bus.ReadByte(b + 1 < packet.wLen);
                packet.pbyBuf[b] = step.data;
                if (step.status == sim::I2cStatus::Nack) step.status = sim::I2cStatus::Ack;
            } else {
                step = bus.WriteByte(packet.pbyBuf[b]);
            }
        }
        done = step.doneNs;
        *packet.lpiResult = ResultOf(step.status, atAddress, atAddress ? 0 : static_cast<WORD>(b - 1));
        if (step.status != sim::I2cStatus::Ack) {
            ok = false;
            failed = i;
        }
    }
    for (INT32 i = failed + 1; i < count; ++i) *packets[i].lpiResult = I2C_RESULT_NOT_CARRIED_OUT;
    // After a lost arbitration the other master owns the bus: no STOP of ours.
    if (failed >= count || *packets[failed].lpiResult != I2C_RESULT_ARBITRATION_LOST) done = bus.Stop().doneNs;
    return done;
}

bool ValidBlock(const I2C_TRANSFER_BLOCK* block) {
    if (!block || !block->pI2CPackets || block->iNumPackets <= 0 || block->iNumPackets > kMaxPackets) return false;
    for (INT32 i = 0; i < block->iNumPackets; ++i) {
        const I2C_PACKET& packet = block->pI2CPackets[i];
        if (!packet.lpiResult || (packet.wLen && !packet.pbyBuf)) return false;
        if (packet.byRW != I2C_RW_READ && packet.byRW != I2C_RW_WRITE) return false;
    }
    return true;
}

// An address byte is the 7-bit address shifted left with the R/W bit: an address above 0x7F
// would lose its top bit and reach another slave, so such a block is refused before anything
// goes on the bus.
bool SevenBitAddresses(I2C_TRANSFER_BLOCK& block) {
    INT32 bad = -1;
    for (INT32 i = 0; i < block.iNumPackets && bad < 0; ++i) {
        if (block.pI2CPackets[i].byAddr > 0x7F || (block.pI2CPackets[i].reserved0 & I2C_PACKET_TEN_BIT)) bad = i;
    }
    if (bad < 0) return true;
    NKDbgPrintfW(u"I2CTransfer: slave address 0x%02X is not a 7-bit address; nothing sent\r\n",
                 static_cast<unsigned>(block.pI2CPackets[bad].byAddr));
    for (INT32 i = 0; i < block.iNumPackets; ++i) {
        *block.pI2CPackets[i].lpiResult =
            block.pI2CPackets[i].byAddr > 0x7F || i == bad ? I2C_RESULT_BAD_ADDRESS : I2C_RESULT_NOT_CARRIED_OUT;
    }
    return false;
}

BOOL I2CTransfer(HANDLE sdk, I2C_TRANSFER_BLOCK* block) {
    auto handle = Lookup(sdk);
    if (!handle || !ValidBlock(block)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A machine's adapter checks its addresses itself: it may carry 10-bit ones.
    if (handle->host) return handle->host->Transfer(block->pI2CPackets, block->iNumPackets) ? TRUE : FALSE;
    if (!SevenBitAddresses(*block)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    sim::I2cBus& bus = handle->bus;
    struct Outcome {
        std::uint64_t doneNs;
        bool ok;
        bool connected;
    };
    const std::uint64_t deadline = sim::Board::NowNs() + std::uint64_t{handle->timeoutMs} * 1'000'000u;
    std::optional<Outcome> outcome = RunWhenBusFree(bus, deadline, [&]() -> std::optional<Outcome> {
        bool ok = false;
        std::optional<std::uint64_t> done = RunPackets(bus, block->pI2CPackets, block->iNumPackets, ok);
        if (!done) return std::nullopt;
        return Outcome{*done, ok, bus.StateLocked().controllerConnected != 0};
    });
    if (outcome) {
        // Nothing of such a transfer reached the wires: the trace cannot tell why it failed.
        if (!outcome->connected) {
            NKDbgPrintfW(u"I2CTransfer: %S: the controller's pads are not connected to it\r\n",
                         bus.controller().c_str());
        }
        sim::WaitUntilNs(outcome->doneNs);  // the transfer's bus time, outside the board's lock
        return outcome->ok ? TRUE : FALSE;
    }
    // A bus its own lines hold is told apart from one that stayed busy with other transfers.
    bool held;
    {
        sim::Board::Lock lock(CeBoard());
        held = !bus.LineHigh(sim::I2cLine::Scl) || !bus.LineHigh(sim::I2cLine::Sda);
    }
    for (INT32 i = 0; i < block->iNumPackets; ++i) {
        *block->pI2CPackets[i].lpiResult = held ? I2C_RESULT_BUS_HELD : I2C_RESULT_TIMEOUT;
    }
    SetLastError(ERROR_TIMEOUT);
    return FALSE;
}

const std::array kSdkExports{
    CeLibraryExport{u"I2COpenHandle", CeExportEntry(I2COpenHandle)},
    CeLibraryExport{u"I2CCloseHandle", CeExportEntry(I2CCloseHandle)},
    CeLibraryExport{u"I2CSetFrequency", CeExportEntry(I2CSetFrequency)},
    CeLibraryExport{u"I2CTransfer", CeExportEntry(I2CTransfer)},
    CeLibraryExport{u"I2CSetAlternatePinout", CeExportEntry(I2CSetAlternatePinout)},
    CeLibraryExport{u"I2CSetTimeout", CeExportEntry(I2CSetTimeout)},
    CeLibraryExport{u"I2CGetTimeout", CeExportEntry(I2CGetTimeout)},
    CeLibraryExport{u"I2CSetMasterMode", CeExportEntry(I2CSetMasterMode)},
    CeLibraryExport{u"I2CIsMaster", CeExportEntry(I2CIsMaster)},
    CeLibraryExport{u"I2CReset", CeExportEntry(I2CReset)},
};

// Type checks of the exports against what the system binds them as.
static_assert(std::is_same_v<decltype(&I2COpenHandle), PFN_I2COpenHandle>);
static_assert(std::is_same_v<decltype(&I2CTransfer), PFN_I2CTransfer>);
static_assert(std::is_same_v<decltype(&I2CSetFrequency), PFN_I2CSetFrequency>);

}  // namespace

extern const CeOutsideLibrary kImx6SdkLibrary{u"i2csdk.dll", kSdkExports};
extern const CeOutsideLibrary kImx7SdkLibrary{u"i2csdk_imx7.dll", kSdkExports};
