// Faults of a simulated I2C bus (configured as I2cFaultConfig, sim/profile.h). A slave that
// stops acknowledging is a wrapper around the device that acts before it; a slave holding
// SDA, arbitration losses and stuck lines act on the bus itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "sim/i2c_slave.h"
#include "sim/profile.h"

namespace sim {

inline constexpr std::uint32_t kI2cFaultMaxClocks = 1'000'000;
inline constexpr std::uint32_t kI2cFaultMaxBytes = 65'535;
inline constexpr std::uint32_t kI2cFaultMaxTransfers = 65'535;

// Empty when the fault's values are in range (as the profile reader takes them), else what
// is wrong: clocks 1..1000000 or forever, bytes 0..65535 with a device address, transfers
// 1..65535.
std::string CheckI2cFault(const I2cFaultConfig& fault);

// Shared state of a slave's acknowledge fault.
struct I2cSlaveFaultState {
    std::uint32_t ackBytesLeft;  // bytes still acknowledged while nackArmed
    std::uint8_t nackArmed;
};

// A slave whose acknowledges have run out answers nothing; otherwise the call passes on.
class I2cFaultySlave final : public I2cSlave {
public:
    I2cFaultySlave(std::unique_ptr<I2cSlave> inner, I2cSlaveFaultState& fault)
        : inner_(std::move(inner)), fault_(fault) {}

    bool Start(std::uint8_t address7, I2cDirection direction, std::uint64_t nowNs) override {
        return TakeAcknowledge() && inner_->Start(address7, direction, nowNs);
    }
    bool Write(std::uint8_t byte) override { return TakeAcknowledge() && inner_->Write(byte); }
    std::uint8_t Read() override { return inner_->Read(); }
    void Stop(std::uint64_t nowNs) override { inner_->Stop(nowNs); }
    void Abandon(std::uint64_t nowNs) override { inner_->Abandon(nowNs); }

private:
    bool TakeAcknowledge() {
        if (fault_.nackArmed == 0) return true;
        if (fault_.ackBytesLeft == 0) return false;
        --fault_.ackBytesLeft;
        return true;
    }

    std::unique_ptr<I2cSlave> inner_;
    I2cSlaveFaultState& fault_;
};

}  // namespace sim
