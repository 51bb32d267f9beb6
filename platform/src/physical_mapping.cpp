// Views of physical memory and the thin wrappers of the kernel's memory services.
#include <algorithm>

#include "ce/board_ioctl.h"
#include "kernel_map.h"
#include "kernel_request.h"
#include "windows.h"

namespace {

// Builds views of physical or kernel memory by reserving address space and copying the source
// pages' mapping into it, and wraps the kernel's memory services. The Map functions differ only in
// protection and all go through MapPhysical. Each wrapper calls the kernel directly when
// privileged, and otherwise sends a board request or has the function run in kernel mode.
constexpr DWORD_PTR kPageBytes = 4096;
constexpr DWORD_PTR kChunkBytes = 0x2000000;  // 32 MiB per VirtualCopy
constexpr DWORD kRegisterProtection = PAGE_READWRITE | PAGE_NOCACHE | PAGE_PHYSICAL;
constexpr DWORD kKernelViewProtection = PAGE_READWRITE | PAGE_NOCACHE;
constexpr DWORD kCachedPageProtection = PAGE_READWRITE | PAGE_PHYSICAL;

template <typename Request>
BOOL KernelService(Request& request) {
    DWORD result = 0;
    return KernelIoControl(IOCTL_BSP_KERNEL_SERVICE, &request, sizeof request, &result, sizeof result, nullptr) &&
        result;
}

}  // namespace

void* MapPhysical(DWORD_PTR address, DWORD size, DWORD protection) {
    DWORD_PTR offset = address % kPageBytes;
    DWORD_PTR base = address - offset;
    // Rounds up to whole pages, counting the bytes before the address. Address 0x10000FF8 with
    // size 16 has offset 4088, and (4088 + 16 + 4095) / 4096 = 2 pages, since the range crosses a
    // page boundary.
    DWORD_PTR total = (offset + size + kPageBytes - 1) / kPageBytes * kPageBytes;
    auto* reservation = static_cast<BYTE*>(VirtualAlloc(nullptr, total, MEM_RESERVE, PAGE_NOACCESS));
    if (!reservation) return nullptr;
    // With PAGE_PHYSICAL, VirtualCopy takes the source address divided by 256, so 0x10001000 is
    // passed as 0x100010. Kernel addresses go unshifted.
    unsigned shift = (protection & PAGE_PHYSICAL) ? 8 : 0;
    for (DWORD_PTR done = 0; done < total; done += kChunkBytes) {
        // A 40 MiB view is copied as 32 MiB and then 8 MiB.
        auto length = static_cast<DWORD>(std::min(total - done, kChunkBytes));
        if (!KernelVirtualCopy(reservation + done, (base + done) >> shift, length, protection)) {
            // Releases the whole reservation, including chunks already copied; no partial view is
            // returned.
            VirtualFree(reservation, 0, MEM_RELEASE);
            return nullptr;
        }
    }
    return reservation + offset;
}

void* MapRegisters(DWORD_PTR physicalAddress, DWORD size) {
    return MapPhysical(physicalAddress, size, kRegisterProtection);
}

void* MapKernelView(DWORD_PTR kernelAddress, DWORD size) {
    return MapPhysical(kernelAddress, size, kKernelViewProtection);
}

void* MapPage(DWORD_PTR physicalAddress, BOOL cached) {
    return MapPhysical(physicalAddress, kPageBytes, cached ? kCachedPageProtection : kRegisterProtection);
}

BOOL Unmap(void* pointer) {
    // Undoes the offset MapPhysical added, because MEM_RELEASE needs the base of the reservation.
    // The pointer must therefore lie in the view's first page.
    auto page = reinterpret_cast<DWORD_PTR>(pointer) / kPageBytes * kPageBytes;
    return VirtualFree(reinterpret_cast<void*>(page), 0, MEM_RELEASE);
}

BOOL KernelVirtualCopy(void* destination, DWORD_PTR source, DWORD size, DWORD protection) {
    if (IsPrivileged()) return VirtualCopy(destination, reinterpret_cast<void*>(source), size, protection);
    // The source is sent as received, so the caller has already shifted a physical address.
    BspVirtualCopyRequest request{kKernelServiceVirtualCopy, reinterpret_cast<DWORD_PTR>(destination), source, size,
                                  protection};
    return KernelService(request);
}

BOOL KernelVirtualSetAttributes(void* address, DWORD size, DWORD newAttributes, DWORD mask, DWORD* oldAttributes) {
    if (IsPrivileged()) return VirtualSetAttributes(address, size, newAttributes, mask, oldAttributes);
    BspSetAttributesRequest request{kKernelServiceSetAttributes,
                                    reinterpret_cast<DWORD_PTR>(address),
                                    size,
                                    newAttributes,
                                    mask,
                                    reinterpret_cast<DWORD_PTR>(oldAttributes)};
    return KernelService(request);
}

BOOL KernelLockPages(void* address, DWORD size, DWORD_PTR* pageFrames, int options) {
    if (IsPrivileged()) return LockPages(address, size, pageFrames, options);
    // Called by the function's own address, so no context or table is needed.
    return static_cast<BOOL>(kernel_request::CallOwn(&LockPages, address, size, pageFrames, options));
}

void* KernelCreateStaticMapping(const void* context, DWORD_PTR physicalAddressShifted, DWORD size) {
    if (IsPrivileged()) return CreateStaticMapping(physicalAddressShifted, size);
    return reinterpret_cast<void*>(static_cast<DWORD_PTR>(
        kernel_request::CallTable(context, kKernelFnCreateStaticMapping, physicalAddressShifted, size)));
}

BOOL KernelMapGetVersion(DWORD* record) {
    if (!record) return FALSE;
    record[0] = 2;
    record[1] = 6;
    record[2] = kKernelMapComponentId;
    return TRUE;
}
