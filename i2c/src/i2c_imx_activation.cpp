// Making sure the platform's bus driver for the controller is loaded with the handle's pins.
#include "ce/device_manager.h"
#include "ce/format.h"
#include "ce/registry.h"
#include "i2c_imx.h"

namespace i2c_imx {

namespace {

// RAII for an open registry key.
class Key {
public:
    ~Key() {
        if (key_) RegCloseKey(key_);
    }
    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

DWORD Low16(DWORD pin) { return pin & 0xFFFF; }

// The result of finding the controller's driver already loaded.
enum class Loaded { No, WithThesePins, WithOtherPins };

Loaded FindLoadedDriver(const Handle& handle, const WCHAR* keyPath, const WCHAR* device) {
    ProcessState& process = Process();
    const PinRow& sclRow = process.pinPairs[static_cast<std::size_t>(handle.sclRow)];
    const PinRow& sdaRow = process.pinPairs[static_cast<std::size_t>(handle.sdaRow)];
    DEVMGR_DEVICE_INFORMATION info{};
    info.dwSize = sizeof info;
    HANDLE search = FindFirstDevice(DeviceSearchByLegacyName, device, &info);
    if (search == INVALID_HANDLE_VALUE || !search) return Loaded::No;
    FindClose(search);
    Key key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_ALL_ACCESS, key.out()) != ERROR_SUCCESS) {
        return Loaded::WithThesePins;
    }
    DWORD sclDefault = IsDriverDefaultRouting(sclRow.descriptor) ? Low16(sclRow.scl) : 0xFFFFFFFF;
    DWORD sdaDefault = IsDriverDefaultRouting(sdaRow.descriptor) ? Low16(sdaRow.sda) : 0xFFFFFFFF;
    DWORD sclPin = RegReadDword(key.get(), "SclPin", sclDefault);
    DWORD sdaPin = RegReadDword(key.get(), "SdaPin", sdaDefault);
    if (sclPin != Low16(handle.common.bus.ioScl) || sdaPin != Low16(handle.common.bus.ioSda)) {
        return Loaded::WithOtherPins;
    }
    return Loaded::WithThesePins;
}

}  // namespace

bool ActivateDriver(Handle& handle) {
    if (!handle.activationPending) return true;
    ProcessState& process = Process();
    const PinRow& sclRow = process.pinPairs[static_cast<std::size_t>(handle.sclRow)];
    const PinRow& sdaRow = process.pinPairs[static_cast<std::size_t>(handle.sdaRow)];
    int number = handle.controllerIndex + 1;

    WCHAR keyPath[64];
    WCHAR device[16];
    FormatWide(keyPath, 64, u"%S%S%d", "\\Drivers\\BuiltIn\\", "I2C", number);
    FormatWide(device, 16, u"%S%d:", "I2C", number);

    switch (FindLoadedDriver(handle, keyPath, device)) {
        case Loaded::WithThesePins: handle.activationPending = 0; return true;
        case Loaded::WithOtherPins: return false;
        case Loaded::No: break;
    }

    {
        Key key;
        DWORD disposition = 0;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                            key.out(), &disposition) != ERROR_SUCCESS) {
            handle.activationPending = 0;
            return true;
        }
        RegWriteString(key.get(), "Dll", process.variant->busDriver);
        RegWriteString(key.get(), "Prefix", "I2C");
        RegWriteDword(key.get(), "Instance", static_cast<DWORD>(handle.controllerIndex));
        RegWriteDword(key.get(), "Index", static_cast<DWORD>(number));
        if (!(IsDriverDefaultRouting(sclRow.descriptor) && IsDriverDefaultRouting(sdaRow.descriptor))) {
            RegWriteDword(key.get(), "SclPin", Low16(sclRow.scl));
            RegWriteDword(key.get(), "SclAf", PinFunction(sclRow.descriptor));
            RegWriteDword(key.get(), "SdaPin", Low16(sdaRow.sda));
            RegWriteDword(key.get(), "SdaAf", PinFunction(sdaRow.descriptor));
        } else {
            // The driver's own routing is the absence of these: a routing left by an earlier
            // activation would load the driver with its pins instead.
            for (const WCHAR* stale : {u"SclPin", u"SclAf", u"SdaPin", u"SdaAf"}) RegDeleteValueW(key.get(), stale);
        }
    }
    // Another process may have loaded the driver since the search: then it is there to use,
    // when its pins are these.
    if (!ActivateDeviceEx(keyPath, nullptr, 0, nullptr) &&
        FindLoadedDriver(handle, keyPath, device) != Loaded::WithThesePins) {
        return false;
    }
    handle.activationPending = 0;
    return true;
}

}  // namespace i2c_imx
