// coredll.dll: the kernel data page accessor.
//
// __GetUserKData(offset) reads a word of the kernel's data page. The page holds one word here,
// slot 12: the handle of the calling process. A thread in kernel mode runs in the kernel's
// process, so there it is the kernel process's handle. Both are handles of the platform's
// handle table (ce/process.h) and stay open for the life of the process. Any other offset
// reads 0 and sets ERROR_INVALID_PARAMETER.
#include <array>
#include <memory>

#include "ce/errors.h"
#include "ce/modules.h"
#include "ce/outside_library.h"
#include "ce/process.h"
#include "ce/processor.h"

namespace {

HANDLE ProcessHandle(bool kernel) {
    static HANDLE own = CeHandleInsert(std::make_shared<CeProcessObject>(false));
    static HANDLE kernelProcess = CeHandleInsert(std::make_shared<CeProcessObject>(true));
    return kernel ? kernelProcess : own;
}

}  // namespace

HANDLE CeCurrentProcessHandle() { return ProcessHandle(false); }
HANDLE CeKernelProcessHandle() { return ProcessHandle(true); }

DWORD_PTR __GetUserKData(DWORD offset) {
    if (offset != kUserKDataCurrentProcess) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return reinterpret_cast<DWORD_PTR>(CeIsPrivileged() ? CeKernelProcessHandle() : CeCurrentProcessHandle());
}

namespace {

const std::array kCoredllExports{
    CeLibraryExport{u"__GetUserKData", CeExportEntry(&__GetUserKData)},
};

}  // namespace

extern const CeOutsideLibrary kCoredllLibrary{u"coredll.dll", kCoredllExports};
