// The GPIO library: names a pin of the module by its SoC GPIO number or by its position on
// one of the module's connectors, and reads or changes it (direction, level, alternate
// function, pad settings, interrupt trigger). One back-end per processor family; the
// operations below dispatch on the processor family.
#pragma once

#include "ce/types.h"

// Connector type in bits 16-31, pin number in bits 0-15.
using PinId = DWORD;

enum PinType : DWORD {
    PinTypeIo = 0,       // "io_": the number is a whole PinId
    PinTypeGpio = 16,    // SoC GPIO number: bank * 32 + bit (Tegra: bank * 32 + port * 8 + bit)
    PinTypeSodimm = 32,  // pin of a Zentaro module's SODIMM edge connector
    PinTypeExt = 33,     // pin of a Zentaro module's extension connector
    PinTypeMxm = 48,     // pin of an Ombrel module's MXM edge connector
    PinTypeNone = 0xFFFF,
};

inline constexpr PinId InvalidPinId = 0xFFFFFFFFu;

constexpr PinId MakePinId(DWORD type, DWORD number) { return (type << 16) | (number & 0xFFFFu); }
constexpr DWORD PinIdType(PinId pin) { return pin >> 16; }
constexpr DWORD PinIdNumber(PinId pin) { return pin & 0xFFFFu; }
// Every value from 0xFFFF0000 up is no pin.
constexpr bool PinIdIsValid(PinId pin) { return PinIdType(pin) != PinTypeNone; }

// Pin names ("gpio_5", "zentaropin_133", "io_2097285"). Parsing skips leading blanks and
// matches the prefix without regard to case; the result is stored even when it is invalid.
// Returns whether the name is valid.
BOOL GpioParsePinName(const WCHAR* name, PinId* pin);
// Longest pin name with its terminator.
inline constexpr DWORD GpioPinNameUnits = 32;
// Writes the name of the pin and returns its length in characters; 0 when the buffer cannot
// hold it with its terminator. A type without a prefix of its own is named by its whole value
// ("io_<PinId>"), which parses back to the same PinId.
DWORD GpioFormPinName(PinId pin, WCHAR* buffer, DWORD bufferUnits);

using GpioHandle = struct GpioHandleRecord*;

struct GpioVersion {
    DWORD major;
    DWORD minor;
    DWORD build;
};

// Registry sub-key under HKEY_LOCAL_MACHINE where GpioSetConfig stores pin configurations, or
// null for none. A sub-key of 100 or more characters is refused (null handle, with a message).
GpioHandle GpioInit(const WCHAR* registrySubKey);
// 1 released, 0 for a null handle.
BOOL GpioDeinit(GpioHandle handle);
// Applies every stored pin configuration: the result of the last one applied, 1 when there is
// none or the handle has no sub-key, 0 when the key cannot be opened.
BOOL GpioLoadFromRegistry(GpioHandle handle);
BOOL GpioNoOp();
// 1 output, 0 input; a pin that does not translate gives the family's value (i.MX6: -1).
INT GpioGetDir(GpioHandle handle, PinId pin);
void GpioSetDir(GpioHandle handle, PinId pin, DWORD output);
INT GpioGetLevel(GpioHandle handle, PinId pin);
void GpioSetLevel(GpioHandle handle, PinId pin, DWORD level);
void GpioSetAsGpio(GpioHandle handle, PinId pin);
// The GPIO PinId (type 16) wired to the pin, or InvalidPinId.
PinId GpioMapPin(GpioHandle handle, PinId pin);
// Applies a configuration text such as "dir=out, lvl=1" and, unless doNotStore is set, stores it
// under the handle's sub-key. 1 every pair applied, 0 at the first bad pair.
BOOL GpioSetConfig(GpioHandle handle, PinId pin, DWORD reserved, const WCHAR* text, BOOL doNotStore);
// Renders the pin's configuration (every listed keyword when keywords is null, else the values
// of the given keywords with nothing between them). Returns the bytes written including the
// terminator, 0 for a missing buffer or one below 2 bytes.
DWORD GpioGetConfig(GpioHandle handle, PinId pin, const WCHAR* keywords, WCHAR* buffer, DWORD bufferBytes);
// The raw value of one keyword (matched with case): 4, or 0.
DWORD GpioGetConfigValue(GpioHandle handle, PinId pin, const WCHAR* keyword, INT* value);

// The operations of the most recent successful GpioInit, in the order the slots are kept.
// GpioGetAltFn, GpioSetAltFn and GpioGetVersion are reached only through this table (or a
// family's back-end directly).
struct GpioOps {
    GpioHandle (*init)(const WCHAR* registrySubKey);
    BOOL (*deinit)(GpioHandle handle);
    BOOL (*loadFromRegistry)(GpioHandle handle);
    BOOL (*noOp)();
    INT (*getDir)(GpioHandle handle, PinId pin);
    void (*setDir)(GpioHandle handle, PinId pin, DWORD output);
    INT (*getLevel)(GpioHandle handle, PinId pin);
    void (*setAsGpio)(GpioHandle handle, PinId pin);
    INT (*getAltFn)(GpioHandle handle, PinId pin);
    // function -1 selects the family's GPIO function.
    void (*setAltFn)(GpioHandle handle, PinId pin, INT function);
    PinId (*mapPin)(GpioHandle handle, PinId pin);
    BOOL (*setConfig)(GpioHandle handle, PinId pin, DWORD reserved, const WCHAR* text, BOOL doNotStore);
    DWORD (*getConfig)(GpioHandle handle, PinId pin, const WCHAR* keywords, WCHAR* buffer, DWORD bufferBytes);
    DWORD (*getConfigValue)(GpioHandle handle, PinId pin, const WCHAR* keyword, INT* value);
    void (*getVersion)(GpioVersion* version);
};
static_assert(sizeof(GpioOps) == 15 * sizeof(void (*)()));

// Before any GpioInit every slot holds a stub that does nothing (and returns 0, null or
// InvalidPinId). Never cleared; GpioDeinit leaves it as it is.
const GpioOps& GpioActiveOps();
