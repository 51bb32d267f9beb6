// Pin configuration texts on an i.MX back-end and its real keyword tables, on the board that
// the including target names (kFuzzBoard; the family is decided once per process, so one board
// a target): any text applies without harm; renderings stay inside their buffers, and a full
// listing of values that could all be read applies again and renders the same.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ce/text.h"
#include "fuzz_input.h"
#include "gpio.h"

namespace {

GpioHandle handle = nullptr;

// The first two bytes pick a pin: mostly connector and GPIO pins the module has, sometimes any.
PinId PickPin(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return MakePinId(PinTypeSodimm, 133);
    constexpr DWORD kTypes[] = {PinTypeGpio, PinTypeSodimm, PinTypeExt, PinTypeMxm, PinTypeIo};
    const DWORD type = kTypes[data[0] % 5];
    return type == PinTypeIo ? MakePinId(data[0], data[1]) : MakePinId(type, data[1]);
}

std::u16string Render(PinId pin, const WCHAR* keywords, DWORD bytes) {
    using fuzz_input::Check;
    fuzz_input::GuardedBuffer<WCHAR> buffer((bytes + 1) / 2);
    const DWORD written = GpioGetConfig(handle, pin, keywords, buffer.data(), bytes);
    Check(buffer.CanariesIntact(), "a rendering stays inside its buffer");
    Check(written <= bytes, "a rendering reports no more than its buffer");
    return written >= 2 ? std::u16string(buffer.data(), written / 2 - 1) : std::u16string();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_input::RunFolder();
    setenv("TANDREL_BOARD", kFuzzBoard, 1);
    handle = GpioInit(nullptr);
    fuzz_input::Check(handle != nullptr, "the module has a GPIO library");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fuzz_input::Check;
    const PinId pin = PickPin(data, size);
    const std::u16string text = fuzz_input::Utf16Text(data + (size < 2 ? size : 2), size < 2 ? 0 : size - 2);
    GpioSetConfig(handle, pin, 0, text.c_str(), TRUE);
    (void)Render(pin, text.c_str(), size % 97);  // the text as a keyword list, into a small buffer

    const std::u16string listing = Render(pin, nullptr, 1024);
    // What cannot be read (a pin the module does not have, a GPIO without a pad) lists as -1,
    // which a keyword with named values does not take: such listings are not applied again.
    if (listing.empty() || listing.find(u"=-1") != std::u16string::npos) return 0;
    const BOOL applied = GpioSetConfig(handle, pin, 0, listing.c_str(), TRUE);
    if (!applied) std::fprintf(stderr, "pin 0x%08X, listing \"%s\"\n", pin, Utf16ToUtf8(listing).c_str());
    Check(applied, "a pin's listing applies again");
    Check(Render(pin, nullptr, 1024) == listing, "a listing applied again renders the same");
    return 0;
}
