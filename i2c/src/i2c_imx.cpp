// The i.MX6 / i.MX7 back-end: parameters, creation, open and close, transfers.
#include "i2c_imx.h"

#include <atomic>
#include <cstring>
#include <new>

#include "ce/errors.h"
#include "ce/format.h"
#include "ce/modules.h"
#include "cpu_id.h"
#include "i2c_bus_bytes.h"
#include "i2c_bus_defaults.h"
#include "i2c_failure.h"
#include "liblog.h"

namespace i2c_imx {

namespace {

// The row carries altPinout's offset and a DWORD size, so the field's type and this entry must
// change together.
constexpr auto kParams = I2cParamTable<1>({{
    ParamDesc{u"AltPinout", ParamTypeInt, static_cast<LONG>(offsetof(Handle, altPinout)), sizeof(DWORD), nullptr},
}});

constexpr DWORD kMaxPacketBytes = 0xFFFF;  // the SDK's byte count is 16 bits

// The cast holds because the parameter header starts the handle; i2c_imx.h asserts standard layout
// and common at offset 0, so nothing may be placed before it.
Handle& Of(ParamHandle* header) { return *reinterpret_cast<Handle*>(header); }
const I2cBusParams& Bus(const Handle& handle) { return handle.common.bus; }

// The rows' pins are connector pins and are translated like the query's; a query pin that
// translates to nothing leaves that side unasked.
constexpr i2c_pins::PinLookupRules kPinLookup{.refuseUntranslatedQuery = false, .translateRows = true};

// Through the active table, which the variant's GpioInit filled with its own translation.
i2c_pins::PinLookup Pins(const Handle& handle) {
    return {Process().pinPairs, kPinLookup, {GpioActiveOps().mapPin, handle.gpio}};
}

// Values checked before the engine stores them; refusals are silent.
int BeforeSet(ParamHandle* header, DWORD row, const void* newValue) {
    Handle& handle = Of(header);
    const DWORD v = I2cNewValue(newValue);
    const SdkEntryPoints& sdk = Process().sdk;
    switch (row) {
        case I2cRowIoScl:
        case I2cRowIoSda: {
            const int found = Pins(handle).Find(i2c_pins::LineOfRow(row), v);
            if (found < 0) return 0;
            (row == I2cRowIoScl ? handle.sclRow : handle.sdaRow) = found;
            return 1;
        }
        case I2cRowBitRateHz: return sdk.setFrequency && sdk.setFrequency(handle.sdkHandle, v) ? 1 : 0;
        case I2cRowSlaveAddrSize: return v == 7 ? 1 : 0;
        case I2cRowRegisterAddrSize: return v <= 32 ? 1 : 0;
        case I2cRowTimeout: return !sdk.setTimeout || sdk.setTimeout(handle.sdkHandle, v) ? 1 : 0;
        case I2cRowAltPinout: return !sdk.setAlternatePinout || sdk.setAlternatePinout(handle.sdkHandle, v) ? 1 : 0;
        default: return 1;
    }
}

void ApplyDefaults(Handle& handle) {
    I2cBusParams& bus = handle.common.bus;
    LONG n = handle.common.param.instanceNumber;
    I2cApplyCommonDefaults(bus);
    handle.altPinout = n == 2 ? 1 : 0;
    bus.busResetOnOpen = 0;
    handle.controllerIndex = n - 1;
    // Without a default pair the rows stay unset, so such a handle never opens another
    // instance's controller.
    handle.sclRow = handle.sdaRow = -1;
    std::span<const PinRow> rows = Process().pinPairs;
    if (const PinRow* row = i2c_pins::TakeDefaultPins(bus, rows, n, 0)) {
        handle.sclRow = handle.sdaRow = static_cast<LONG>(row - rows.data());
        handle.controllerIndex = static_cast<LONG>(ControllerNumber(row->descriptor)) - 1;
    }
    handle.activationPending = 1;
}

// The slot is written even when the lookup fails, so a null slot marks an entry point the library
// lacks.
template <typename Fn>
bool Bind(HMODULE library, const WCHAR* name, Fn& slot) {
    slot = reinterpret_cast<Fn>(GetProcAddressW(library, name));
    return slot != nullptr;
}

// The &= does not short-circuit: after one miss the remaining names are still looked up, and a
// single missing required entry makes the result false.
bool BindSdk(HMODULE library, SdkEntryPoints& sdk) {
    bool needed = Bind(library, u"I2COpenHandle", sdk.openHandle);
    needed &= Bind(library, u"I2CCloseHandle", sdk.closeHandle);
    needed &= Bind(library, u"I2CSetMasterMode", sdk.setMasterMode);
    needed &= Bind(library, u"I2CIsMaster", sdk.isMaster);
    needed &= Bind(library, u"I2CSetFrequency", sdk.setFrequency);
    needed &= Bind(library, u"I2CTransfer", sdk.transfer);
    needed &= Bind(library, u"I2CReset", sdk.reset);
    // The results of these three are dropped on purpose: they are optional, and callers test the
    // slot before using it.
    Bind(library, u"I2CSetAlternatePinout", sdk.setAlternatePinout);
    Bind(library, u"I2CSetTimeout", sdk.setTimeout);
    Bind(library, u"I2CGetTimeout", sdk.getTimeout);
    return needed;
}

// The k register-address bytes in bus order; returns k.
DWORD RegisterAddressBytes(const Handle& handle, BYTE (&bytes)[4]) {
    const I2cBusParams& bus = Bus(handle);
    DWORD k = bus.registerAddrSize / 8;
    I2cToBusBytes(bus.registerAddr, std::span(bytes).first(k), bus.registerAddrLE != 0);
    return k;
}

// The packet only points at the bytes and the result, so both must outlive the transfer. The count
// is narrowed to 16 bits, which is why Read and Write check the length beforehand.
I2C_PACKET Packet(const Handle& handle, BYTE direction, BYTE* bytes, DWORD count, LONG* result) {
    I2C_PACKET packet{};
    packet.byAddr = static_cast<BYTE>(Bus(handle).slaveAddr & 0xFF);
    packet.byRW = direction;
    packet.pbyBuf = bytes;
    packet.wLen = static_cast<WORD>(count);
    packet.lpiResult = result;
    return packet;
}

}  // namespace

// Static storage starts zeroed, so the entry points are null and the pin table empty until the
// first Create.
ProcessState& Process() {
    static ProcessState state{};
    return state;
}

bool Create(ParamHandle* header, const Variant& variant) {
    Handle& handle = Of(header);
    ProcessState& process = Process();
    header->beforeSet = BeforeSet;
    process.variant = &variant;
    // Variants are told apart by address, so a copy of kImx7Variant would be taken for i.MX6.
    bool imx7 = &variant == &kImx7Variant;
    process.pinPairs = imx7 ? Imx7PinPairs() : IsOmbrelModule() == 1 ? Imx6OmbrelPinPairs() : Imx6ZentaroPinPairs();

    handle.gpio = GpioInit(header->registryKey);
    if (!handle.gpio) return false;  // without it no pin can be translated
    handle.common.bus.registerAddrLE = 0;
    ApplyDefaults(handle);

    handle.sdkLibrary = LoadLibraryW(variant.sdkLibrary);
    if (!handle.sdkLibrary || !BindSdk(handle.sdkLibrary, process.sdk)) {
        // A failed creation undoes its own steps and nulls the fields, so a later Release finds
        // nothing to free twice.
        if (handle.sdkLibrary) FreeLibrary(handle.sdkLibrary);
        handle.sdkLibrary = nullptr;
        process.sdk = {};
        GpioDeinit(handle.gpio);
        handle.gpio = nullptr;
        return false;
    }
    return true;
}

bool Open(ParamHandle* header) {
    Handle& handle = Of(header);
    ProcessState& process = Process();
    std::span<const PinRow> pairs = process.pinPairs;
    if (handle.sclRow < 0 || handle.sdaRow < 0 || static_cast<std::size_t>(handle.sclRow) >= pairs.size() ||
        static_cast<std::size_t>(handle.sdaRow) >= pairs.size()) {
        I2cNoteFailure(I2cFailureCause::NoSuchInstance);  // no pins of a controller
        return false;
    }
    DWORD sclController = ControllerNumber(pairs[static_cast<std::size_t>(handle.sclRow)].descriptor);
    DWORD sdaController = ControllerNumber(pairs[static_cast<std::size_t>(handle.sdaRow)].descriptor);
    if (sclController != sdaController) {
        LibLog(LogError, "I2C", process.variant->sourceName, process.variant->invalidPinMuxLine,
               "Invalid PinMux: ioScl and ioSda belong to 2 different i2c controller");
        return false;
    }
    handle.controllerIndex = static_cast<LONG>(sclController) - 1;
    if (!ActivateDriver(handle)) return false;

    WCHAR device[16];
    FormatWide(device, 16, u"%S%d:", "I2C", handle.controllerIndex + 1);
    handle.sdkHandle = process.sdk.openHandle(device);
    if (handle.sdkHandle == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_DEVICE_NOT_AVAILABLE) I2cNoteFailure(I2cFailureCause::NoSuchInstance);
        return false;
    }
    if (!process.sdk.setFrequency(handle.sdkHandle, Bus(handle).bitRateHz)) {
        // Given back at once rather than left to the next open.
        process.sdk.closeHandle(handle.sdkHandle);
        handle.sdkHandle = nullptr;
        return false;
    }
    if (process.sdk.setAlternatePinout) process.sdk.setAlternatePinout(handle.sdkHandle, handle.altPinout);
    if (process.sdk.setTimeout) process.sdk.setTimeout(handle.sdkHandle, Bus(handle).timeout);
    return true;
}

