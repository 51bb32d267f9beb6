// LM75-style temperature sensor: a pointer register selects temperature (read-only),
// configuration, THYST or TOS; reading past a register repeats it.
#pragma once

#include <cstdint>

#include "sim/i2c_slave.h"

namespace sim {

struct Lm75State {
    std::int32_t ambientMilliC;     // what the sensor measures (set with tandrel-board sensor)
    std::uint16_t temperature;      // last conversion, register form
    std::uint16_t hysteresis;       // THYST, register form
    std::uint16_t overTemperature;  // TOS, register form
    std::uint8_t configuration;
    std::uint8_t pointer;
    std::uint8_t direction;
    std::uint8_t bytesInTransfer;  // bytes written (pointer included) or read since the START
};

enum class Lm75Register : std::uint8_t { Temperature = 0, Configuration = 1, Hysteresis = 2, OverTemperature = 3 };
inline constexpr std::uint8_t kLm75ConfigShutdown = 1u << 0;

// Register form of a temperature: a 9-bit two's-complement value in 0.5 degC steps in bits
// 15-7, rounded to the nearest step and clamped to the part's range (-55 .. +125 degC).
std::uint16_t Lm75Encode(std::int32_t milliC);

// Power-up state: pointer 0, configuration 0, TOS 80 degC, THYST 75 degC, 25 degC ambient.
void Lm75PowerUp(Lm75State& state);

class Lm75Sensor final : public I2cSlave {
public:
    explicit Lm75Sensor(Lm75State& state) : state_(state) {}
    bool Start(std::uint8_t address7, I2cDirection direction, std::uint64_t nowNs) override;
    bool Write(std::uint8_t byte) override;
    std::uint8_t Read() override;
    void Stop(std::uint64_t nowNs) override;

private:
    Lm75State& state_;
};

}  // namespace sim
