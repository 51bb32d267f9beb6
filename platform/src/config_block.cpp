// The configuration block's view and its accessors. The accessors map nothing themselves:
// they read through the view Imx6GetVariant left, and answer as for no block before that.
#include "config_block.h"

#include <atomic>

#include "cpu_id.h"
#include "cpu_id_tables.h"
#include "kernel_map.h"
#include "windows.h"

namespace {

std::atomic<const volatile BYTE*> blockView{nullptr};

constexpr DWORD kProductOffset = 0;
constexpr DWORD kWordAt4Offset = 4;
constexpr DWORD kWordAt6Offset = 6;
constexpr DWORD kFlagsOffset = 12;
constexpr DWORD kFlag1 = 1u << 1;
constexpr DWORD kFirstFamily1Product = 27;

DWORD Word32(DWORD offset) {
    const volatile BYTE* block = blockView.load(std::memory_order_relaxed);
    return block ? READ_REGISTER_ULONG(reinterpret_cast<volatile const ULONG*>(block + offset)) : 0;
}

WORD Word16(DWORD offset) {
    const volatile BYTE* block = blockView.load(std::memory_order_relaxed);
    return block ? READ_REGISTER_USHORT(reinterpret_cast<volatile const USHORT*>(block + offset)) : 0;
}

}  // namespace

// Mapped once: the identification repeats on every call for an unknown product, and a new
// view each time would use up address space for nothing.
const volatile BYTE* config_block::Map() {
    const volatile BYTE* block = blockView.load(std::memory_order_relaxed);
    if (block) return block;
    block = static_cast<const volatile BYTE*>(MapRegisters(kPhysical, kBytes));
    const volatile BYTE* expected = nullptr;
    if (block && !blockView.compare_exchange_strong(expected, block, std::memory_order_relaxed)) {
        Unmap(const_cast<BYTE*>(block));  // another thread was first
        return expected;
    }
    return block;
}

DWORD ConfigBlockProduct() { return Word32(kProductOffset); }
WORD ConfigBlockWordAt4() { return Word16(kWordAt4Offset); }
WORD ConfigBlockWordAt6() { return Word16(kWordAt6Offset); }

DWORD ConfigBlockFamily() {
    if (!blockView.load(std::memory_order_relaxed)) return 2;
    return ConfigBlockProduct() >= kFirstFamily1Product ? 1 : 2;
}

DWORD ConfigBlockImx6Variant() { return cpu_id::Imx6VariantOf(ConfigBlockProduct()); }

DWORD ConfigBlockFlag1() { return (Word32(kFlagsOffset) & kFlag1) ? 1 : 0; }
