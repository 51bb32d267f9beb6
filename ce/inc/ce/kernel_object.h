// The platform's handle table: every HANDLE of the process (events, mutexes, threads, files)
// names a kernel object here. Used by the parts of ce that hand out handles.
#pragma once

#include <memory>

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
// Removes the handle; the object goes when its last handle and user have gone.
bool CeHandleClose(HANDLE handle);
