// Vybrid transfers: a polled, byte-by-byte run of the controller (START and address, the
// register address, repeated START for reads, data with acknowledge handling, STOP), with the
// controller disabled again on every way out. From user mode the whole run is one kernel call.
// Where a byte fails, the transfer notes why for the caller; a data byte is counted as the
// caller passed it, the register-address bytes before it not included.
#include <array>

#include "ce/kernel.h"
#include "i2c_bus_bytes.h"
#include "i2c_failure.h"
#include "i2c_vyb.h"
#include "kernel_map.h"
#include "liblog.h"

namespace i2c_vyb {

namespace {

constexpr DWORD kBlockReadLength = 0xFFFFFFFF;
constexpr DWORD kPollDelayUs = 1;
constexpr LONG kArbitrationLostWhileReceiving = -2;

// Why a byte failed, by the status its wait yielded (0: the wait gave up), or None when it
// went out and was acknowledged; `nack` is what a missing acknowledge means at this byte.
I2cFailureCause ByteFailure(BYTE status, I2cFailureCause nack) {
    if (status == 0) return I2cFailureCause::Timeout;
    if (reg::IBAL.Extract(status)) return I2cFailureCause::ArbitrationLost;
    if (reg::RXAK.Extract(status)) return nack;
    return I2cFailureCause::None;
}

// True when the byte went out and was acknowledged; otherwise notes why not.
bool Acknowledged(BYTE status, I2cFailureCause nack, DWORD byteIndex = 0) {
    const I2cFailureCause failure = ByteFailure(status, nack);
    if (failure == I2cFailureCause::None) return true;
    I2cNoteFailure(failure, byteIndex);
    return false;
}

// The controller's registers. The transfer runs in kernel mode, so it uses the accessors directly.
class Controller {
public:
    explicit Controller(Handle& handle) : handle_(handle) {}

    BYTE Read(reg::Offset offset) const { return READ_REGISTER_UCHAR(handle_.registers + offset); }
    void Write(reg::Offset offset, BYTE value) const { WRITE_REGISTER_UCHAR(handle_.registers + offset, value); }
    // One field of IBCR changed, the others kept.
    void SetControl(RegisterField field, DWORD value) const {
        Write(reg::IBCR, static_cast<BYTE>(field.Deposit(Read(reg::IBCR), value)));
    }

    // A known state before anything goes on the bus: whatever an earlier user left (a process
    // killed in the middle of a transfer: master mode, a byte on the wire, the interrupt flag
    // set) goes with the module reset, then the module is enabled with its flags cleared.
    void Reset() const {
        Write(reg::IBCR, reg::kControlDisabled);
        Write(reg::IBCR, reg::kControlIdle);
        Write(reg::IBSR, reg::kStatusByteEnded);
    }

    // Waits for the byte on the bus: the last status, or 0 when the budget ran out. The flags
    // are cleared afterwards either way.
    BYTE WaitStatus() const {
        const DWORD budget = handle_.common.bus.timeout * 1000;
        BYTE status = 0;
        for (DWORD waited = 0;; ++waited) {
            const BYTE now = Read(reg::IBSR);
            if (now & reg::kStatusByteEnded) {
                status = now;
                break;
            }
            if (waited >= budget) break;
            VybridClkDelayUs(handle_.clock, kPollDelayUs);
        }
        Write(reg::IBSR, reg::kStatusByteEnded);
        return status;
    }

