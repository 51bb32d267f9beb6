#include <mutex>

#include "ce/sync.h"

// The record holds only a pointer to its lock, so a copy of it reaches the same lock.
void InitializeCriticalSection(CRITICAL_SECTION* section) {
    if (section) section->lockObject = new std::recursive_mutex;
}

void DeleteCriticalSection(CRITICAL_SECTION* section) {
    if (!section) return;
    delete static_cast<std::recursive_mutex*>(section->lockObject);
    section->lockObject = nullptr;
}

void EnterCriticalSection(CRITICAL_SECTION* section) {
    if (section && section->lockObject) static_cast<std::recursive_mutex*>(section->lockObject)->lock();
}

BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) {
    if (!section || !section->lockObject) return FALSE;
    return static_cast<std::recursive_mutex*>(section->lockObject)->try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(CRITICAL_SECTION* section) {
    if (section && section->lockObject) static_cast<std::recursive_mutex*>(section->lockObject)->unlock();
}
