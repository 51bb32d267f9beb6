// Creating, validating, locking and freeing parameter handles.
#include <cstdlib>
#include <cstring>

#include "ce/format.h"
#include "ce/text.h"
#include "liblog.h"
#include "live_handles.h"
#include "param_internal.h"

namespace {

constexpr std::size_t kLibraryNameChars = sizeof(ParamHandle::libraryName) - 1;
constexpr std::size_t kInstanceUnits = sizeof(ParamHandle::instanceName) / sizeof(WCHAR);
constexpr std::size_t kRegistryKeyUnits = sizeof(ParamHandle::registryKey) / sizeof(WCHAR);
constexpr char16_t kRegistryKeyPrefix[] = u"SOFTWARE\\Velmora\\";
// The longest instance name whose registry key still fits its field.
constexpr std::size_t kMaxInstanceChars = kRegistryKeyUnits - 1 - (std::size(kRegistryKeyPrefix) - 1);
static_assert(kMaxInstanceChars < kInstanceUnits);

DWORD TailGuardOf(const ParamHandle* handle) {
    DWORD tail;
    std::memcpy(&tail, reinterpret_cast<const BYTE*>(handle) + (handle->sizeInWords - 1) * sizeof(DWORD), sizeof tail);
    return tail;
}

// The set is consulted first, so only a live handle's own memory is ever read.
ParamHandle* Validate(void* handle, const char* libraryName, int nullLine, int invalidLine) {
    if (!handle) {
        LibLog(LogError, libraryName, kParamSource, nullLine, "handle not initialized");
        return nullptr;
    }
    const bool valid = LiveHandles().WhileLive(handle, [&](DWORD bytes) {
        const auto* header = static_cast<const ParamHandle*>(handle);
        return header->headGuard == ParamHeadGuard && header->sizeInWords == bytes / sizeof(DWORD) &&
            TailGuardOf(header) == ParamTailGuard && libraryName &&
            std::strncmp(header->libraryName, libraryName, sizeof header->libraryName) == 0;
    });
    if (!valid) {
        LibLog(LogError, libraryName, kParamSource, invalidLine, "invalid handle");
        return nullptr;
    }
    return static_cast<ParamHandle*>(handle);
}

}  // namespace

ParamHandle* ParamHandleCreate(DWORD handleBytes, const char* libraryName, const WCHAR* instanceName) {
    // Names that do not fit their fields are refused rather than cut: a cut library name would
    // never validate, and cut instance names would share one registry key.
    if (!libraryName || std::strlen(libraryName) > kLibraryNameChars) return nullptr;
    const std::size_t instanceChars = WcsLen(instanceName);
    if (instanceChars > kMaxInstanceChars) return nullptr;
    constexpr DWORD kWordBytes = sizeof(DWORD);
    const DWORD words = handleBytes / kWordBytes + (handleBytes % kWordBytes ? 1 : 0);
    if (words < sizeof(ParamHandle) / sizeof(DWORD) + 1) return nullptr;  // no room for the tail guard

    void* block = std::calloc(words, sizeof(DWORD));
    if (!block) return nullptr;
    auto* handle = static_cast<ParamHandle*>(block);
    handle->headGuard = ParamHeadGuard;
    handle->sizeInWords = words;
    std::memcpy(handle->libraryName, libraryName, std::strlen(libraryName));
    if (instanceChars > 0) {
        WcsCopy(handle->instanceName, kInstanceUnits, instanceName);
        // I2C1 is instance 1. A name too short for its fourth character has no number.
        if (instanceChars >= 4) handle->instanceNumber = handle->instanceName[3] - u'0';
        FormatWide(handle->registryKey, kRegistryKeyUnits, u"%s%s", kRegistryKeyPrefix, handle->instanceName);
    }
    InitializeCriticalSection(&handle->lock);
    const DWORD tail = ParamTailGuard;
    std::memcpy(static_cast<BYTE*>(block) + (words - 1) * sizeof(DWORD), &tail, sizeof tail);
    if (!LiveHandles().Insert(handle, words * sizeof(DWORD))) {
        DeleteCriticalSection(&handle->lock);
        std::free(block);
        return nullptr;
    }
    EnterCriticalSection(&handle->lock);
    return handle;
}

ParamHandle* ParamHandleLock(void* handle, const char* libraryName) {
    ParamHandle* valid = Validate(handle, libraryName, 458, 455);
    if (valid) EnterCriticalSection(&valid->lock);
    return valid;
}

ParamHandle* ParamHandleCheck(void* handle, const char* libraryName, BOOL alreadyLocked) {
    ParamHandle* valid = Validate(handle, libraryName, 506, 503);
    if (valid && !alreadyLocked) EnterCriticalSection(&valid->lock);
    return valid;
}

void ParamHandleUnlock(ParamHandle* handle, BOOL alreadyLocked) {
    if (handle && !alreadyLocked) LeaveCriticalSection(&handle->lock);
}

void ParamHandleFree(ParamHandle* handle) {
    // Once out of the set, no validation can reach the block any more.
    const DWORD bytes = LiveHandles().Erase(handle);
    if (bytes == 0) return;
    CRITICAL_SECTION lock = handle->lock;
    std::memset(static_cast<void*>(handle), 0, bytes);  // stale copies of the pointer fail validation
    std::free(handle);
    LeaveCriticalSection(&lock);
    DeleteCriticalSection(&lock);
}
