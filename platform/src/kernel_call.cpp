// The privilege test, kernel-mode calls through the board, and the kernel function table.
#include <cstddef>
#include <cstdlib>

#include "ce/board_ioctl.h"
#include "ce/processor.h"
#include "kernel_map.h"
#include "windows.h"

// Gives user-mode code its way into the kernel: a test of the processor mode, a call of any
// function address in kernel mode, and a copy of the kernel's function table. A KernelContext
// bundles that table with coredll and __GetUserKData. Requests and table cross to the board as raw
// bytes, so these asserts stop the build when a layout drifts from the board's.
static_assert(sizeof(KernelCallRequest) == sizeof(BspKernelCallRequest));
static_assert(offsetof(KernelCallRequest, function) == offsetof(BspKernelCallRequest, function));
static_assert(offsetof(KernelCallRequest, arguments) == offsetof(BspKernelCallRequest, arguments));
static_assert(sizeof(KernelFnTable) == kKernelFunctionTableBytes);

BOOL IsPrivileged() {
    constexpr DWORD kModeMask = 0xF;  // every mode but user mode sets one of these bits
    // User mode is 0x10, whose low four bits are 0; supervisor mode, 0x13, leaves 3.
    return (CeReadProgramStatus() & kModeMask) != 0;
}

// A result of 0 is ambiguous: the function may have returned it, the board may have refused, or
// there was no function to call.
DWORD KernelCall(const KernelCallRequest* request, DWORD size) {
    if (!request || request->function == 0) return 0;
    DWORD result = 0;
    if (!KernelIoControl(IOCTL_BSP_KERNEL_SERVICE, const_cast<KernelCallRequest*>(request), size, &result,
                         sizeof result, nullptr)) {
        return 0;
    }
    return result;
}

KernelFnTable* KernelFnTableGet() {
    auto* table = static_cast<KernelFnTable*>(std::calloc(1, sizeof(KernelFnTable)));
    if (!table) return nullptr;
    DWORD subCode = kKernelServiceFunctionTable;
    DWORD bytesReturned = 0;
    KernelIoControl(IOCTL_BSP_KERNEL_SERVICE, &subCode, sizeof subCode, table, sizeof *table, &bytesReturned);
    // The byte count decides, not the return value; it starts at 0, so a call that delivers
    // nothing frees the buffer.
    if (bytesReturned == 0) {
        std::free(table);
        return nullptr;
    }
    return table;
}

BOOL KernelFnTableFree(KernelFnTable* table) {
    std::free(table);
    return TRUE;
}

DWORD_PTR KernelFnTableEntry(const KernelFnTable* table, int index) {
    // KernelCall turns down function 0, so a call through a missing entry ends as 0 without
    // entering the kernel.
    if (!table || index < 0 || index >= KernelFnTableEntries) return 0;
    return table->entries[index];
}

KernelTableRef* KernelTableOpen() {
    auto* ref = static_cast<KernelTableRef*>(std::calloc(1, sizeof(KernelTableRef)));
    if (!ref) return nullptr;
    ref->table = KernelFnTableGet();  // null when the board refuses: the holder stays
    return ref;
}

BOOL KernelTableClose(KernelTableRef* ref) {
    if (ref) KernelFnTableFree(ref->table);
    std::free(ref);
    return TRUE;
}

KernelContext* KernelContextCreate() {
    auto* context = static_cast<KernelContext*>(std::calloc(1, sizeof(KernelContext)));
    if (!context) return nullptr;
    context->coredll = LoadLibraryW(u"coredll.dll");
    context->getUserKData = context->coredll ? GetProcAddressW(context->coredll, u"__GetUserKData") : nullptr;
    bool privileged = IsPrivileged();
    if (context->getUserKData && !privileged) context->table = KernelFnTableGet();
    // A privileged caller gets a context with a null table, since it calls directly; in user mode
    // a missing table fails the creation.
    if (!context->getUserKData || (!context->table && !privileged)) {
        if (context->coredll) FreeLibrary(context->coredll);
        std::free(context);
        return nullptr;
    }
    return context;
}

BOOL KernelContextFree(KernelContext* context) {
    if (!context) return TRUE;
    if (context->coredll) FreeLibrary(context->coredll);
    context->coredll = nullptr;
    context->getUserKData = nullptr;
    KernelFnTableFree(context->table);
    std::free(context);
    return TRUE;
}
