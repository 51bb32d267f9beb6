// The library's operations: find the family's back-end, then keep the discipline all
// back-ends share (validate and lock the handle, the open flag, the messages of LibCmnFn).
#include "cpu_id.h"
#include "i2c.h"
#include "i2c_backend.h"
#include "i2c_failure.h"
#include "liblog.h"
#include "param.h"

namespace {

// Serves both as the library name that handles are created and validated with and as the library
// name in the log messages.
constexpr char kLibrary[] = "I2C";
constexpr char kSource[] = "LibCmnFn";

// Results of the operations on a family without a back-end.
constexpr LONG kNoBackendTransfer = -1;

// Looked up afresh on every operation and not kept in the handle, so a back-end replaced through
// I2cReplaceBackend also serves handles that already exist.
const I2cBackendOps* backend() { return I2cBackendForFamily(CpuGetFamily()); }

// The line is a fixed number given by the caller, not __LINE__, so moving code does not change the
// logged value. The message goes through "%s" so that a percent sign in it is not read as a
// format.
void logError(int line, const char* message) { LibLog(LogError, kLibrary, kSource, line, "%s", message); }

// The handle with its lock held, released on every path out of an operation.
class LockedHandle {
public:
    explicit LockedHandle(ParamHandle* handle, BOOL alreadyLocked = FALSE)
        : handle_(handle), alreadyLocked_(alreadyLocked) {}
    ~LockedHandle() {
        // Null means that validation failed or that release() handed the handle over; either way
        // there is no lock left to give back here.
        if (handle_) ParamHandleUnlock(handle_, alreadyLocked_);
    }
    LockedHandle(const LockedHandle&) = delete;
    LockedHandle& operator=(const LockedHandle&) = delete;

    explicit operator bool() const { return handle_ != nullptr; }
    ParamHandle* get() const { return handle_; }
    // Hands the handle over to ParamHandleFree, which disposes of the lock itself.
    ParamHandle* release() {
        ParamHandle* handle = handle_;
        handle_ = nullptr;
        return handle;
    }

private:
    ParamHandle* handle_;
    BOOL alreadyLocked_;
};

LONG refused(LONG result) {
    I2cNoteFailure(I2cFailureCause::BadRequest);
    return result;
}

LONG notOpen() {
    I2cNoteFailure(I2cFailureCause::NotOpen);
    return 0;
}

// Line numbers of the address check, beside the other checks of the read and the write.
constexpr int kReadAddressLine = 188;
constexpr int kWriteAddressLine = 223;

// An address wider than its width would lose its top bits on the wire and reach another slave,
// so it is refused before any back-end sends anything.
bool addressFits(const ParamHandle* handle, int line) {
    const I2cBusParams& bus = reinterpret_cast<const I2cHandleHeader*>(handle)->bus;
    // Only 7 and 10 pass the back-ends' checks; any other size is taken as the narrower one.
    const DWORD bits = bus.slaveAddrSize == 10 ? 10 : 7;
    if (bus.slaveAddr < (DWORD{1} << bits)) return true;
    LibLog(LogError, kLibrary, kSource, line, "Slave address 0x%X does not fit %u bits, nothing sent",
           static_cast<unsigned>(bus.slaveAddr), static_cast<unsigned>(bits));
    I2cNoteFailure(I2cFailureCause::AddressTooWide);
    return false;
}

// A transfer that did not move every byte failed, whether or not its back-end said why; a byte
// the slave refused is named as a register-address byte or a data byte of the caller's.
LONG withCause(const ParamHandle* handle, LONG result, DWORD length) {
    // (A back-end's short count may hold its register bytes: a count equal to the length can
    // still come with a refused byte.)
    const DWORD registerBits = reinterpret_cast<const I2cHandleHeader*>(handle)->bus.registerAddrSize;
    I2cSplitByteNack(registerBits <= 32 ? registerBits / 8 : 0);
    if (result != static_cast<LONG>(length)) I2cNoteFailure(I2cFailureCause::Unknown);
    return result;
}

}  // namespace

I2cHandle I2cInit(const WCHAR* instanceName) {
    const I2cBackendOps* ops = backend();
    if (!ops) return nullptr;
    ParamHandle* handle = ParamHandleCreate(ops->handleBytes, kLibrary, instanceName);
    if (!handle) return nullptr;
    if (!ops->create(handle)) {
        // The handle is still locked here; ParamHandleFree disposes of the lock too, so no unlock
        // comes before it.
        ParamHandleFree(handle);
        return nullptr;
    }
    // Table and hook go in before the registry load, which works on this handle. The load follows
    // create, so stored values replace the back-end's defaults and not the reverse.
    handle->table = ops->table;
    handle->beforeSet = ops->beforeSet;
    ParamLoadFromRegistry(handle);
    ParamHandleUnlock(handle);
    return handle;
}

