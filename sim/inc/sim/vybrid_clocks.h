// The Vybrid clock controller (CCM) and periodic interrupt timer (PIT) of the simulated module.
//
// Other Vybrid models ask the CCM whether their clock gate is on: a block whose gate is off
// is not clocked, so it reads 0 and ignores writes. Find the gates while the board is being
// assembled (installers of a later order than kInstallOrderVybridClocks) or at run time.
#pragma once

#include <cstdint>

#include "sim/component.h"

namespace sim {

class Board;

// Runs before the I2C controllers, which ask for their gates.
inline constexpr int kInstallOrderVybridClocks = 50;

inline constexpr const char* kVybridCcmComponent = "CCM";
inline constexpr const char* kVybridPitComponent = "PIT";

// Physical bases of the two blocks (4 KiB each).
inline constexpr std::uint64_t kVybridCcmBase = 0x4006B000;
inline constexpr std::uint64_t kVybridPitBase = 0x40037000;

// Frequency the PIT counts at (the IPS bus clock).
inline constexpr std::uint64_t kVybridPitClockHz = 66'000'000;

class VybridClockGates {
public:
    virtual ~VybridClockGates() = default;
    // Number of gates (CCGR0-CCGR11, sixteen each).
    static constexpr unsigned kGates = 12 * 16;
    // Gate n lets its clock through in run mode (field CG(n % 16) of CCGR(n / 16) is 01 or 11).
    // Gates beyond kGates are off. Call with the board lock held (a register access has it).
    virtual bool GateOn(unsigned gate) const = 0;
    // The 2-bit field of gate n, 0 beyond kGates; with the board lock held.
    virtual std::uint32_t GateMode(unsigned gate) const = 0;
};

// True for a profile of a Vybrid module (a Cortex-A5 processor).
bool IsVybridProfile(const Profile& profile);

// The CCM's gates, or null on a board that has none.
VybridClockGates* FindVybridClockGates(BoardAssembly& assembly);
VybridClockGates* FindVybridClockGates(const Board& board);

}  // namespace sim
