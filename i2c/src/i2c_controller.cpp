// The controller each built-in back-end keeps in its handle: chosen from its pin table by the
// instance (or the pins set), before anything is opened.
#include "i2c_controller.h"

#include "cpu_id.h"
#include "i2c_backend.h"
#include "i2c_imx.h"
#include "i2c_teg.h"
#include "i2c_vyb.h"
#include "param.h"

namespace {

constexpr char kLibrary[] = "I2C";

// The family's own back-end is in place (tests may put another one there).
bool Runs(const I2cBackendOps& ops, int family) { return I2cBackendForFamily(family) == &ops; }

DWORD NumberOf(ParamHandle* handle, int family) {
    switch (family) {
        case CpuFamilyTegra:
            if (!Runs(i2c_teg::kTegraBackend, family)) return 0;
            return reinterpret_cast<i2c_teg::Handle*>(handle)->controllerNumber;
        case CpuFamilyVybrid:
            if (!Runs(i2c_vyb::kVybridBackend, family)) return 0;
            return static_cast<DWORD>(reinterpret_cast<i2c_vyb::Handle*>(handle)->controllerIndex + 1);
        case CpuFamilyImx6:
        case CpuFamilyImx7:
            if (!Runs(family == CpuFamilyImx6 ? i2c_imx::kImx6Backend : i2c_imx::kImx7Backend, family)) return 0;
            return static_cast<DWORD>(reinterpret_cast<i2c_imx::Handle*>(handle)->controllerIndex + 1);
        default: return 0;
    }
}

}  // namespace

DWORD I2cControllerNumber(I2cHandle handle) {
    ParamHandle* locked = ParamHandleLock(handle, kLibrary);
    if (!locked) return 0;
    const DWORD number = NumberOf(locked, CpuGetFamily());
    ParamHandleUnlock(locked);
    return number;
}
