// Building kernel-mode calls: a request of the function and its arguments, as words.
#pragma once

#include <type_traits>

#include "kernel_map.h"

namespace kernel_request {

template <typename T>
DWORD_PTR Word(T value) {
    if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<DWORD_PTR>(value);
    } else {
        return static_cast<DWORD_PTR>(value);
    }
}

// KernelCall of the function with these arguments (at most seven).
template <typename... Arguments>
DWORD Call(DWORD_PTR function, Arguments... arguments) {
    static_assert(sizeof...(Arguments) <= 7);
    KernelCallRequest request{};
    request.subCode = 0;
    request.function = function;
    DWORD_PTR words[] = {Word(arguments)..., 0};
    for (std::size_t i = 0; i < sizeof...(Arguments); ++i) request.arguments[i] = words[i];
    return KernelCall(&request, KernelCallRequestBytes(sizeof...(Arguments)));
}

// KernelCall of a function of this library that runs in kernel mode.
template <typename Function, typename... Arguments>
DWORD CallOwn(Function* function, Arguments... arguments) {
    return Call(reinterpret_cast<DWORD_PTR>(function), arguments...);
}

// KernelCall of an entry of the context's kernel function table.
template <typename... Arguments>
DWORD CallTable(const void* context, int index, Arguments... arguments) {
    return Call(KernelFnTableEntry(KernelTableOf(context), index), arguments...);
}

}  // namespace kernel_request
