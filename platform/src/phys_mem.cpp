// Physically contiguous memory. A user-mode caller gets its own view of the kernel's block;
// the kernel's allocation is given back at once and the view alone keeps the memory.
#include "ce/board_ioctl.h"
#include "kernel_map.h"
#include "kernel_request.h"
#include "windows.h"

void* PhysAlloc(const void* context, DWORD size, DWORD protection, DWORD alignment, DWORD flags,
                ULONG_PTR* physicalAddress) {
    if (IsPrivileged()) return AllocPhysMem(size, protection, alignment, flags, physicalAddress);
    DWORD kernelAddress =
        kernel_request::CallTable(context, kKernelFnAllocPhysMem, size, protection, alignment, flags, physicalAddress);
    void* view = MapKernelView(kernelAddress, size);
    DWORD freed = kernel_request::CallTable(context, kKernelFnFreePhysMem, kernelAddress);
    return freed ? view : nullptr;
}

DWORD PhysFree(void* pointer) {
    if (IsPrivileged()) return FreePhysMem(pointer);
    Unmap(pointer);
    return 0;
}