bool Close(ParamHandle* header) {
    Handle& handle = Of(header);
    // A failed openHandle leaves INVALID_HANDLE_VALUE behind, so that and null both mean nothing
    // is open. Nulling afterwards makes a second Close harmless.
    if (handle.sdkHandle && handle.sdkHandle != INVALID_HANDLE_VALUE) Process().sdk.closeHandle(handle.sdkHandle);
    handle.sdkHandle = nullptr;
    return true;
}

BOOL Release(ParamHandle* header) {
    Handle& handle = Of(header);
    if (handle.gpio) GpioDeinit(handle.gpio);
    handle.gpio = nullptr;
    // Drops this handle's own reference from LoadLibraryW; other handles keep theirs. sdkHandle is
    // not closed here, so Close has to come first.
    if (handle.sdkLibrary) FreeLibrary(handle.sdkLibrary);
    handle.sdkLibrary = nullptr;
    return TRUE;
}

// A transfer longer than a packet can count.
LONG TooLong() {
    I2cNoteFailure(I2cFailureCause::BadRequest);
    return -1;
}

LONG Read(ParamHandle* header, BYTE* buffer, DWORD length) {
    Handle& handle = Of(header);
    if (length > kMaxPacketBytes) return TooLong();
    BYTE address[4];
    DWORD k = RegisterAddressBytes(handle, address);
    LONG results[2] = {0, 0};
    I2C_PACKET packets[2];
    INT32 count = 0;
    if (Bus(handle).registerAddrSize != 0) packets[count++] = Packet(handle, I2C_RW_WRITE, address, k, &results[0]);
    packets[count] = Packet(handle, I2C_RW_READ, buffer, length, &results[count]);
    ++count;
    I2C_TRANSFER_BLOCK block{packets, count};
    BOOL done = Process().sdk.transfer(handle.sdkHandle, &block);
    if (done && results[0] == 0 && results[1] == 0) return static_cast<LONG>(length);
    NoteTransferFailure({packets, static_cast<std::size_t>(count)});
    return -1;
}

