// Register access by width, in the caller's mode when privileged and in kernel mode otherwise.
#include "kernel_map.h"
#include "kernel_request.h"
#include "windows.h"

namespace {

// Reads, writes and modifies device registers of 8, 16 or 32 bits. The public functions pick the
// mode: a privileged caller runs the access routine directly, and otherwise the same routine runs
// in kernel mode through kernel_request::CallOwn. The value below answers a read of any other
// width, and a 32-bit register with all bits set reads the same.
constexpr DWORD kInvalidWidthRead = 0xFFFFFFFF;

// The accesses themselves: one load or store of the width. Run directly or in kernel mode.
DWORD ReadAt(DWORD_PTR address, DWORD_PTR width) {
    switch (width) {
        case 8: return READ_REGISTER_UCHAR(reinterpret_cast<volatile const UCHAR*>(address));
        case 16: return READ_REGISTER_USHORT(reinterpret_cast<volatile const USHORT*>(address));
        case 32: return READ_REGISTER_ULONG(reinterpret_cast<volatile const ULONG*>(address));
        default: return kInvalidWidthRead;
    }
}

DWORD WriteAt(DWORD_PTR address, DWORD_PTR value, DWORD_PTR width) {
    switch (width) {
        case 8: WRITE_REGISTER_UCHAR(reinterpret_cast<volatile UCHAR*>(address), static_cast<UCHAR>(value)); break;
        case 16: WRITE_REGISTER_USHORT(reinterpret_cast<volatile USHORT*>(address), static_cast<USHORT>(value)); break;
        case 32: WRITE_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(address), static_cast<ULONG>(value)); break;
        // Another width writes nothing, and the result is 0 either way.
        default: break;
    }
    return 0;
}

DWORD ModifyAt(DWORD_PTR address, DWORD_PTR value, DWORD_PTR mask, DWORD_PTR width) {
    // Checked before the read, whose answer for a bad width would otherwise be taken as register
    // content.
    if (width != 8 && width != 16 && width != 32) return 0;
    auto old = static_cast<DWORD_PTR>(ReadAt(address, width));
    // Bits outside the mask keep their old value: old 0xA7, value 0x35 and mask 0x0F give 0xA0 |
    // 0x05 = 0xA5.
    return WriteAt(address, (old & ~mask) | (value & mask), width);
}

DWORD_PTR AddressWord(const volatile void* address) { return reinterpret_cast<DWORD_PTR>(address); }

}  // namespace

DWORD RegisterRead(const volatile void* address, DWORD width) {
    if (IsPrivileged()) return ReadAt(AddressWord(address), width);
    // A kernel call that fails gives 0, not kInvalidWidthRead.
    return kernel_request::CallOwn(&ReadAt, AddressWord(address), width);
}

volatile void* RegisterWrite(volatile void* address, DWORD value, DWORD width) {
    if (IsPrivileged()) {
        WriteAt(AddressWord(address), value, width);
    } else {
        kernel_request::CallOwn(&WriteAt, AddressWord(address), value, width);
    }
    return address;
}

volatile void* RegisterModify(volatile void* address, DWORD value, DWORD mask, DWORD width) {
    if (IsPrivileged()) {
        ModifyAt(AddressWord(address), value, mask, width);
    } else {
        // Read and write both happen inside one kernel call.
        kernel_request::CallOwn(&ModifyAt, AddressWord(address), value, mask, width);
    }
    return address;
}
