// The front-end: every operation goes to the back-end of the processor family.
#include "ce/debug.h"
#include "cpu_id.h"
#include "gpio.h"
#include "gpio_family.h"

namespace {

// The back-end of this processor, or null after printing the processor message when asked to.
const GpioFamilyDesc* Backend(bool withMessage) {
    // The family number is read and looked up again on each call, so no back-end pointer is kept
    // between calls.
    const int family = CpuGetFamily();
    const GpioFamilyDesc* backend = GpioFamilyFor(family);
    // A silent caller gets the same null back, just without a line in the debug output.
    if (backend == nullptr && withMessage)
        NKDbgPrintfW(u"ERROR: GPIOLib: This processor is not supported (procID: %x)\n\r", family);
    return backend;
}

constexpr bool WithMessage = true;
constexpr bool Silently = false;

}  // namespace

GpioHandle GpioInit(const WCHAR* registrySubKey) {
    const GpioFamilyDesc* backend = Backend(WithMessage);
    // Without a back-end no init code runs and the caller receives a null handle.
    return backend ? backend->ops->init(registrySubKey) : nullptr;
}

BOOL GpioDeinit(GpioHandle handle) {
    // Deinit asks silently, as the three configuration calls do; the FALSE result is then the sole
    // sign of an unsupported processor.
    const GpioFamilyDesc* backend = Backend(Silently);
    return backend ? backend->ops->deinit(handle) : FALSE;
}

BOOL GpioLoadFromRegistry(GpioHandle handle) {
    const GpioFamilyDesc* backend = Backend(WithMessage);
    return backend ? backend->ops->loadFromRegistry(handle) : FALSE;
}

BOOL GpioNoOp() {
    const GpioFamilyDesc* backend = Backend(WithMessage);
    return backend ? backend->ops->noOp() : FALSE;
}

INT GpioGetDir(GpioHandle handle, PinId pin) {
    const GpioFamilyDesc* backend = Backend(WithMessage);
    return backend ? backend->ops->getDir(handle, pin) : 0;
}

// Nothing is returned, so on an unsupported processor the debug message is all that shows the
// request was dropped.
void GpioSetDir(GpioHandle handle, PinId pin, DWORD output) {
    if (const GpioFamilyDesc* backend = Backend(WithMessage)) backend->ops->setDir(handle, pin, output);
}

INT GpioGetLevel(GpioHandle handle, PinId pin) {
    const GpioFamilyDesc* backend = Backend(WithMessage);
    // The fallback 0 looks the same as a level of 0 read from a pin.
    return backend ? backend->ops->getLevel(handle, pin) : 0;
}

void GpioSetLevel(GpioHandle handle, PinId pin, DWORD level) {
    // This goes through the descriptor's own setLevel and not through ops, one pointer step
    // shorter, so a family has to fill in both.
    if (const GpioFamilyDesc* backend = Backend(WithMessage)) backend->setLevel(handle, pin, level);
}

void GpioSetAsGpio(GpioHandle handle, PinId pin) {
    if (const GpioFamilyDesc* backend = Backend(WithMessage)) backend->ops->setAsGpio(handle, pin);
}

PinId GpioMapPin(GpioHandle handle, PinId pin) {
    const GpioFamilyDesc* backend = Backend(WithMessage);
    // With no back-end to translate it, the pin comes back unchanged.
    return backend ? backend->ops->mapPin(handle, pin) : pin;
}

BOOL GpioSetConfig(GpioHandle handle, PinId pin, DWORD reserved, const WCHAR* text, BOOL doNotStore) {
    const GpioFamilyDesc* backend = Backend(Silently);
    return backend ? backend->ops->setConfig(handle, pin, reserved, text, doNotStore) : FALSE;
}

DWORD GpioGetConfig(GpioHandle handle, PinId pin, const WCHAR* keywords, WCHAR* buffer, DWORD bufferBytes) {
    const GpioFamilyDesc* backend = Backend(Silently);
    return backend ? backend->ops->getConfig(handle, pin, keywords, buffer, bufferBytes) : 0;
}

DWORD GpioGetConfigValue(GpioHandle handle, PinId pin, const WCHAR* keyword, INT* value) {
    const GpioFamilyDesc* backend = Backend(Silently);
    return backend ? backend->ops->getConfigValue(handle, pin, keyword, value) : 0;
}
