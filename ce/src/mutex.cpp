// Mutexes. A named mutex is system-wide: its lock file in the runtime folder carries two
// open-file-description locks, which the kernel drops when a process dies:
//   byte 0: ownership (exclusive while some thread of some process owns the mutex);
//   byte 1: presence (shared by every process holding a handle; exclusive for a moment by a
//           creator that finds nobody else, which is how "already exists" is told).
// Byte 0 of the file's contents records 1 while owned, so a new owner that finds 1 knows the
// previous owner died holding it (abandoned). Each process maps that byte: taking and giving
// the mutex then costs only the lock's own system call (a store to the shared page outlives a
// process killed right after it, as a write would).
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>

#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

#include "ce/errors.h"
#include "ce/kernel_object.h"
#include "ce/module_state.h"
#include "ce/sync.h"
#include "ce/text.h"
#include "ofd_lock.h"
#include "wait_deadline.h"

namespace {

constexpr off_t kOwnershipByte = 0;
constexpr off_t kPresenceByte = 1;

std::string lockFileName(const std::u16string& name) {
    std::string utf8 = Utf16ToUtf8(name);
    std::string encoded = "mutex-";
    static constexpr char kHex[] = "0123456789abcdef";
    for (unsigned char c : utf8) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
            c == '-' || c == '.';
        if (plain) {
            encoded.push_back(static_cast<char>(c));
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[c >> 4]);
            encoded.push_back(kHex[c & 15]);
        }
    }
    if (encoded.size() > 200) {
        // Long names keep a readable start and a hash of the whole.
        std::uint64_t hash = 1469598103934665603ull;
        for (unsigned char c : utf8) hash = (hash ^ c) * 1099511628211ull;
        char tail[24];
        std::snprintf(tail, sizeof tail, "~%016llx", static_cast<unsigned long long>(hash));
        encoded = encoded.substr(0, 150) + tail;
    }
    return encoded;
}

class MutexObject : public CeKernelObject {
public:
    MutexObject() = default;
    ~MutexObject() override {
        if (ownedFlag_) ::munmap(ownedFlag_, 1);
        if (fd_ >= 0) ::close(fd_);  // drops both locks of this process
    }

    // Opens the named lock file; sets existed when another handle anywhere had the name.
    bool OpenNamed(const std::u16string& name, bool& existed) {
        const std::string& dir = CeRuntimeDir();
        if (dir.empty()) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return false;
        }
        std::string path = dir + "/" + lockFileName(name);
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        if (OfdLock(fd_, kPresenceByte, F_WRLCK, false)) {
            existed = false;
            // Nobody else holds the name: whatever an earlier life of the file recorded is gone.
            char zero = 0;
            if (::pwrite(fd_, &zero, 1, kOwnershipByte) != 1) {
                SetLastError(ERROR_WRITE_FAULT);
                return false;
            }
            OfdLock(fd_, kPresenceByte, F_RDLCK, false);  // downgrade: others may join now
        } else {
            existed = true;
            if (!OfdLock(fd_, kPresenceByte, F_RDLCK, true)) {
                SetLastError(ERROR_ACCESS_DENIED);
                return false;
            }
        }
        // The first holder of the name wrote the byte before anyone could join, so it is there.
        // Where the file cannot be mapped, the byte is read and written through the descriptor.
        void* view = ::mmap(nullptr, 1, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, kOwnershipByte);
        if (view != MAP_FAILED) ownedFlag_ = static_cast<std::uint8_t*>(view);
        return true;
    }

    DWORD Wait(DWORD timeoutMs) override {
        WaitDeadline deadline(timeoutMs);
        DWORD self = GetCurrentThreadId();
        std::unique_lock lock(mutex_);
        if (owner_ == self) {
            ++recursion_;
            return WAIT_OBJECT_0;
        }
        auto free = [&] { return owner_ == 0; };
        if (deadline.infinite)
            cv_.wait(lock, free);
        else if (!cv_.wait_until(lock, deadline.at, free))
            return WAIT_TIMEOUT;
        owner_ = self;  // keeps the other threads of this process out while the file lock is taken
        bool abandoned = false;
        if (fd_ >= 0) {
            lock.unlock();
            bool acquired = acquireFileLock(deadline, abandoned);
            lock.lock();
            if (!acquired) {
                owner_ = 0;
                cv_.notify_one();
                return WAIT_TIMEOUT;
            }
        }
        recursion_ = 1;
        return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
    }

    bool Release() {
        std::lock_guard lock(mutex_);
        if (owner_ != GetCurrentThreadId()) {
            SetLastError(ERROR_NOT_OWNER);
            return false;
        }
        if (--recursion_ > 0) return true;
        if (fd_ >= 0) {
            ClearOwnedByte();
            OfdLock(fd_, kOwnershipByte, F_UNLCK, false);
        }
        owner_ = 0;
        cv_.notify_one();
        return true;
    }

private:
    // Waits for the ownership lock; the holder's release or death wakes this waiter at once.
    bool acquireFileLock(const WaitDeadline& deadline, bool& abandoned) {
        if (!OfdLockUntil(fd_, kOwnershipByte, deadline)) return false;
        abandoned = TakeOwnedByte() == 1;
        return true;
    }

    // The owned byte, with the ownership lock held: set, giving what it was; cleared.
    std::uint8_t TakeOwnedByte() {
        if (ownedFlag_) return std::atomic_ref<std::uint8_t>(*ownedFlag_).exchange(1, std::memory_order_acq_rel);
        std::uint8_t was = 0;
        if (::pread(fd_, &was, 1, kOwnershipByte) != 1) was = 0;
        WriteOwnedByte(1);
        return was;
    }
    void ClearOwnedByte() {
        if (ownedFlag_)
            std::atomic_ref<std::uint8_t>(*ownedFlag_).store(0, std::memory_order_release);
        else
            WriteOwnedByte(0);
    }
    void WriteOwnedByte(std::uint8_t value) {
        if (::pwrite(fd_, &value, 1, kOwnershipByte) != 1) SetLastError(ERROR_WRITE_FAULT);
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    DWORD owner_ = 0;
    unsigned recursion_ = 0;
    int fd_ = -1;
    std::uint8_t* ownedFlag_ = nullptr;  // byte 0 of the lock file, mapped when it can be
};

// Named mutexes this process has a handle to: one object per name, shared by its handles.
std::mutex namesMutex;
std::map<std::u16string, std::weak_ptr<MutexObject>>& openNames() {
    static auto* names = new std::map<std::u16string, std::weak_ptr<MutexObject>>;
    return *names;
}

}  // namespace

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, const WCHAR* name) {
    std::shared_ptr<MutexObject> object;
    bool existed = false;
    if (name && *name) {
        if (WcsLen(name) > MAX_PATH) {
            SetLastError(ERROR_INVALID_NAME);
            return nullptr;
        }
        std::u16string key(name);
        std::lock_guard lock(namesMutex);
        object = openNames()[key].lock();
        if (object) {
            existed = true;
        } else {
            object = std::make_shared<MutexObject>();
            if (!object->OpenNamed(key, existed)) return nullptr;
            openNames()[key] = object;
        }
    } else {
        object = std::make_shared<MutexObject>();
    }
    if (initialOwner && !existed) object->Wait(INFINITE);
    HANDLE handle = CeHandleInsert(object);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReleaseMutex(HANDLE mutex) {
    auto object = CeHandleObject<MutexObject>(mutex);
    return object && object->Release() ? TRUE : FALSE;
}
