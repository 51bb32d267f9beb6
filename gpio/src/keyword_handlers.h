// Keyword handlers made from a family's pin operations: the keyword's value handed to the
// operation, the setter reporting whether the pin is one the operation acts on.
#pragma once

#include "gpio.h"
#include "gpio_registers.h"

namespace keyword_handlers {

template <class Value>
void Run(void (*operation)(GpioHandle, PinId, Value), GpioHandle handle, PinId pin, INT value) {
    operation(handle, pin, static_cast<Value>(value));
}

}  // namespace keyword_handlers

// The pin translates to a GPIO through the handle's tables.
inline bool PinTranslates(GpioHandle handle, PinId pin) { return GpioNumberOf(handle, pin).has_value(); }

template <auto Operation, bool (*ActsOn)(GpioHandle, PinId)>
BOOL SetThrough(GpioHandle handle, PinId pin, INT value, DWORD) {
    keyword_handlers::Run(Operation, handle, pin, value);
    return ActsOn(handle, pin) ? TRUE : FALSE;
}

template <INT (*Operation)(GpioHandle, PinId)>
INT GetThrough(GpioHandle handle, PinId pin, DWORD) {
    return Operation(handle, pin);
}