    // Sends one byte of an address; true when it went out and was acknowledged.
    bool SendAddressByte(BYTE byte) const {
        Write(reg::IBDR, byte);
        return Acknowledged(WaitStatus(), I2cFailureCause::AddressNack);
    }

private:
    Handle& handle_;
};

bool TenBit(const Handle& handle) { return handle.common.bus.slaveAddrSize == 10; }

BYTE AddressByte(const Handle& handle, bool read) {
    const DWORD address = handle.common.bus.slaveAddr;
    const DWORD header = TenBit(handle) ? 0xF0 | ((address >> 7) & 0x06) : (address << 1) & 0xFF;
    return static_cast<BYTE>(header | (read ? 1 : 0));
}

// START and the address. A 10-bit address is its header with the write bit and its low
// byte; a 10-bit read then turns the bus round with a repeated START and the header again.
bool AddressPhase(const Controller& controller, const Handle& handle, bool read) {
    controller.Write(reg::IBCR, reg::kControlStart);
    // A START refused at once: the bus is busy, another master's or held low.
    if (reg::IBAL.Extract(controller.Read(reg::IBSR))) {
        I2cNoteFailure(I2cFailureCause::BusHeld);
        return false;
    }
    if (!TenBit(handle)) return controller.SendAddressByte(AddressByte(handle, read));
    if (!controller.SendAddressByte(AddressByte(handle, false))) return false;
    if (!controller.SendAddressByte(static_cast<BYTE>(handle.common.bus.slaveAddr & 0xFF))) return false;
    return !read || (controller.SetControl(reg::RSTA, 1), controller.SendAddressByte(AddressByte(handle, true)));
}

bool RepeatedStartForRead(const Controller& controller, const Handle& handle) {
    controller.SetControl(reg::RSTA, 1);
    return controller.SendAddressByte(AddressByte(handle, true));
}

// Sends the register bytes, then the data: the count sent and acknowledged, -1 when the
// controller was not ready to send.
LONG SendBytes(const Controller& controller, std::span<const BYTE> registerBytes, const BYTE* data, DWORD length) {
    const BYTE status = controller.Read(reg::IBSR);
    if (!reg::TCF.Extract(status) || reg::RXAK.Extract(status)) return -1;
    const DWORD registerCount = static_cast<DWORD>(registerBytes.size());
    const DWORD total = registerCount + length;
    DWORD sent = 0;
    for (; sent < total; ++sent) {
        const bool registerByte = sent < registerCount;
        controller.Write(reg::IBDR, registerByte ? registerBytes[sent] : data[sent - registerCount]);
        // The front-end tells a register-address byte from a data byte.
        if (!Acknowledged(controller.WaitStatus(), I2cFailureCause::DataNack, sent)) break;
    }
    return static_cast<LONG>(sent);
}

// Receives `length` bytes (a block read: a count byte N, then N bytes): the count received,
// or -2 when arbitration was lost.
LONG ReceiveBytes(const Controller& controller, BYTE* buffer, DWORD length) {
    if (length == 0) return 0;
    controller.SetControl(reg::TXRX, 0);
    if (length == 1) controller.SetControl(reg::NOACK, 1);
    controller.Read(reg::IBDR);  // starts the first byte
    DWORD i = 0;
    for (; i < length; ++i) {
        // Receiving, the acknowledge is the controller's own.
        const BYTE status = controller.WaitStatus();
        if (status == 0 || reg::IBAL.Extract(status)) {
            I2cNoteFailure(ByteFailure(status, I2cFailureCause::None));
            return status == 0 ? static_cast<LONG>(i) : kArbitrationLostWhileReceiving;
        }
        if (i + 2 == length) controller.SetControl(reg::NOACK, 1);            // the last byte goes unacknowledged
        if (i + 1 == length) controller.Write(reg::IBCR, reg::kControlIdle);  // STOP before the last byte is taken
        buffer[i] = controller.Read(reg::IBDR);                               // and taking a byte starts the next
        if (i == 0 && length == kBlockReadLength) {
            length = DWORD{buffer[0]} + 1;
            if (buffer[0] == 0) controller.Write(reg::IBCR, reg::kControlIdle);
            if (buffer[0] == 1) controller.SetControl(reg::NOACK, 1);
        }
    }
    return static_cast<LONG>(i);
}

// The low `count` bytes of the register address in the order they go on the bus.
std::span<const BYTE> RegisterBytes(const Handle& handle, std::array<BYTE, 4>& bytes) {
    const I2cBusParams& bus = handle.common.bus;
    const std::span<BYTE> used = std::span(bytes).first(bus.registerAddrSize / 8);
    I2cToBusBytes(bus.registerAddr, used, bus.registerAddrLE != 0);
    return used;
}

LONG Write(const Controller& controller, const Handle& handle, std::span<const BYTE> registerBytes, const BYTE* data,
           DWORD length, DWORD& errorCode) {
    if (!AddressPhase(controller, handle, false)) {
        errorCode = TransferAddressFailed;
        return -1;
    }
    const LONG sent = SendBytes(controller, registerBytes, data, length);
    if (sent == static_cast<LONG>(registerBytes.size() + length)) return static_cast<LONG>(length);
    errorCode = TransferSendFailed;
    return sent;
}

LONG Read(const Controller& controller, const Handle& handle, std::span<const BYTE> registerBytes, BYTE* buffer,
          DWORD length, DWORD& errorCode) {
    if (length != 0 && !buffer) {
        errorCode = TransferInvalidParameter;
        return -1;
    }
    if (handle.common.bus.registerAddrSize != 0) {
        if (!AddressPhase(controller, handle, false)) {
            errorCode = TransferAddressFailed;
            return -1;
        }
        // Read from a register address the slave did not take whole, the data would be another
        // register's.
        if (SendBytes(controller, registerBytes, nullptr, 0) != static_cast<LONG>(registerBytes.size())) {
            errorCode = TransferSendFailed;
            return -1;
        }
        if (!RepeatedStartForRead(controller, handle)) {
            errorCode = TransferRepeatedStartFailed;
            return -1;
        }
    } else if (!AddressPhase(controller, handle, true)) {
        errorCode = TransferAddressFailed;
        return -1;
    }
    const LONG received = ReceiveBytes(controller, buffer, length);
    // A block read asks for no length of its own: the count byte gives it.
    const bool complete = length == kBlockReadLength ? received > 0 && received == LONG{buffer[0]} + 1
                                                     : received == static_cast<LONG>(length);
    if (complete) return received;
    errorCode = TransferReceiveFailed;
    return received;
}

// The transfer as a kernel-mode call runs it: every argument a word.
DWORD TransferInKernel(DWORD_PTR handle, DWORD_PTR buffer, DWORD_PTR length, DWORD_PTR read, DWORD_PTR errorCode) {
    return static_cast<DWORD>(VybridI2cTransfer(*reinterpret_cast<Handle*>(handle), reinterpret_cast<BYTE*>(buffer),
                                                static_cast<DWORD>(length), read != 0,
                                                *reinterpret_cast<DWORD*>(errorCode)));
}

}  // namespace

LONG VybridI2cTransfer(Handle& handle, BYTE* buffer, DWORD length, bool read, DWORD& errorCode) {
    errorCode = TransferOk;
    const Controller controller(handle);
    controller.Reset();
    std::array<BYTE, 4> registerStorage{};
    const std::span<const BYTE> registerBytes = RegisterBytes(handle, registerStorage);
    const LONG result = read ? Read(controller, handle, registerBytes, buffer, length, errorCode)
                             : Write(controller, handle, registerBytes, buffer, length, errorCode);
    controller.Write(reg::IBCR, reg::kControlIdle);  // STOP while still master
    controller.Write(reg::IBCR, reg::kControlDisabled);
    return result;
}

LONG VybridI2cReadWrite(Handle& handle, BYTE* buffer, DWORD length, bool read) {
    const DWORD lockWord = static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(handle.hI2CMutex));
    LibLog(LogInfo, kLibrary, kSource, 175, "+ReadWrite: hI2CMutex=%x", lockWord);
    DWORD errorCode = TransferOk;
    LONG result;
    if (IsPrivileged()) {
        result = VybridI2cTransfer(handle, buffer, length, read, errorCode);
    } else {
        KernelCallRequest request{};
        request.function = reinterpret_cast<DWORD_PTR>(&TransferInKernel);
        request.arguments[0] = reinterpret_cast<DWORD_PTR>(&handle);
        request.arguments[1] = reinterpret_cast<DWORD_PTR>(buffer);
        request.arguments[2] = length;
        request.arguments[3] = read ? 1 : 0;
        request.arguments[4] = reinterpret_cast<DWORD_PTR>(&errorCode);
        result = static_cast<LONG>(KernelCall(&request, KernelCallRequestBytes(5)));
        if (errorCode == TransferInvalidParameter) LibLog(LogWarning, kLibrary, kSource, 153, "Invalid parameter");
        if (errorCode == TransferReceiveFailed) LibLog(LogWarning, kLibrary, kSource, 165, "Read Failed");
    }
    LibLog(LogInfo, kLibrary, kSource, 194, "-ReadWrite: hI2CMutex=%x", lockWord);
    return result;
}

}  // namespace i2c_vyb
