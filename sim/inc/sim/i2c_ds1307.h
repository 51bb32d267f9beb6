// DS1307-style real-time clock: seven BCD time registers that run from the module clock, a
// control register and 56 bytes of RAM behind a pointer that wraps from 0x3F to 0x00. The
// time registers are copied into a buffer at every START, so a multi-byte read is consistent;
// a write reaches the registers on each byte's acknowledge (and the buffer with it), and a
// write of the seconds register restarts the running second.
#pragma once

#include <array>
#include <cstdint>

#include "sim/i2c_slave.h"

namespace sim {

inline constexpr std::uint8_t kRtcRegisterCount = 0x40;
inline constexpr std::uint8_t kRtcTimeRegisters = 7;
inline constexpr std::uint8_t kRtcClockHalt = 0x80;  // seconds register, bit 7
inline constexpr std::uint8_t kRtcHours12 = 0x40;    // hours register: 12-hour mode
inline constexpr std::uint8_t kRtcHoursPm = 0x20;    // hours register in 12-hour mode: PM

struct Ds1307State {
    std::uint64_t setAtNs;  // module time at which registers 0-6 held the time they hold
    std::uint64_t startNs;  // bus time of the last START
    std::array<std::uint8_t, kRtcRegisterCount> registers;
    std::array<std::uint8_t, kRtcTimeRegisters> snapshot;  // time registers copied at START
    std::uint8_t pointer;
    std::uint8_t direction;
    std::uint8_t pointerWritten;  // the first byte of a write (the pointer) has arrived
};

// A new part: 01/01/00 00:00:00, day 1, with the clock halted.
void Ds1307PowerUp(Ds1307State& state, std::uint64_t nowNs);

// Registers 0-6 as a read would find them at nowNs; the state is left as it is.
std::array<std::uint8_t, kRtcTimeRegisters> Ds1307TimeAt(const Ds1307State& state, std::uint64_t nowNs);

class Ds1307Clock final : public I2cSlave {
public:
    explicit Ds1307Clock(Ds1307State& state) : state_(state) {}
    bool Start(std::uint8_t address7, I2cDirection direction, std::uint64_t nowNs) override;
    bool Write(std::uint8_t byte) override;
    std::uint8_t Read() override;
    void Stop(std::uint64_t nowNs) override;
    void Abandon(std::uint64_t nowNs) override;

private:
    // Brings registers 0-6 up to the time at nowNs.
    void Advance(std::uint64_t nowNs);

    Ds1307State& state_;
};

}  // namespace sim
