/*
 * Finds out which pins carry the clock and data lines of the open I2C handle and shows them in the
 * dialog. GPIO numbers are first translated to pins of the module's edge connector, by trying each
 * connector pin until one maps to the GPIO. With a null window the same function only answers
 * whether both pins are usable, which is how the instance list is filtered.
 */
#include "pin_mapping.h"

#include <array>
#include <cstdint>

#include "app_state.h"
#include "ce/format.h"
#include "ce/ui.h"
#include "cpu_id.h"
#include "dialog_numbers.h"
#include "gpio.h"
#include "i2c.h"
#include "main_dialog.h"

namespace {

struct ConnectorName {
    DWORD type;
    const WCHAR* name;
};
constexpr std::array<ConnectorName, 4> kConnectorNames{{
    {PinTypeSodimm, u"SODIMM"},
    {PinTypeMxm, u"MXM"},
    {PinTypeGpio, u"GPIO"},
    {PinTypeExt, u"EXT"},
}};

const WCHAR* connectorName(PinId pin) {
    for (const ConnectorName& entry : kConnectorNames) {
        if (entry.type == PinIdType(pin)) return entry.name;
    }
    return u"UNKNOWN";
}

// The connector type read as a signed 16-bit number: 0 and -1 mean no pin.
bool hasConnector(PinId pin) {
    // The cast turns a type of 0xFFFF into -1, so one comparison catches it.
    const auto type = static_cast<std::int16_t>(PinIdType(pin));
    return type != 0 && type != -1;
}

struct EdgeConnector {
    DWORD type;
    DWORD lastPin;
};
// The last pin number bounds the search in edgeConnectorPin, which starts at 1 and includes this
// number.
constexpr EdgeConnector kMxm{PinTypeMxm, 320};
constexpr EdgeConnector kSodimm{PinTypeSodimm, 200};

// The first edge-connector pin (in ascending order) wired to the GPIO, or the GPIO itself.
PinId edgeConnectorPin(GpioHandle gpio, const EdgeConnector& connector, PinId gpioPin) {
    for (DWORD number = 1; number <= connector.lastPin; ++number) {
        const PinId candidate = MakePinId(connector.type, number);
        if (GpioMapPin(gpio, candidate) == gpioPin) return candidate;
    }
    // With no match the GPIO id comes back unchanged, so the text then shows GPIO and its number.
    return gpioPin;
}

}  // namespace

// Returns 1 when both pins have a connector, and 0 without a handle or when either pin has none;
// the text is then left as it was.
int ShowPinMapping(HWND window) {
    if (!g_app.handle) return 0;
    // Preset because the results of the two queries are not checked: one that writes nothing
    // leaves a defined value.
    std::array<PinId, 2> pins{InvalidPinId, InvalidPinId};  // clock, data
    I2cGetParam(g_app.handle, I2cParamIoScl, &pins[0]);
    I2cGetParam(g_app.handle, I2cParamIoSda, &pins[1]);
    if (!hasConnector(pins[0]) || !hasConnector(pins[1])) return 0;
    if (!window) return 1;

    // The GPIO handle is opened only if a pin needs translating, and released once both are done.
    const bool anyGpio = PinIdType(pins[0]) == PinTypeGpio || PinIdType(pins[1]) == PinTypeGpio;
    if (anyGpio) {
        // Without a GPIO handle there is nothing to translate with; the GPIO numbers stay.
        if (GpioHandle gpio = GpioInit(nullptr)) {
            const EdgeConnector& connector = IsOmbrelModule() ? kMxm : kSodimm;
            for (PinId& pin : pins) {
                if (PinIdType(pin) == PinTypeGpio) pin = edgeConnectorPin(gpio, connector, pin);
            }
            GpioDeinit(gpio);
        }
    }

    WCHAR text[kDialogTextUnits];
    FormatWide(text, kDialogTextUnits, u"PinsMapping:\nSCL:%s%d\nSDA:%s%d", connectorName(pins[0]),
               static_cast<int>(PinIdNumber(pins[0])), connectorName(pins[1]), static_cast<int>(PinIdNumber(pins[1])));
    SetDlgItemTextW(window, IdcPinMapping, text);
    return 1;
}