BOOL I2cDeinit(I2cHandle handle) {
    const I2cBackendOps* ops = backend();
    if (!ops) return FALSE;
    LockedHandle locked(ParamHandleLock(handle, kLibrary));
    if (!locked) return FALSE;
    ParamHandle* param = locked.get();
    if (param->openFlag) {
        logError(102, "Port still open, calling Close()");
        // The result is ignored and the flag cleared even for back-ends with
        // keepOpenWhenCloseFails, because the handle is about to go away.
        ops->close(param);
        param->openFlag = 0;
    }
    BOOL released = ops->release(param);
    // Runs whatever release returned, so the handle is gone even when the result is FALSE.
    // Emptying the guard first keeps its destructor from unlocking freed memory.
    ParamHandleFree(locked.release());
    return released;
}

BOOL I2cOpen(I2cHandle handle) {
    I2cClearFailure();
    const I2cBackendOps* ops = backend();
    if (!ops) return FALSE;
    LockedHandle locked(ParamHandleLock(handle, kLibrary));
    if (!locked) {
        I2cNoteFailure(I2cFailureCause::NotOpen);
        return FALSE;
    }
    if (locked.get()->openFlag) {
        I2cNoteFailure(I2cFailureCause::BadRequest);
        return FALSE;
    }
    if (!ops->open(locked.get())) {
        I2cNoteFailure(I2cFailureCause::OpenFailed);  // unless the back-end named a cause
        return FALSE;
    }
    locked.get()->openFlag = 1;
    return TRUE;
}

BOOL I2cClose(I2cHandle handle) {
    const I2cBackendOps* ops = backend();
    if (!ops) return FALSE;
    LockedHandle locked(ParamHandleLock(handle, kLibrary));
    if (!locked || !locked.get()->openFlag) return FALSE;
    bool closed = ops->close(locked.get());
    // After a failed close the flag survives only with keepOpenWhenCloseFails, which lets the
    // caller try again; otherwise a second I2cClose returns FALSE without reaching the back-end.
    if (closed || !ops->keepOpenWhenCloseFails) locked.get()->openFlag = 0;
    return closed ? TRUE : FALSE;
}

LONG I2cRead(I2cHandle handle, BYTE* buffer, DWORD length) {
    I2cClearFailure();
    const I2cBackendOps* ops = backend();
    if (!ops) return kNoBackendTransfer;
    if (!buffer && length != 0) {
        logError(175, "Pointer is NULL");
        return refused(-1);
    }
    if (length == 0) {
        logError(177, "Size is 0");
        return refused(-1);
    }
    LockedHandle locked(ParamHandleCheck(handle, kLibrary, FALSE));
    if (!locked) return notOpen();
    if (!locked.get()->openFlag) {
        logError(186, "Port not Opened");
        return notOpen();
    }
    if (!addressFits(locked.get(), kReadAddressLine)) return -1;
    return withCause(locked.get(), ops->read(locked.get(), buffer, length), length);
}

LONG I2cWrite(I2cHandle handle, const BYTE* buffer, DWORD length) {
    I2cClearFailure();
    const I2cBackendOps* ops = backend();
    if (!ops) return kNoBackendTransfer;
    if (!buffer && length != 0) {
        logError(209, "Pointer is NULL");
        return refused(-1);
    }
    if (length == 0 && ops->refuseEmptyWrite) {
        logError(212, "Size is 0");
        return refused(-1);
    }
    LockedHandle locked(ParamHandleLock(handle, kLibrary));
    if (!locked) return notOpen();
    if (!locked.get()->openFlag) {
        logError(221, "Port not Opened");
        return notOpen();
    }
    if (!addressFits(locked.get(), kWriteAddressLine)) return -1;
    return withCause(locked.get(), ops->write(locked.get(), buffer, length), length);
}

LONG I2cProbe(I2cHandle handle) {
    I2cClearFailure();
    const I2cBackendOps* ops = backend();
    if (!ops) return -1;
    LockedHandle locked(ParamHandleLock(handle, kLibrary));
    if (!locked || !locked.get()->openFlag) {
        I2cNoteFailure(I2cFailureCause::NotOpen);
        return -1;
    }
    if (!addressFits(locked.get(), kWriteAddressLine)) return -1;
    if (ops->probe) return ops->probe(locked.get());
    if (ops->write(locked.get(), nullptr, 0) != -1) return 1;
    I2cFailureCause cause = I2cLastFailure().cause;
    // No acknowledge, or a failure nobody named, is an empty address; anything else kept the
    // probe from being made.
    return cause == I2cFailureCause::None || cause == I2cFailureCause::AddressNack ? 0 : -1;
}

BOOL I2cSetParam(I2cHandle handle, const WCHAR* name, DWORD value, BOOL doNotStore) {
    if (!backend()) return FALSE;
    LockedHandle locked(ParamHandleLock(handle, kLibrary));
    if (!locked) return FALSE;
    return ParamSet(locked.get(), name, &value, ParamSizeInt, doNotStore);
}

DWORD I2cGetParam(I2cHandle handle, const WCHAR* name, DWORD* value) {
    if (!backend()) return 0;
    LockedHandle locked(ParamHandleLock(handle, kLibrary));
    // A null value pointer gives the same 0 as an invalid handle, and the guard still unlocks on
    // this return.
    if (!locked || !value) return 0;
    return ParamGet(locked.get(), name, value, ParamSizeInt);
}

void I2cGetVersion(I2cVersion* version) {
    if (!version) {
        logError(301, "Version pointer is NULL");
        return;
    }
    *version = I2cVersion{2, 6, 0};
}
