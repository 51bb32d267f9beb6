// The scan's probe on a register-level Tegra controller. The controller sends no packet without
// a byte, so an address-only write is out: the probe reads one byte, as i2cdetect does where
// the quick write is missing. A missing acknowledge is the usual answer here, so it is written
// back and nothing else; the controller reset stays for real failures.
#include "ce/errors.h"
#include "i2c_deadline.h"
#include "i2c_failure.h"
#include "i2c_teg.h"
#include "i2c_teg_engine.h"

namespace i2c_teg {

namespace {

constexpr DWORD kProbeEnded = reg::RxData | reg::kTransferErrors;

}  // namespace

LONG TegraI2cProbe(Handle& handle) {
    const Engine controller(handle);
    controller.Write(reg::InterruptStatus, Engine::kAllBits);
    controller.Write(reg::FifoControl, reg::kFifoControlRead);
    controller.Send(MakePacketHeader(handle, PacketKind::Read, 1));
    // The interrupt stays masked: a probe lasts some twenty bit times, less than a sleep and a
    // wake-up on the interrupt take, so the status is watched instead.
    const DWORD deadline = I2cDeadlineIn(handle.common.bus.timeout);
    DWORD status;
    while (((status = controller.Read(reg::InterruptStatus)) & kProbeEnded) == 0) {
        if (I2cPastDeadline(deadline)) return controller.Fail(ERROR_TIMEOUT);
    }
    if (status & reg::ArbitrationLost) {
        controller.NoteError(status);
        return controller.Fail(Engine::kErrorOperationAborted);
    }
    if (status & reg::NoAck) {
        controller.Write(reg::InterruptStatus, status);  // the controller takes packets again
        I2cNoteFailure(I2cFailureCause::AddressNack);
        return 0;
    }
    controller.Read(reg::RxFifo);  // the byte the slave sent
    return 1;
}

}  // namespace i2c_teg
