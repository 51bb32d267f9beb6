// The register traffic of a transfer on a Tegra controller: its registers through one accessor,
// packet headers into the transmit FIFO, the wait on its interrupt, and what a failed transfer
// records and resets.
#pragma once

#include "i2c_teg.h"
#include "i2c_teg_registers.h"

namespace i2c_teg {

class Engine {
public:
    static constexpr DWORD kAllBits = 0xFFFFFFFF;
    static constexpr DWORD kErrorOperationAborted = 995;

    explicit Engine(Handle& handle) : handle_(handle) {}
    DWORD Read(reg::Offset offset) const { return RegisterRead(handle_.registers + offset, 32); }
    void Write(reg::Offset offset, DWORD value) const { RegisterWrite(handle_.registers + offset, value, 32); }
    void Send(const PacketHeader& header) const {
        for (DWORD word : header.words) Write(reg::TxPacketFifo, word);
    }

    // Sleeps until the controller interrupts, takes its status and writes it back; 0 on
    // success, else the error of the transfer (its cause recorded).
    DWORD AwaitInterrupt(DWORD& status) const;
    // Lets the controller's next interrupt through.
    void Done() const;
    // Records why the transfer ended with this interrupt status (a missing acknowledge or a
    // lost arbitration).
    void NoteError(DWORD status) const;
    // Ends a failed transfer: the thread's last error, the interrupt masked, the controller
    // reset. Returns -1.
    LONG Fail(DWORD error) const;

private:
    Handle& handle_;
};

}  // namespace i2c_teg
