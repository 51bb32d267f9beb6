#include "sim/i2c_lm75.h"

#include <algorithm>

namespace sim {
namespace {

constexpr std::int32_t kMinMilliC = -55'000;
constexpr std::int32_t kMaxMilliC = 125'000;
constexpr std::uint8_t kPointerMask = 0x03;

bool IsWordRegister(std::uint8_t pointer) { return pointer != static_cast<std::uint8_t>(Lm75Register::Configuration); }

}  // namespace

std::uint16_t Lm75Encode(std::int32_t milliC) {
    const std::int32_t clamped = std::clamp(milliC, kMinMilliC, kMaxMilliC);
    // Round half away from zero to 0.5 degC steps.
    const std::int32_t halfSteps = clamped >= 0 ? (clamped + 250) / 500 : -((-clamped + 250) / 500);
    // The reading fills the top nine bits in two's complement: 25'000 is 50 half steps and gives
    // 0x1900, while -500 is -1 and gives 0xFF80.
    return static_cast<std::uint16_t>(static_cast<std::uint16_t>(halfSteps) << 7);
}

void Lm75PowerUp(Lm75State& state) {
    state = Lm75State{};
    state.ambientMilliC = 25'000;
    state.temperature = Lm75Encode(state.ambientMilliC);
    state.overTemperature = Lm75Encode(80'000);
    state.hysteresis = Lm75Encode(75'000);
}

bool Lm75Sensor::Start(std::uint8_t, I2cDirection direction, std::uint64_t) {
    state_.direction = static_cast<std::uint8_t>(direction);
    state_.bytesInTransfer = 0;
    // A shut-down sensor keeps its last conversion.
    if ((state_.configuration & kLm75ConfigShutdown) == 0) state_.temperature = Lm75Encode(state_.ambientMilliC);
    return true;
}

bool Lm75Sensor::Write(std::uint8_t byte) {
    if (state_.direction != static_cast<std::uint8_t>(I2cDirection::Write)) return false;
    const std::uint8_t index = state_.bytesInTransfer;
    if (index == 0) {
        // A refused pointer leaves the old one in place and the count at 0, so the next byte is
        // again taken as a pointer.
        if ((byte & ~kPointerMask) != 0) return false;  // the other pointer bits must be 0
        state_.pointer = byte;
        state_.bytesInTransfer = 1;
        return true;
    }
    const auto reg = static_cast<Lm75Register>(state_.pointer);
    const std::uint8_t size = IsWordRegister(state_.pointer) ? 2 : 1;
    // Index 0 was the pointer, so a word register takes data at 1 and 2, the configuration only at
    // 1, and the temperature none.
    if (reg == Lm75Register::Temperature || index > size) return false;
    std::uint16_t* word = reg == Lm75Register::Hysteresis ? &state_.hysteresis : &state_.overTemperature;
    if (reg == Lm75Register::Configuration) {
        state_.configuration = byte;
    } else if (index == 1) {
        *word = static_cast<std::uint16_t>((*word & 0x00FF) | (byte << 8));
    } else {
        *word = static_cast<std::uint16_t>((*word & 0xFF00) | (byte & 0x80));  // bits 6-0 read 0
    }
    ++state_.bytesInTransfer;
    return true;
}

std::uint8_t Lm75Sensor::Read() {
    if (state_.direction != static_cast<std::uint8_t>(I2cDirection::Read)) return 0xFF;
    const std::uint8_t index = state_.bytesInTransfer++;
    std::uint16_t word = 0;
    switch (static_cast<Lm75Register>(state_.pointer)) {
        case Lm75Register::Temperature: word = state_.temperature; break;
        case Lm75Register::Hysteresis: word = state_.hysteresis; break;
        case Lm75Register::OverTemperature: word = state_.overTemperature; break;
        case Lm75Register::Configuration: return state_.configuration;
    }
    return static_cast<std::uint8_t>(index % 2 == 0 ? word >> 8 : word & 0xFF);
}

void Lm75Sensor::Stop(std::uint64_t) { state_.bytesInTransfer = 0; }

}  // namespace sim
