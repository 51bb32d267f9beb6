// Why an SDK transfer failed, from its packets' results.
#include "i2c_failure.h"
#include "i2c_imx.h"

namespace i2c_imx {

namespace {

struct ResultCause {
    LONG result;
    I2cFailureCause cause;
};

constexpr ResultCause kResultCauses[] = {
    {I2C_RESULT_ADDRESS_NO_ACK, I2cFailureCause::AddressNack},
    {I2C_RESULT_ARBITRATION_LOST, I2cFailureCause::ArbitrationLost},
    {I2C_RESULT_TIMEOUT, I2cFailureCause::Timeout},
    {I2C_RESULT_BUS_HELD, I2cFailureCause::BusHeld},
    {I2C_RESULT_BAD_ADDRESS, I2cFailureCause::AddressTooWide},
    {I2C_RESULT_ADDRESS_OWNED, I2cFailureCause::AddressOwned},
    {I2C_RESULT_UNSUPPORTED, I2cFailureCause::Unsupported},
};

void NoteResult(const I2C_PACKET& packet, LONG result) {
    if (result <= I2C_RESULT_DATA_NO_ACK) {
        I2cNoteFailure(I2cFailureCause::DataNack, static_cast<DWORD>(I2C_RESULT_DATA_NO_ACK - result));
        return;
    }
    if (result == I2C_RESULT_NO_ACK) {
        // A packet without bytes to send can only have missed its acknowledge at the address.
        const bool addressOnly = packet.byRW == I2C_RW_READ || packet.wLen == 0;
        I2cNoteFailure(addressOnly ? I2cFailureCause::AddressNack : I2cFailureCause::Nack);
        return;
    }
    for (const ResultCause& row : kResultCauses) {
        if (row.result == result) {
            I2cNoteFailure(row.cause);
            return;
        }
    }
}

}  // namespace

void NoteTransferFailure(std::span<const I2C_PACKET> packets) {
    for (const I2C_PACKET& packet : packets) {
        const LONG result = *packet.lpiResult;
        if (result == 0 || result == I2C_RESULT_NOT_CARRIED_OUT) continue;
        NoteResult(packet, result);
        return;
    }
}

}  // namespace i2c_imx
