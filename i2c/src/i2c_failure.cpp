/*
 * Keeps one failure record per thread and turns a record into a line of text. A transfer clears
 * the record, the steps that fail note their cause, and a byte NACK is then sorted into register
 * or data byte before the caller reads the result. Because the first cause noted wins, the clear
 * has to come first, or a cause left from an earlier transfer would hide the new one.
 */
#include "i2c_failure.h"

#include <cstdio>

namespace {

// One record per thread, so transfers on other threads cannot overwrite it; the cause must be read
// on the thread that made the transfer.
thread_local I2cFailure t_lastFailure{I2cFailureCause::None, 0};

}  // namespace

I2cFailure I2cLastFailure() { return t_lastFailure; }

void I2cNoteFailure(I2cFailureCause cause, DWORD byteIndex) {
    if (t_lastFailure.cause == I2cFailureCause::None) t_lastFailure = I2cFailure{cause, byteIndex};
}

void I2cClearFailure() { t_lastFailure = I2cFailure{I2cFailureCause::None, 0}; }

// Must run once per transfer, since a second call would subtract the register bytes again. With 2
// register bytes, index 1 becomes RegisterNack at byte 1, while index 2 stays DataNack and becomes
// byte 0 of the caller's data.
void I2cSplitByteNack(DWORD registerBytes) {
    if (t_lastFailure.cause != I2cFailureCause::DataNack) return;
    if (t_lastFailure.byteIndex < registerBytes) {
        t_lastFailure.cause = I2cFailureCause::RegisterNack;
    } else {
        t_lastFailure.byteIndex -= registerBytes;
    }
}

std::size_t I2cFormatFailure(const I2cFailure& failure, DWORD slaveAddr, char* text, std::size_t size) {
    if (!text || size == 0) return 0;
    // The %02x below sets a minimum width, so a 10-bit address such as 0x3ff still prints in full.
    const unsigned address = static_cast<unsigned>(slaveAddr);
    int written = 0;
    switch (failure.cause) {
        case I2cFailureCause::None: written = std::snprintf(text, size, "no failure"); break;
        case I2cFailureCause::Unknown:
            written = std::snprintf(text, size, "transfer with 0x%02x failed", address);
            break;
        case I2cFailureCause::NotOpen: written = std::snprintf(text, size, "the instance is not open"); break;
        case I2cFailureCause::NoSuchInstance: written = std::snprintf(text, size, "no such instance"); break;
        case I2cFailureCause::AddressTooWide:
            written = std::snprintf(text, size, "address 0x%02x does not fit the address width", address);
            break;
        case I2cFailureCause::AddressNeeded:
            written = std::snprintf(text, size, "a slave address is needed (/a)");
            break;
        case I2cFailureCause::AddressNack:
            written = std::snprintf(text, size, "no acknowledge at address 0x%02x", address);
            break;
        case I2cFailureCause::DataNack:
            written = std::snprintf(text, size, "no acknowledge at data byte %u from 0x%02x",
                                    static_cast<unsigned>(failure.byteIndex), address);
            break;
        case I2cFailureCause::Nack: written = std::snprintf(text, size, "no acknowledge from 0x%02x", address); break;
        case I2cFailureCause::RegisterNack:
            written = std::snprintf(text, size, "no acknowledge at register-address byte %u from 0x%02x",
                                    static_cast<unsigned>(failure.byteIndex), address);
            break;
        case I2cFailureCause::ArbitrationLost: written = std::snprintf(text, size, "arbitration lost"); break;
        case I2cFailureCause::Timeout:
            written = std::snprintf(text, size, "time-out talking to 0x%02x", address);
            break;
        case I2cFailureCause::BusHeld: written = std::snprintf(text, size, "the bus is held low"); break;
        case I2cFailureCause::AddressOwned:
            written = std::snprintf(text, size, "address 0x%02x is owned by a kernel driver", address);
            break;
        case I2cFailureCause::Unsupported:
            written = std::snprintf(text, size, "the controller cannot carry this transfer");
            break;
        case I2cFailureCause::BadRequest: written = std::snprintf(text, size, "the request was refused"); break;
        case I2cFailureCause::OpenFailed: written = std::snprintf(text, size, "the bus could not be opened"); break;
    }
    // snprintf reports an encoding error as a negative count; the text is emptied so the caller
    // still gets a terminated string.
    if (written < 0) {
        text[0] = '\0';
        return 0;
    }
    // snprintf returns the length the whole text needs, even when it was cut. "no failure" needs
    // 10, so a size of 8 gives 7, the characters stored before the terminator.
    return static_cast<std::size_t>(written) < size ? static_cast<std::size_t>(written) : size - 1;
}
