// The kernel's interrupt functions. Interrupts are not wired to the simulated module yet, so
// each of them fails where the caller can see it: FALSE or null, ERROR_NOT_SUPPORTED and a
// line in the debug log.
#include "ce/debug.h"
#include "ce/errors.h"
#include "ce/kernel.h"
#include "ce/sync.h"

namespace {

void NotWired(const char16_t* function) {
    NKDbgPrintfW(u"%s: interrupts are not wired on this module\r\n", function);
    SetLastError(ERROR_NOT_SUPPORTED);
}

}  // namespace

BOOL InterruptInitialize(DWORD, HANDLE, LPVOID, DWORD) {
    NotWired(u"InterruptInitialize");
    return FALSE;
}
void InterruptDone(DWORD) { NotWired(u"InterruptDone"); }
void InterruptDisable(DWORD) { NotWired(u"InterruptDisable"); }
HANDLE LoadIntChainHandler(const WCHAR*, const WCHAR*, BYTE) {
    NotWired(u"LoadIntChainHandler");
    return nullptr;
}
BOOL FreeIntChainHandler(HANDLE) {
    NotWired(u"FreeIntChainHandler");
    return FALSE;
}
BOOL KernelLibIoControl(HANDLE, DWORD, LPVOID, DWORD, LPVOID, DWORD, LPDWORD) {
    NotWired(u"KernelLibIoControl");
    return FALSE;
}

BOOL CeKernelCloseHandle(HANDLE handle) { return CloseHandle(handle); }
