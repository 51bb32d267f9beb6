// Plain memory in the hardware state (simulated RAM, the configuration block).
#pragma once

#include <cstring>

#include "sim/register_device.h"
#include "sim/state_layout.h"

namespace sim {

class MemoryDevice final : public RegisterDevice {
public:
    MemoryDevice(const HardwareState& state, StateBlock block) : state_(state), block_(block) {}

    std::uint32_t Read(std::uint64_t offset, unsigned widthBits) override {
        std::uint32_t value = 0;  // little-endian, as the SoCs are
        std::memcpy(&value, state_.Bytes(block_).data() + offset, widthBits / 8);
        return value;
    }
    void Write(std::uint64_t offset, std::uint32_t value, unsigned widthBits) override {
        std::memcpy(state_.Bytes(block_).data() + offset, &value, widthBits / 8);
    }

private:
    const HardwareState& state_;
    StateBlock block_;
};

}  // namespace sim
