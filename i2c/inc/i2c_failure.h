// Why this thread's last transfer failed. The library's results stay plain counts; the cause is
// kept beside them for callers that tell a user what happened (the console, scripting tools).
// Every I2cOpen, I2cRead, I2cWrite and I2cProbe clears it first; the front-end and the back-ends
// record a cause where they detect one. A failure without a recorded cause reads as Unknown.
#pragma once

#include <cstddef>

#include "ce/types.h"

enum class I2cFailureCause : DWORD {
    None = 0,         // the last transfer did not fail (or nothing was recorded yet)
    Unknown,          // it failed, and no step named why
    NotOpen,          // an invalid handle, or its bus is not open
    NoSuchInstance,   // the instance has no controller or adapter
    AddressTooWide,   // SlaveAddr does not fit SlaveAddrSize; nothing was sent
    AddressNeeded,    // no slave address was chosen; nothing was sent
    AddressNack,      // no acknowledge at the address
    DataNack,         // no acknowledge at data byte `byteIndex` (0 is the first byte of the caller's data);
                      // a back-end notes the index of the byte after the address, register bytes
                      // included, and the front-end turns a register byte's into RegisterNack
    RegisterNack,     // no acknowledge at register-address byte `byteIndex`
    Nack,             // no acknowledge, where the controller does not tell at which byte
    ArbitrationLost,  // another master won the bus
    Timeout,          // the transfer did not complete in time
    BusHeld,          // SCL or SDA held low; the bus could not be taken
    AddressOwned,     // a kernel driver owns the address; nothing was sent
    Unsupported,      // the controller or adapter cannot carry this transfer; nothing was sent
    BadRequest,       // the request itself was refused (length, pointer, register width)
    OpenFailed,       // the bus could not be opened, and the back-end named no cause
};

struct I2cFailure {
    I2cFailureCause cause;
    DWORD byteIndex;  // for DataNack and RegisterNack
};

// The cause recorded for this thread's last transfer.
I2cFailure I2cLastFailure();
// Records a cause for this thread's current transfer; the first cause recorded stands, so a
// step that fails because an earlier one did cannot hide it.
void I2cNoteFailure(I2cFailureCause cause, DWORD byteIndex = 0);
// Clears the record (the front-end, at the start of each transfer).
void I2cClearFailure();
// The front-end, after a transfer with `registerBytes` register-address bytes: a byte NACK the
// back-end noted by its place after the address becomes a register byte's or a data byte's.
void I2cSplitByteNack(DWORD registerBytes);
// One line of text without an end of line, e.g. "no acknowledge at address 0x50"; the slave
// address is the one the transfer went to. Returns the length written (always terminated).
std::size_t I2cFormatFailure(const I2cFailure& failure, DWORD slaveAddr, char* text, std::size_t size);
