// A generic slave with 256 byte registers: the first byte written selects a register, then
// bytes are written or read with the pointer counting up and wrapping from 0xFF to 0x00.
#pragma once

#include <array>
#include <cstdint>

#include "sim/i2c_slave.h"

namespace sim {

struct RegisterFileState {
    std::array<std::uint8_t, 256> registers;
    std::uint8_t pointer;
    std::uint8_t direction;
    std::uint8_t pointerWritten;
};

class RegisterFile final : public I2cSlave {
public:
    explicit RegisterFile(RegisterFileState& state) : state_(state) {}
    bool Start(std::uint8_t, I2cDirection direction, std::uint64_t) override {
        state_.direction = static_cast<std::uint8_t>(direction);
        state_.pointerWritten = 0;
        return true;
    }
    bool Write(std::uint8_t byte) override {
        if (state_.direction != static_cast<std::uint8_t>(I2cDirection::Write)) return false;
        if (state_.pointerWritten == 0) {
            state_.pointer = byte;
            state_.pointerWritten = 1;
        } else {
            state_.registers[state_.pointer++] = byte;
        }
        return true;
    }
    std::uint8_t Read() override {
        if (state_.direction != static_cast<std::uint8_t>(I2cDirection::Read)) return 0xFF;
        return state_.registers[state_.pointer++];
    }
    void Stop(std::uint64_t) override { state_.pointerWritten = 0; }

private:
    RegisterFileState& state_;
};

}  // namespace sim
