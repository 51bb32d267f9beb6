// The register accessors: an address inside a view of physical memory reaches the simulated
// module; any other address is ordinary memory of the process and is accessed as it stands.
#include "ce/board_access.h"
#include "ce/kernel.h"
#include "memory_map.h"

namespace {

// The last view this thread used: register traffic goes to one block at a time.
thread_local cemem::ViewSpan lastView;

bool Resolve(std::uintptr_t address, std::size_t bytes, std::uint64_t& physical) {
    cemem::ViewSpan& view = lastView;
    if (view.generation != cemem::ViewGeneration() || address < view.begin || address + bytes > view.end) {
        if (!cemem::FindView(address, bytes, view)) return false;
    }
    physical = view.physical + (address - view.begin);
    return true;
}

template <typename T>
T ReadRegister(volatile const T* address) {
    std::uint64_t physical;
    if (Resolve(reinterpret_cast<std::uintptr_t>(address), sizeof(T), physical)) {
        return static_cast<T>(CeBoard().Read(physical, sizeof(T) * 8));
    }
    return *address;
}

template <typename T>
void WriteRegister(volatile T* address, T value) {
    std::uint64_t physical;
    if (Resolve(reinterpret_cast<std::uintptr_t>(address), sizeof(T), physical)) {
        CeBoard().Write(physical, value, sizeof(T) * 8);
        return;
    }
    *address = value;
}

}  // namespace

UCHAR READ_REGISTER_UCHAR(volatile const UCHAR* address) { return ReadRegister(address); }
USHORT READ_REGISTER_USHORT(volatile const USHORT* address) { return ReadRegister(address); }
ULONG READ_REGISTER_ULONG(volatile const ULONG* address) { return ReadRegister(address); }
void WRITE_REGISTER_UCHAR(volatile UCHAR* address, UCHAR value) { WriteRegister(address, value); }
void WRITE_REGISTER_USHORT(volatile USHORT* address, USHORT value) { WriteRegister(address, value); }
void WRITE_REGISTER_ULONG(volatile ULONG* address, ULONG value) { WriteRegister(address, value); }
