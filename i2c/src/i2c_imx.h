// The i.MX6 and i.MX7 back-end: one design over the platform's I2C SDK, built for two variants.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "ce/i2c_sdk.h"
#include "gpio.h"
#include "i2c_backend.h"
#include "param.h"

namespace i2c_imx {

// A row of a pin-pair table: SCL PinId, SDA PinId (0xFFFFFFFF: none) and a descriptor.
struct PinPair {
    DWORD scl;
    DWORD sda;
    DWORD descriptor;
};

// Descriptor fields.
constexpr DWORD PinFunction(DWORD descriptor) { return descriptor & 0xF; }
constexpr DWORD ControllerNumber(DWORD descriptor) { return (descriptor >> 4) & 0xF; }  // 1-based
constexpr DWORD DefaultInstance(DWORD descriptor) { return (descriptor >> 8) & 0xF; }
constexpr bool IsDriverDefaultRouting(DWORD descriptor) { return (descriptor & 0x1000) != 0; }

inline constexpr DWORD kNoPin = 0xFFFFFFFF;
inline constexpr DWORD kNoPinQuery = 0xFFFF0000;

struct Variant {
    const WCHAR* sdkLibrary;
    const char* busDriver;  // value Dll of the activation key
    const char* sourceName;
    int invalidPinMuxLine;
};

extern const Variant kImx6Variant;
extern const Variant kImx7Variant;
std::span<const PinPair> Imx7PinPairs();
std::span<const PinPair> Imx6ZentaroPinPairs();
std::span<const PinPair> Imx6OmbrelPinPairs();

// The entry points of the SDK library; one set serves every handle of the process.
struct SdkEntryPoints {
    PFN_I2COpenHandle openHandle;
    PFN_I2CCloseHandle closeHandle;
    PFN_I2CSetFrequency setFrequency;
    PFN_I2CTransfer transfer;
    PFN_I2CSetAlternatePinout setAlternatePinout;  // may be missing
    PFN_I2CSetTimeout setTimeout;                  // may be missing
    PFN_I2CGetTimeout getTimeout;                  // may be missing
    PFN_I2CSetMasterMode setMasterMode;
    PFN_I2CIsMaster isMaster;
    PFN_I2CReset reset;
};

struct Handle {
    I2cHandleHeader common;  // the engine's header and the ten common parameters
    DWORD altPinout;
    GpioHandle gpio;
    LONG controllerIndex;
    HANDLE sdkHandle;
    HMODULE sdkLibrary;
    LONG sclRow;
    LONG sdaRow;
    DWORD activationPending;
    DWORD tailGuard;  // the parameter engine's tail guard
};
static_assert(std::is_standard_layout_v<Handle>);
static_assert(offsetof(Handle, common) == 0);

// Process-wide choices made at creation (the family is fixed per module).
struct ProcessState {
    const Variant* variant;
    std::span<const PinPair> pinPairs;
    SdkEntryPoints sdk;
};
ProcessState& Process();

int PinPairLookup(Handle& handle, DWORD scl, DWORD sda);
// Records the cause of a failed transfer from the first packet that says why it failed.
void NoteTransferFailure(std::span<const I2C_PACKET> packets);
bool ActivateDriver(Handle& handle);

extern const I2cBackendOps kImx6Backend;
extern const I2cBackendOps kImx7Backend;

}  // namespace i2c_imx
