// Coprocessor access through a stub of two ARM instructions, and the main ID register.
#include <atomic>
#include <mutex>

#include "ce/processor.h"
#include "kernel_map.h"
#include "kernel_request.h"
#include "windows.h"

namespace {

constexpr DWORD kStubBytes = 64;
constexpr DWORD kStubFlushBytes = 16;
constexpr DWORD kStubFlushFlags =
    CACHE_SYNC_INSTRUCTIONS | CACHE_SYNC_WRITEBACK | CACHE_SYNC_FLUSH_I_TLB | CACHE_SYNC_FLUSH_D_TLB;  // 0x1E

// The routine CpuReadMainId runs: MRC p15, 0, r0, c0, c0, 0; BX LR.
constexpr DWORD kReadMainIdRoutine[] = {ArmCoprocessorTransfer(true, 15, 0, 0, 0, 0), kArmReturn};

std::atomic<DWORD> mainIdCache{0};

// The one stub region, committed on first use and kept. Each access rewrites it, so accesses
// from several threads take turns rather than run each other's instruction.
std::mutex stubMutex;
DWORD* stubRegion = nullptr;

DWORD RunStub(DWORD instruction, DWORD r0) {
    std::lock_guard lock(stubMutex);
    if (!stubRegion) {
        stubRegion =
            static_cast<DWORD*>(VirtualAlloc(nullptr, kStubBytes, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
    }
    DWORD* stub = stubRegion;
    if (!stub) return 0;
    stub[0] = instruction;
    stub[1] = kArmReturn;
    CacheRangeFlush(stub, kStubFlushBytes, kStubFlushFlags);
    if (IsPrivileged()) return CeRunArmCode(stub, r0);
    return kernel_request::Call(reinterpret_cast<DWORD_PTR>(stub), r0);
}

// Runs in kernel mode: the library's two-instruction routine.
DWORD ReadMainIdInKernel(DWORD_PTR) { return CeRunArmCode(kReadMainIdRoutine, 0); }

}  // namespace

DWORD CoprocessorRead(DWORD coprocessor, DWORD opcode1, DWORD crn, DWORD crm, DWORD opcode2) {
    return RunStub(ArmCoprocessorTransfer(true, coprocessor, opcode1, crn, crm, opcode2), 0);
}

DWORD CoprocessorWrite(DWORD value, DWORD coprocessor, DWORD opcode1, DWORD crn, DWORD crm, DWORD opcode2) {
    return RunStub(ArmCoprocessorTransfer(false, coprocessor, opcode1, crn, crm, opcode2), value);
}

DWORD CpuReadMainId() {
    DWORD cached = mainIdCache.load(std::memory_order_relaxed);
    if (cached) return cached;
    DWORD id = IsPrivileged() ? ReadMainIdInKernel(0) : kernel_request::CallOwn(&ReadMainIdInKernel, 0);
    mainIdCache.store(id, std::memory_order_relaxed);
    return id;
}
