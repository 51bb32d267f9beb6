// Pin names: a connector prefix and a decimal number ("gpio_5", "zentaropin_133"), or "io_"
// and a whole PinId.
#include <array>
#include <cstdint>
#include <string_view>

#include "ce/text.h"
#include "decimal_text.h"
#include "gpio.h"

namespace {

struct PinNamePrefix {
    std::u16string_view prefix;
    DWORD type;  // upper 16 bits of the PinId; 0 means the number is the whole PinId
};

// Searched in this order: no prefix is the beginning of a later one, except the empty last
// row, which matches every text and ends the table.
constexpr std::array<PinNamePrefix, 6> PinNamePrefixes{{
    {u"gpio_", PinTypeGpio},
    {u"zentaropin_", PinTypeSodimm},
    {u"zentaroextension_", PinTypeExt},
    {u"ombrelpin_", PinTypeMxm},
    {u"io_", PinTypeIo},
    {u"", PinTypeNone},
}};

constexpr std::u16string_view IoPrefix = PinNamePrefixes[4].prefix;

std::u16string_view SkipBlanks(std::u16string_view text) {
    while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
    return text;
}

}  // namespace

BOOL GpioParsePinName(const WCHAR* name, PinId* pin) {
    PinId result = InvalidPinId;
    if (name != nullptr) {
        std::u16string_view text = SkipBlanks(std::u16string_view(name, WcsLen(name)));
        for (const PinNamePrefix& row : PinNamePrefixes) {
            if (text.size() < row.prefix.size() || WcsNICmp(text.data(), row.prefix.data(), row.prefix.size()) != 0)
                continue;
            if (row.type == PinTypeNone) break;
            const DecimalText number = ReadDecimal(SkipBlanks(text.substr(row.prefix.size())));
            // Numbers beyond 32 bits name no pin.
            if (number.value < INT32_MIN || number.value > UINT32_MAX) break;
            const auto word = static_cast<DWORD>(static_cast<std::uint64_t>(number.value));
            result = row.type == PinTypeIo ? word : MakePinId(row.type, word);
            break;
        }
    }
    if (pin != nullptr) *pin = result;
    return PinIdIsValid(result) ? TRUE : FALSE;
}

DWORD GpioFormPinName(PinId pin, WCHAR* buffer, DWORD bufferUnits) {
    if (buffer == nullptr || bufferUnits == 0) return 0;
    buffer[0] = u'\0';
    std::u16string_view prefix = IoPrefix;
    std::int64_t number = pin;
    // The type compares as a signed 16-bit number, so 0xFFFF finds the empty last row.
    const auto type = static_cast<std::int16_t>(PinIdType(pin));
    for (const PinNamePrefix& row : PinNamePrefixes) {
        const std::int32_t rowType = row.type == PinTypeNone ? -1 : static_cast<std::int32_t>(row.type);
        if (rowType == type) {
            prefix = row.prefix;
            number = PinIdNumber(pin);
            break;
        }
    }
    if (prefix.size() >= bufferUnits) return 0;
    prefix.copy(buffer, prefix.size());
    const std::size_t digits = WriteDecimal(number, buffer + prefix.size(), bufferUnits - prefix.size());
    if (digits == 0) {
        buffer[0] = u'\0';
        return 0;
    }
    return static_cast<DWORD>(prefix.size() + digits);
}
