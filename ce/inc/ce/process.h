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

// Whether a handle belongs to the kernel's process: a duplicate made for it, or any handle of a
// process whose code runs privileged (it is part of the kernel).
bool CeHandleOfKernelProcess(HANDLE handle);
// Handles that duplicates gave the kernel's process and that are still open.
DWORD CeKernelProcessHandleCount();
