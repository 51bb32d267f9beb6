// Parts of the bus shared by its source files.
#pragma once

#include <memory>
#include <optional>

#include "sim/i2c_bus.h"
#include "sim/i2c_eeprom.h"

namespace sim {

struct I2cBus::SlaveView {
    const I2cDeviceConfig* config = nullptr;
    EepromGeometry geometry{256, 8, 1};
    std::uint8_t span = 1;            // consecutive 7-bit addresses it answers
    EepromImage contents;             // EEPROMs only
    std::unique_ptr<I2cSlave> slave;  // the model behind its fault wrapper
};

// The board's lock and this process's view of the bus state for the length of a call. A
// transfer whose process died is ended first, so nothing of this call reaches its slave.
class I2cBus::Session {
public:
    explicit Session(I2cBus& bus, bool repair = true) {
        bus.host_.Lock(lock_);
        bus.Resolve(repair);
        abandoned_ = repair && bus.AbandonDeadOwnersTransfer();
    }
    // Whether this call ended a dead process's transfer.
    bool Abandoned() const { return abandoned_; }

private:
    std::optional<Board::Lock> lock_;
    bool abandoned_ = false;
};

}  // namespace sim
