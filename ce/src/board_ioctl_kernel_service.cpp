// The kernel-mode service: runs a function, VirtualCopy or VirtualSetAttributes in kernel mode
// for a user-mode caller, and answers the table of kernel functions.
#include <array>

#include "board_ioctl.h"
#include "ce/board_ioctl.h"
#include "ce/kernel.h"
#include "ce/processor.h"

namespace {

// Dispatches on the DWORD at the start of the input: KernelService reads it and passes the whole
// call to one of four handlers, each of which checks the sizes it needs. The three that run kernel
// work do so inside a CeKernelModeScope and answer its result as one DWORD through AnswerResult.
// The fourth fills a table of function addresses, which Entry turns into integers.
DWORD_PTR Entry(auto* function) { return reinterpret_cast<DWORD_PTR>(function); }

// `index` is the position in the answered table and must stay below kKernelFunctionCount, since
// FunctionTable stores by it without a check.
struct KernelFunction {
    int index;
    DWORD_PTR address;
};
// The kernel functions callers reach by index; other entries are 0 (none).
const std::array kKernelFunctions{
    KernelFunction{kKernelFnAllocPhysMem, Entry(&AllocPhysMem)},
    KernelFunction{kKernelFnCreateStaticMapping, Entry(&CreateStaticMapping)},
    KernelFunction{kKernelFnFreeIntChainHandler, Entry(&FreeIntChainHandler)},
    KernelFunction{kKernelFnFreePhysMem, Entry(&FreePhysMem)},
    KernelFunction{kKernelFnInterruptDisable, Entry(&InterruptDisable)},
    KernelFunction{kKernelFnInterruptDone, Entry(&InterruptDone)},
    KernelFunction{kKernelFnInterruptInitialize, Entry(&InterruptInitialize)},
    KernelFunction{kKernelFnKernelLibIoControl, Entry(&KernelLibIoControl)},
    KernelFunction{kKernelFnLoadIntChainHandler, Entry(&LoadIntChainHandler)},
    KernelFunction{kKernelFnCloseKernelHandle, Entry(&CeKernelCloseHandle)},
};

BOOL AnswerResult(const bsp::IoctlCall& call, DWORD result) { return bsp::Answer(call, &result, sizeof result); }

// The argument count follows from the input size alone. With 8-byte words the header takes 16
// bytes, so an input of 40 bytes carries (40 - 16) / 8 = 3 arguments.
BOOL CallFunction(const bsp::IoctlCall& call) {
    constexpr DWORD kHeaderBytes = 2 * sizeof(DWORD_PTR);
    // Wraps to a huge value when the input is shorter than the header; the condition below tests
    // for that first, before it looks at this value.
    DWORD argumentBytes = call.inputBytes - kHeaderBytes;
    if (call.inputBytes < kHeaderBytes || argumentBytes % sizeof(DWORD_PTR) != 0 ||
        argumentBytes / sizeof(DWORD_PTR) > kKernelCallMaxArguments || !bsp::OutputFits(call, sizeof(DWORD))) {
        return bsp::Refuse();
    }
    BspKernelCallRequest request{};
    // Copies just the bytes the caller sent, a length the check above has bounded; arguments not
    // sent stay zero.
    std::memcpy(&request, call.input, call.inputBytes);
    if (!request.function) return bsp::Refuse();
    DWORD result = 0;
    {
        // The inner block ends kernel mode before the answer is written to the caller's output.
        CeKernelModeScope kernelMode;
        result = CeCallFunction(request.function,
                                std::span<const DWORD_PTR>(request.arguments, argumentBytes / sizeof(DWORD_PTR)));
    }
    return AnswerResult(call, result);
}

BOOL CopyForCaller(const bsp::IoctlCall& call) {
    BspVirtualCopyRequest request{};
    if (!bsp::ReadInput(call, request) || !bsp::OutputFits(call, sizeof(DWORD))) return bsp::Refuse();
    CeKernelModeScope kernelMode;
    BOOL result = VirtualCopy(reinterpret_cast<LPVOID>(request.destination), reinterpret_cast<LPVOID>(request.source),
                              request.size, request.protect);
    // The output is written on failure too: the caller then finds 0 there and gets FALSE. Nothing
    // here sets the last error after VirtualCopy, so its code remains.
    AnswerResult(call, static_cast<DWORD>(result));
    return result;
}

// Reports like CopyForCaller, with the result both in the output and as the return value. The old
// attributes go through the pointer inside the request, not into the output.
BOOL SetAttributesForCaller(const bsp::IoctlCall& call) {
    BspSetAttributesRequest request{};
    if (!bsp::ReadInput(call, request) || !bsp::OutputFits(call, sizeof(DWORD))) return bsp::Refuse();
    CeKernelModeScope kernelMode;
    BOOL result = VirtualSetAttributes(reinterpret_cast<LPVOID>(request.address), request.size, request.newAttributes,
                                       request.mask, reinterpret_cast<LPDWORD>(request.oldAttributes));
    AnswerResult(call, static_cast<DWORD>(result));
    return result;
}

BOOL FunctionTable(const bsp::IoctlCall& call) {
    // The sub code may come as a DWORD or widened to a pointer-sized word; KernelService has read
    // its first four bytes in either case.
    if ((call.inputBytes != sizeof(DWORD) && call.inputBytes != sizeof(DWORD_PTR)) ||
        !bsp::OutputFits(call, kKernelFunctionTableBytes)) {
        return bsp::Refuse();
    }
    std::array<DWORD_PTR, kKernelFunctionCount> table{};
    for (const KernelFunction& function : kKernelFunctions) table[function.index] = function.address;
    return bsp::Answer(call, table.data(), kKernelFunctionTableBytes);
}

}  // namespace

namespace bsp {

BOOL KernelService(const IoctlCall& call) {
    DWORD subCode = 0;
    // Sets only a minimum, because the sub code is the first field of longer requests whose full
    // size the handlers check.
    if (call.inputBytes < sizeof subCode) return Refuse();
    std::memcpy(&subCode, call.input, sizeof subCode);
    switch (subCode) {
        case kKernelServiceCall: return CallFunction(call);
        case kKernelServiceVirtualCopy: return CopyForCaller(call);
        case kKernelServiceFunctionTable: return FunctionTable(call);
        case kKernelServiceSetAttributes: return SetAttributesForCaller(call);
        default: return Refuse();
    }
}

}  // namespace bsp
