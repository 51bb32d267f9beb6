// The i.MX6 and i.MX7 back-end: one design over the platform's I2C SDK, built for two variants.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "ce/i2c_sdk.h"
#include "gpio.h"
#include "i2c_backend.h"
#include "i2c_pin_rows.h"
#include "param.h"

namespace i2c_imx {

using i2c_pins::IsNoPin;
using i2c_pins::kNoPin;
using i2c_pins::PinFunction;
using i2c_pins::PinRow;

// The descriptor's controller is the 1-based controller number; bit 12 marks the bus driver's
// default routing.
constexpr DWORD ControllerNumber(DWORD descriptor) { return i2c_pins::ControllerField(descriptor); }
constexpr bool IsDriverDefaultRouting(DWORD descriptor) { return (descriptor & 0x1000) != 0; }

// A row's missing partner in the tables (a no pin, translated as the rows' other pins are).
inline constexpr DWORD kNoPartner = 0xFFFFFFFF;
static_assert(IsNoPin(kNoPartner));

struct Variant {
    const WCHAR* sdkLibrary;
    const char* busDriver;  // value Dll of the activation key
    const char* sourceName;
    int invalidPinMuxLine;
};

extern const Variant kImx6Variant;
extern const Variant kImx7Variant;
std::span<const PinRow> Imx7PinPairs();
std::span<const PinRow> Imx6ZentaroPinPairs();
std::span<const PinRow> Imx6OmbrelPinPairs();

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
    std::span<const PinRow> pinPairs;
    SdkEntryPoints sdk;
};
ProcessState& Process();

// Records the cause of a failed transfer from the first packet that says why it failed.
void NoteTransferFailure(std::span<const I2C_PACKET> packets);
bool ActivateDriver(Handle& handle);

extern const I2cBackendOps kImx6Backend;
extern const I2cBackendOps kImx7Backend;

}  // namespace i2c_imx
