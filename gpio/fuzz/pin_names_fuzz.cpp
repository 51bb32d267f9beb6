// Pin names: any text parses without harm; the name formed for a valid pin parses back to the
// pin, and forming never writes past the buffer it is given.
#include <cstring>

#include "fuzz_input.h"
#include "gpio.h"

namespace {

void CheckFormedName(PinId pin) {
    using fuzz_input::Check;
    for (DWORD units = 0; units <= GpioPinNameUnits; ++units) {
        fuzz_input::GuardedBuffer<WCHAR> buffer(units);
        const DWORD length = GpioFormPinName(pin, buffer.data(), units);
        Check(buffer.CanariesIntact(), "a pin name stays inside its buffer");
        Check(length == 0 || (length < units && buffer.data()[length] == 0), "a formed name is terminated");
        if (length == 0 || !PinIdIsValid(pin)) continue;
        PinId back = 0;
        Check(GpioParsePinName(buffer.data(), &back) && back == pin, "a formed name parses back to its pin");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PinId raw = 0;
    std::memcpy(&raw, data, size < sizeof raw ? size : sizeof raw);
    CheckFormedName(raw);
    PinId parsed = 0;
    if (GpioParsePinName(fuzz_input::Utf16Text(data, size).c_str(), &parsed)) CheckFormedName(parsed);
    return 0;
}
