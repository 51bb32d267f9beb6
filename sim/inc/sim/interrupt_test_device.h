// A register block that raises its IRQ line on request, for testing the interrupt path from a
// device to a waiting thread. Profiles add one per [[interrupt_test_devices]] table (base, irq).
//
// Registers (32-bit):
//   0x00 CONTROL   write RAISE to raise the line DELAY_US microseconds of module time from now,
//                  LOWER to lower it (both: lower, then raise)
//   0x04 DELAY_US  delay of the next raise, 0 at power-up
//   0x08 STATUS    LINE_HIGH while the line is raised, RAISE_AHEAD while a raise waits for its time
//   0x0C COUNT     raises requested since power-up
#pragma once

#include <cstdint>

namespace sim {

enum InterruptTestRegister : std::uint32_t {
    kIrqTestControl = 0x00,
    kIrqTestDelayUs = 0x04,
    kIrqTestStatus = 0x08,
    kIrqTestCount = 0x0C,
};
inline constexpr std::uint32_t kIrqTestRaise = 1u << 0;
inline constexpr std::uint32_t kIrqTestLower = 1u << 1;
inline constexpr std::uint32_t kIrqTestLineHigh = 1u << 0;
inline constexpr std::uint32_t kIrqTestRaiseAhead = 1u << 1;

}  // namespace sim
