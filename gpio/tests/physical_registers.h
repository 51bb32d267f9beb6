// Registers of the simulated module read and written through a view of the test's own, never
// through the library's.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#include "ce/kernel.h"
#include "kernel_map.h"

namespace gpio_test {

inline DWORD ReadPhysical(DWORD_PTR address) {
    void* view = MapRegisters(address & ~DWORD_PTR{0xFFF}, 0x1000);
    EXPECT_NE(view, nullptr);
    if (view == nullptr) return 0xDEADBEEF;
    const DWORD value =
        READ_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(static_cast<std::byte*>(view) + (address & 0xFFF)));
    Unmap(view);
    return value;
}

inline void WritePhysical(DWORD_PTR address, DWORD value) {
    void* view = MapRegisters(address & ~DWORD_PTR{0xFFF}, 0x1000);
    ASSERT_NE(view, nullptr);
    WRITE_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(static_cast<std::byte*>(view) + (address & 0xFFF)), value);
    Unmap(view);
}

}  // namespace gpio_test
