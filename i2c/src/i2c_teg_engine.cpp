// The waits and failure handling of a Tegra controller transfer.
#include "i2c_teg_engine.h"

#include "ce/errors.h"
#include "ce/sync.h"
#include "i2c_failure.h"
#include "interrupts.h"

namespace i2c_teg {

namespace {

// A line that stays low after the controller let go of it: a slave or another driver holds it.
bool LineHeldLow(const Handle& handle) {
    const I2cBusParams& bus = handle.common.bus;
    return GpioGetLevel(handle.gpio, bus.ioScl) == 0 || GpioGetLevel(handle.gpio, bus.ioSda) == 0;
}

}  // namespace

DWORD Engine::AwaitInterrupt(DWORD& status) const {
    if (WaitForSingleObject(handle_.event, handle_.common.bus.timeout) != WAIT_OBJECT_0) return ERROR_TIMEOUT;
    status = Read(reg::InterruptStatus);
    Write(reg::InterruptStatus, status);
    if (status & reg::kTransferErrors) {
        NoteError(status);
        Write(reg::InterruptStatus, kAllBits);
        Write(reg::InterruptMask, 0);
        IntrDone(handle_.kernelContext, handle_.sysIntr);
        return kErrorOperationAborted;
    }
    return 0;
}

void Engine::Done() const { IntrDone(handle_.kernelContext, handle_.sysIntr); }

void Engine::NoteError(DWORD status) const {
    if (status & reg::NoAck) {
        const DWORD transfer = Read(reg::PacketTransferStatus);
        if (transfer & reg::kTransferNoAckForByte) {
            I2cNoteFailure(I2cFailureCause::DataNack, reg::TransferByteNumber(transfer));
        } else {
            I2cNoteFailure(I2cFailureCause::AddressNack);
        }
        return;
    }
    // The controller also reports a START that the bus refused as a lost arbitration.
    I2cNoteFailure(LineHeldLow(handle_) ? I2cFailureCause::BusHeld : I2cFailureCause::ArbitrationLost);
}

LONG Engine::Fail(DWORD error) const {
    if (error == ERROR_TIMEOUT) I2cNoteFailure(I2cFailureCause::Timeout);
    SetLastError(error);
    Write(reg::InterruptMask, 0);
    TegraI2cReinit(handle_);
    return -1;
}

}  // namespace i2c_teg
