// Processes as the kernel names them: the current process and the kernel's own process each
// have a handle (of the platform's handle table) for the life of the process.
#pragma once

#include "ce/kernel_object.h"
#include "ce/types.h"

class CeProcessObject : public CeKernelObject {
public:
    explicit CeProcessObject(bool kernelProcess) : kernel_(kernelProcess) {}
    bool IsKernelProcess() const { return kernel_; }

private:
    bool kernel_;
};

HANDLE CeCurrentProcessHandle();
HANDLE CeKernelProcessHandle();
