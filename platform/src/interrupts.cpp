// Interrupt support over the kernel's interrupt service.
#include "interrupts.h"

#include "ce/board_ioctl.h"
#include "kernel_map.h"
#include "kernel_request.h"
#include "windows.h"

namespace {

// Requests, releases, initialises and acknowledges interrupts for callers in either processor
// mode. A privileged caller reaches the kernel functions directly; for others the same function
// runs in kernel mode through an entry of the context's table. SYSINTR requests and releases go
// through KernelIoControl in both modes. Initialisation is the involved case, because the event
// handle must first be made valid in the kernel's process.
constexpr DWORD kCurrentProcessSlot = 12;  // __GetUserKData: the handle of the current process
constexpr DWORD kReuseExistingId = 8;

using GetUserKDataFn = DWORD_PTR (*)(DWORD);

DWORD_PTR CurrentProcessOf(const KernelContext* context) {
    return reinterpret_cast<GetUserKDataFn>(context->getUserKData)(kCurrentProcessSlot);
}

// Run in kernel mode: there the current process is the kernel's.
DWORD KernelProcessRoutine(DWORD_PTR context) {
    return static_cast<DWORD>(CurrentProcessOf(reinterpret_cast<const KernelContext*>(context)));
}

}  // namespace

DWORD RequestSysIntr(const void* context, DWORD irq) {
    DWORD sysIntr = 0;
    const DWORD request[] = {0xFFFFFFFF, kReuseExistingId, irq};
    if (KernelIoControl(IOCTL_HAL_REQUEST_SYSINTR, const_cast<DWORD*>(request), sizeof request, &sysIntr,
                        sizeof sysIntr, nullptr)) {
        IntrDisable(context, sysIntr);
        return sysIntr;
    }
    sysIntr = 0;
    if (!KernelIoControl(IOCTL_HAL_REQUEST_SYSINTR, &irq, sizeof irq, &sysIntr, sizeof sysIntr, nullptr)) return 0;
    return sysIntr;
}

BOOL ReleaseSysIntr(const void*, DWORD sysIntr) {
    return KernelIoControl(IOCTL_HAL_RELEASE_SYSINTR, &sysIntr, sizeof sysIntr, nullptr, 0, nullptr);
}

void IntrDone(const void* context, DWORD sysIntr) {
    if (IsPrivileged()) {
        InterruptDone(sysIntr);
        return;
    }
    kernel_request::CallTable(context, kKernelFnInterruptDone, sysIntr);
}

void IntrDisable(const void* context, DWORD sysIntr) {
    if (IsPrivileged()) {
        InterruptDisable(sysIntr);
        return;
    }
    kernel_request::CallTable(context, kKernelFnInterruptDisable, sysIntr);
}

BOOL IntrInitialize(const void* context, DWORD sysIntr, HANDLE event, void* data, DWORD size) {
    IntrDone(context, sysIntr);
    if (IsPrivileged()) return InterruptInitialize(sysIntr, event, data, size);

    const auto* kernelContext = static_cast<const KernelContext*>(context);
    if (!kernelContext || !kernelContext->getUserKData) return FALSE;
    const auto kernelProcess =
        reinterpret_cast<HANDLE>(static_cast<DWORD_PTR>(kernel_request::CallOwn(&KernelProcessRoutine, kernelContext)));
    const auto ownProcess = reinterpret_cast<HANDLE>(CurrentProcessOf(kernelContext));
    HANDLE duplicate = nullptr;
    const BOOL duplicated =
        DuplicateHandle(ownProcess, event, kernelProcess, &duplicate, 0, FALSE, DUPLICATE_SAME_ACCESS);
    const DWORD initialised =
        kernel_request::CallTable(context, kKernelFnInterruptInitialize, sysIntr, duplicate, data, size);
    // The kernel keeps its own hold on the event; its duplicate goes either way.
    kernel_request::CallTable(context, kKernelFnCloseKernelHandle, duplicate);
    return duplicated && initialised ? TRUE : FALSE;
}

HANDLE IntrLoadChainHandler(const void* context, const WCHAR* libraryName, const WCHAR* functionName, BYTE irq) {
    if (IsPrivileged()) return LoadIntChainHandler(libraryName, functionName, irq);
    // The call's result is a DWORD, widened before it becomes a handle; the 0 of a failed call
    // thus reads as null.
    return reinterpret_cast<HANDLE>(static_cast<DWORD_PTR>(
        kernel_request::CallTable(context, kKernelFnLoadIntChainHandler, libraryName, functionName, irq)));
}

BOOL IntrFreeChainHandler(const void* context, HANDLE handler) {
    if (IsPrivileged()) return FreeIntChainHandler(handler);
    return static_cast<BOOL>(kernel_request::CallTable(context, kKernelFnFreeIntChainHandler, handler));
}

BOOL IntrKernelLibIoControl(const void* context, HANDLE library, DWORD code, void* input, DWORD inputBytes,
                            void* output, DWORD outputBytes, DWORD* bytesReturned) {
    if (IsPrivileged()) return KernelLibIoControl(library, code, input, inputBytes, output, outputBytes, bytesReturned);
    // These seven arguments fill the request; kernel_request::Call rejects an eighth at compile
    // time.
    return static_cast<BOOL>(kernel_request::CallTable(context, kKernelFnKernelLibIoControl, library, code, input,
                                                       inputBytes, output, outputBytes, bytesReturned));
}

BOOL IntrGetVersion(DWORD* record) {
    // The caller provides room for three DWORDs.
    if (!record) return FALSE;
    record[0] = 2;
    record[1] = 6;
    record[2] = kInterruptComponentId;
    return TRUE;
}