LONG Write(ParamHandle* header, const BYTE* buffer, DWORD length) {
    Handle& handle = Of(header);
    BYTE address[4];
    DWORD k = RegisterAddressBytes(handle, address);
    if (length > kMaxPacketBytes - k) return TooLong();
    LONG result = 0;
    BYTE small[64];
    BYTE* bytes = const_cast<BYTE*>(buffer);
    BYTE* allocated = nullptr;
    if (Bus(handle).registerAddrSize != 0) {
        bytes = k + length <= sizeof small ? small : (allocated = new (std::nothrow) BYTE[k + length]);
        if (!bytes) return -1;
        std::memcpy(bytes, address, k);
        if (length) std::memcpy(bytes + k, buffer, length);
    }
    I2C_PACKET packet = Packet(handle, I2C_RW_WRITE, bytes, k + length, &result);
    I2C_TRANSFER_BLOCK block{&packet, 1};
    BOOL done = Process().sdk.transfer(handle.sdkHandle, &block);
    delete[] allocated;
    if (done) return static_cast<LONG>(length);
    NoteTransferFailure({&packet, 1});
    return -1;
}

// The operations table takes a creator with only the header as argument; these two wrappers supply
// the variant.
bool CreateImx6(ParamHandle* header) { return Create(header, kImx6Variant); }
bool CreateImx7(ParamHandle* header) { return Create(header, kImx7Variant); }

constexpr I2cBackendOps Ops(bool (*create)(ParamHandle*)) {
    return I2cBackendOps{.handleBytes = sizeof(Handle),
                         .create = create,
                         .open = Open,
                         .close = Close,
                         .release = Release,
                         .read = Read,
                         .write = Write,
                         .table = kParams.data(),
                         .beforeSet = BeforeSet,
                         .keepOpenWhenCloseFails = false,
                         .refuseEmptyWrite = false};
}

const I2cBackendOps kImx6Backend = Ops(CreateImx6);
const I2cBackendOps kImx7Backend = Ops(CreateImx7);

}  // namespace i2c_imx
