/*
 * Maps numeric handles to shared kernel objects through one process-wide table guarded by a mutex.
 * Insert stores an object in a slot and encodes the slot number as the handle; lookup and close
 * decode it again and reject values that match no slot. A lookup returns its own shared reference,
 * so a wait runs without the table lock and its object survives a concurrent close.
 */
#include <mutex>
#include <vector>

#include "ce/errors.h"
#include "ce/kernel_object.h"
#include "ce/sync.h"

namespace {

// Handles are small numbers above this base, four apart, so that they are never null,
// never INVALID_HANDLE_VALUE and never a real pointer of the process.
constexpr std::uintptr_t kHandleBase = 0x10000;
constexpr std::uintptr_t kHandleStep = 4;

struct Table {
    std::mutex mutex;
    std::vector<std::shared_ptr<CeKernelObject>> slots;
    std::vector<std::size_t> freeSlots;
};

Table& table() {
    static Table* t = new Table;  // outlives every static destructor that may close handles
    return *t;
}

// Rejects values below the base or off the step: 0x10008 gives slot 2, 0x10006 fails. The upper
// bound is left to the callers, who check it under the lock.
bool slotOf(HANDLE handle, std::size_t& slot) {
    auto value = reinterpret_cast<std::uintptr_t>(handle);
    if (value < kHandleBase || (value - kHandleBase) % kHandleStep != 0) return false;
    slot = (value - kHandleBase) / kHandleStep;
    return true;
}

}  // namespace

// Default for object types that do not override waiting.
DWORD CeKernelObject::Wait(DWORD) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

HANDLE CeHandleInsert(std::shared_ptr<CeKernelObject> object) {
    if (!object) return nullptr;
    Table& t = table();
    std::lock_guard lock(t.mutex);
    std::size_t slot;
    // The slot freed last is reused first, so a closed handle's value can soon name another
    // object.
    if (!t.freeSlots.empty()) {
        slot = t.freeSlots.back();
        t.freeSlots.pop_back();
        t.slots[slot] = std::move(object);
    } else {
        slot = t.slots.size();
        t.slots.push_back(std::move(object));
    }
    return reinterpret_cast<HANDLE>(kHandleBase + slot * kHandleStep);
}

std::shared_ptr<CeKernelObject> CeHandleLookup(HANDLE handle) {
    std::size_t slot;
    if (!slotOf(handle, slot)) return nullptr;
    Table& t = table();
    std::lock_guard lock(t.mutex);
    if (slot >= t.slots.size()) return nullptr;
    return t.slots[slot];
}

bool CeHandleClose(HANDLE handle) {
    std::size_t slot;
    if (!slotOf(handle, slot)) return false;
    std::shared_ptr<CeKernelObject> released;  // destroyed outside the table lock
    Table& t = table();
    std::lock_guard lock(t.mutex);
    // An empty slot means already closed; refusing it keeps a slot from entering the free list
    // twice.
    if (slot >= t.slots.size() || !t.slots[slot]) return false;
    released = std::move(t.slots[slot]);
    t.freeSlots.push_back(slot);
    return true;
}

BOOL CloseHandle(HANDLE object) {
    if (!CeHandleClose(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD timeoutMs) {
    std::shared_ptr<CeKernelObject> target = CeHandleLookup(object);
    if (!target) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return target->Wait(timeoutMs);
}
