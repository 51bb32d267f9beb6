// The platform's handle table: every HANDLE of the process (events, mutexes, threads, files)
// names a kernel object here. Used by the parts of ce that hand out handles.
#pragma once

#include <memory>

#include "ce/errors.h"
#include "ce/types.h"

class CeKernelObject {
public:
    virtual ~CeKernelObject() = default;
    // WaitForSingleObject on this object; objects that cannot be waited on fail.
    virtual DWORD Wait(DWORD timeoutMs);
};

// A new handle for the object.
HANDLE CeHandleInsert(std::shared_ptr<CeKernelObject> object);
// The object a handle names, or null for a handle that is not open.
std::shared_ptr<CeKernelObject> CeHandleLookup(HANDLE handle);
template <typename T>
std::shared_ptr<T> CeHandleLookupAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(CeHandleLookup(handle));
}
// The same, setting ERROR_INVALID_HANDLE when the handle names no object of that kind.
template <typename T>
std::shared_ptr<T> CeHandleObject(HANDLE handle) {
    std::shared_ptr<T> object = CeHandleLookupAs<T>(handle);
    if (!object) SetLastError(ERROR_INVALID_HANDLE);
    return object;
}
// Removes the handle; the object goes when its last handle and user have gone.
bool CeHandleClose(HANDLE handle);
