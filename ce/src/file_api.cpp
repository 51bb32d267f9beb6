// File handles on the module's file system.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <memory>

#include "ce/errors.h"
#include "ce/files.h"
#include "ce/filesys.h"
#include "ce/kernel_object.h"
#include "ce/text.h"
#include "file_time.h"

namespace {

// Owns the descriptor and closes it when the last reference goes. Copying is disabled because two
// owners would close the same descriptor twice.
class FileObject : public CeKernelObject {
public:
    explicit FileObject(int fd) : fd_(fd) {}
    ~FileObject() override { ::close(fd_); }
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// The shared reference keeps the descriptor open for the length of a call, even if the handle is
// closed meanwhile.
std::shared_ptr<FileObject> FileOf(HANDLE handle) { return CeHandleObject<FileObject>(handle); }

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

DWORD ErrorOfErrno(int error, bool parentExists) {
    switch (error) {
        case ENOENT: return parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EEXIST: return ERROR_FILE_EXISTS;
        case EACCES:
        case EPERM:
        case EISDIR: return ERROR_ACCESS_DENIED;
        case ENOSPC: return ERROR_WRITE_FAULT;
        default: return ERROR_GEN_FAILURE;
    }
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ParentOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

HANDLE CreateFileW(const WCHAR* fileName, DWORD desiredAccess, DWORD /*shareMode*/, LPSECURITY_ATTRIBUTES,
                   DWORD creationDisposition, DWORD /*flagsAndAttributes*/, HANDLE /*templateFile*/) {
    if (!fileName || !*fileName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::string host = CeModulePathToHost(Utf16ToUtf8(fileName));
    if (host.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    bool reading = desiredAccess & GENERIC_READ;
    bool writing = desiredAccess & GENERIC_WRITE;
    int flags = O_CLOEXEC | (reading && writing ? O_RDWR : writing ? O_WRONLY : O_RDONLY);
    switch (creationDisposition) {
        case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
        case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
        case OPEN_EXISTING: break;
        case OPEN_ALWAYS: flags |= O_CREAT; break;
        case TRUNCATE_EXISTING:
            if (!writing) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return INVALID_HANDLE_VALUE;
            }
            flags |= O_TRUNC;
            break;
        default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    if (IsFolder(host)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    bool existed = ::access(host.c_str(), F_OK) == 0;
    int fd = ::open(host.c_str(), flags, 0644);
    if (fd < 0) {
        SetLastError(ErrorOfErrno(errno, IsFolder(ParentOf(host))));
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = CeHandleInsert(std::make_shared<FileObject>(fd));
    if (!handle) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    bool reopened = existed && (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS);
    SetLastError(reopened ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPVOID) {
    // Cleared first, so the failing returns below report 0 bytes.
    if (bytesRead) *bytesRead = 0;
    auto object = FileOf(file);
    if (!object) return FALSE;
    if (!buffer && bytesToRead) return Fail(ERROR_INVALID_PARAMETER);
    DWORD total = 0;
    while (total < bytesToRead) {
        // A read may return less than asked, so the loop goes on until the request is filled or
        // the file ends. With 10 bytes left and 16 asked, it gets 10, then 0, and the call
        // succeeds with a count of 10; at the end of the file it succeeds with 0.
        ssize_t n = ::read(object->fd(), static_cast<char*>(buffer) + total, bytesToRead - total);
        if (n < 0 && errno == EINTR) continue;
        // EBADF on an open descriptor means it was not opened for reading.
        if (n < 0) return Fail(errno == EBADF ? ERROR_ACCESS_DENIED : ERROR_READ_FAULT);
        if (n == 0) break;  // end of file
        total += static_cast<DWORD>(n);
    }
    if (bytesRead) *bytesRead = total;
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPVOID) {
    if (bytesWritten) *bytesWritten = 0;
    auto object = FileOf(file);
    if (!object) return FALSE;
    if (!buffer && bytesToWrite) return Fail(ERROR_INVALID_PARAMETER);
    DWORD total = 0;
    while (total < bytesToWrite) {
        ssize_t n = ::write(object->fd(), static_cast<const char*>(buffer) + total, bytesToWrite - total);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Earlier rounds may have written part of the data, and the caller is told how much.
            if (bytesWritten) *bytesWritten = total;
            return Fail(errno == EBADF ? ERROR_ACCESS_DENIED : ERROR_WRITE_FAULT);
        }
        total += static_cast<DWORD>(n);
    }
    if (bytesWritten) *bytesWritten = total;
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod) {
    auto object = FileOf(file);
    if (!object) return INVALID_SET_FILE_POINTER;
    constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (moveMethod > FILE_END) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    off_t offset = distanceHigh
        ? static_cast<off_t>((static_cast<std::uint64_t>(static_cast<DWORD>(*distanceHigh)) << 32) |
                             static_cast<DWORD>(distance))
        : static_cast<off_t>(distance);
    off_t position = ::lseek(object->fd(), offset, kWhence[moveMethod]);
    if (position < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<std::uint64_t>(position) >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(position);
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
    auto object = FileOf(file);
    struct stat st {};
    if (!object || ::fstat(object->fd(), &st) != 0) return INVALID_FILE_SIZE;
    auto size = static_cast<std::uint64_t>(st.st_size);
    if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
    // As in SetFilePointer, the cleared error marks a low half that happens to equal
    // INVALID_FILE_SIZE as a real size.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
    auto object = FileOf(file);
    if (!object) return FALSE;
    struct statx st {};
    // The empty path with AT_EMPTY_PATH makes statx describe the descriptor itself. statx is used
    // because fstat gives no birth time.
    if (::statx(object->fd(), "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) {
        return Fail(ERROR_GEN_FAILURE);
    }
    filetime::Instant written = filetime::FromStatx(st.stx_mtime);
    // Not every file system records a birth time; the mask tells whether it was filled in, and the
    // write time stands in otherwise.
    filetime::Instant born = (st.stx_mask & STATX_BTIME) ? filetime::FromStatx(st.stx_btime) : written;
    // The write time can be set to before the file's birth on the host, so the earlier of the two
    // is reported and creation never comes after the last write.
    if (creation) *creation = filetime::ToFileTime(born < written ? born : written);
    if (lastAccess) *lastAccess = filetime::ToFileTime(filetime::FromStatx(st.stx_atime));
    if (lastWrite) *lastWrite = filetime::ToFileTime(written);
    return TRUE;
}

BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite) {
    auto object = FileOf(file);
    if (!object) return FALSE;
    // UTIME_OMIT leaves a time as it is, which is what a null pointer asks for.
    timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
    if (lastAccess) times[0] = filetime::ToTimespec(filetime::FromFileTime(*lastAccess));
    // futimens cannot set a birth time, so a creation time given alone is stored as the write
    // time, and GetFileTime then reports it as creation if it is the earlier one. When both are
    // given, lastWrite wins.
    if (const FILETIME* written = lastWrite ? lastWrite : creation) {
        times[1] = filetime::ToTimespec(filetime::FromFileTime(*written));
    }
    if (::futimens(object->fd(), times) != 0) return Fail(errno == EBADF ? ERROR_ACCESS_DENIED : ERROR_GEN_FAILURE);
    return TRUE;
}
