#include "sim/i2c_fault.h"

namespace sim {

std::string CheckI2cFault(const I2cFaultConfig& fault) {
    switch (fault.kind) {
        case I2cFaultKind::HoldSdaUntilClocks:
            if (!fault.forever && (fault.count == 0 || fault.count > kI2cFaultMaxClocks))
                return "clocks must be 1 to 1000000, or forever";
            break;
        case I2cFaultKind::NackAfterBytes:
            if (!fault.address) return "a NACK fault needs the address of its device";
            if (fault.count > kI2cFaultMaxBytes) return "bytes must be 0 to 65535";
            break;
        case I2cFaultKind::ArbitrationLoss:
            if (fault.count == 0 || fault.count > kI2cFaultMaxTransfers) return "transfers must be 1 to 65535";
            break;
        case I2cFaultKind::LineStuckLow: break;
    }
    return {};
}

}  // namespace sim
