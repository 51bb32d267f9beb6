// DuplicateHandle and the handles of the kernel's process. Every process here has one handle
// table, so a duplicate for the kernel's process is a second handle to the object that the
// kernel-process side records: the kernel accepts it where it wants a handle of its own
// (InterruptInitialize) and closes it (CeKernelCloseHandle); the caller's own handles it refuses.
#include <map>
#include <memory>
#include <mutex>

#include "ce/board_access.h"
#include "ce/errors.h"
#include "ce/kernel.h"
#include "ce/kernel_object.h"
#include "ce/process.h"
#include "ce/processor.h"
#include "ce/sync.h"

namespace {

struct KernelHandles {
    std::mutex mutex;
    // The object too: a closed handle whose number came back for another object is not the kernel's.
    std::map<HANDLE, std::weak_ptr<CeKernelObject>> handles;
};

KernelHandles& kernelHandles() {
    static auto* handles = new KernelHandles;
    return *handles;
}

bool RecordedForKernel(HANDLE handle) {
    std::shared_ptr<CeKernelObject> object = CeHandleLookup(handle);
    KernelHandles& k = kernelHandles();
    std::lock_guard lock(k.mutex);
    auto it = k.handles.find(handle);
    if (it == k.handles.end()) return false;
    if (object && it->second.lock() == object) return true;
    k.handles.erase(it);
    return false;
}

}  // namespace

bool CeHandleOfKernelProcess(HANDLE handle) {
    return CeProfile().privilege == sim::PrivilegeMode::Kernel || RecordedForKernel(handle);
}

DWORD CeKernelProcessHandleCount() {
    KernelHandles& k = kernelHandles();
    std::lock_guard lock(k.mutex);
    std::erase_if(k.handles, [](const auto& entry) { return entry.second.expired(); });
    return static_cast<DWORD>(k.handles.size());
}

BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target, DWORD, BOOL,
                     DWORD options) {
    auto from = CeHandleLookupAs<CeProcessObject>(sourceProcess);
    auto to = CeHandleLookupAs<CeProcessObject>(targetProcess);
    std::shared_ptr<CeKernelObject> object = CeHandleLookup(source);
    if (!from || !to || !object || !target) {
        SetLastError(!target ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    HANDLE duplicate = CeHandleInsert(object);
    if (!duplicate) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    if (to->IsKernelProcess()) {
        KernelHandles& k = kernelHandles();
        std::lock_guard lock(k.mutex);
        k.handles[duplicate] = object;
    }
    if (options & DUPLICATE_CLOSE_SOURCE) CeHandleClose(source);
    *target = duplicate;
    return TRUE;
}

BOOL CeKernelCloseHandle(HANDLE handle) {
    if (!CeIsPrivileged()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!CeHandleOfKernelProcess(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        KernelHandles& k = kernelHandles();
        std::lock_guard lock(k.mutex);
        k.handles.erase(handle);
    }
    return CloseHandle(handle);
}
