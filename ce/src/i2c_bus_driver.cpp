// The i.MX bus drivers i2c.dll (i.MX6) and i2c_imx7.dll (i.MX7): stream drivers with the prefix
// I2C. Init reads the controller and its routing from the activation key (Index; SclPin,
// SclAf, SdaPin, SdaAf, or the controller's default routing when they are absent) and
// multiplexes the pads of that routing to the controller, with the controller's inputs selected
// from them: of the pads the module wires to the controller's line, the one of the boot routing,
// or for another routing the pad of the connector pin (SclPin, SdaPin) in the function (SclAf,
// SdaAf) the key names.
#include <array>

#include "ce/board_access.h"
#include "ce/errors.h"
#include "ce/outside_library.h"
#include "ce/registry.h"
#include "sim/i2c_bus.h"
#include "sim/imx_gpio_layout.h"

namespace {

bool ReadWord(HKEY key, const WCHAR* name, DWORD& value) {
    DWORD type = 0;
    DWORD bytes = sizeof value;
    return RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes) == ERROR_SUCCESS &&
        type == REG_DWORD;
}

// Puts the pad that carries a line of the controller in the routing into its I2C function:
// the boot routing's pad for function -1; else the pad of the key's connector pin in that
// function, or without such a pad the one wired in that function.
bool RouteLine(sim::Board& board, const sim::ImxSocLayout& layout, const sim::I2cControllerConfig& controller,
               sim::I2cLine line, int function, DWORD connectorPin) {
    const sim::I2cPadConfig* chosen = nullptr;
    auto rank = [&](const sim::I2cPadConfig& pad) {
        if (function < 0) return pad.boot ? 1 : 0;
        if (pad.mode != function) return 0;
        if (pad.pin != 0 && pad.pin == connectorPin) return 3;
        return pad.boot ? 1 : 2;
    };
    for (const sim::I2cPadConfig& pad : controller.pads) {
        if (pad.signal == line && rank(pad) > (chosen ? rank(*chosen) : 0)) chosen = &pad;
    }
    if (!chosen) return false;
    std::optional<sim::ImxPadAddresses> registers = sim::ImxPadAddressesOf(layout, chosen->gpio);
    if (!registers) return false;
    // The controller's input of the line must come from this pad too.
    if (const std::optional<sim::ImxInputSelectSetting> select =
            sim::ImxInputSelectOf(layout, chosen->gpio, chosen->mode))
        board.Write(select->address, select->value, 32);
    board.Write(registers->mux, chosen->mode, 32);
    return true;
}

// Returns the device context (the controller number), 0 on failure.
DWORD I2C_Init(const WCHAR* activeKey, LPCVOID) {
    HKEY key = nullptr;
    if (!activeKey || RegOpenKeyExW(HKEY_LOCAL_MACHINE, activeKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    DWORD index = 0;
    bool haveIndex = ReadWord(key, u"Index", index);
    DWORD pins[4] = {};
    int routed = ReadWord(key, u"SclPin", pins[0]) + ReadWord(key, u"SclAf", pins[1]) +
        ReadWord(key, u"SdaPin", pins[2]) + ReadWord(key, u"SdaAf", pins[3]);
    RegCloseKey(key);
    // A routing is all four values or none (the default routing).
    if (!haveIndex || index == 0 || (routed != 0 && routed != 4)) {
        SetLastError(ERROR_INVALID_DATA);
        return 0;
    }
    sim::Board& board = CeBoard();
    sim::I2cBus* bus = sim::FindI2cBus(board, index - 1);
    if (!bus) {
        SetLastError(ERROR_DEVICE_NOT_AVAILABLE);
        return 0;
    }
    const sim::ImxSocLayout* layout = sim::ImxLayoutOf(board.profile());
    if (!layout) {
        bus->ConnectController(true);
        return index;
    }
    const sim::I2cControllerConfig& controller = bus->config();
    const int sclFunction = routed ? static_cast<int>(pins[1] & 0xF) : -1;
    const int sdaFunction = routed ? static_cast<int>(pins[3] & 0xF) : -1;
    if (!RouteLine(board, *layout, controller, sim::I2cLine::Scl, sclFunction, pins[0]) ||
        !RouteLine(board, *layout, controller, sim::I2cLine::Sda, sdaFunction, pins[2])) {
        SetLastError(ERROR_INVALID_DATA);
        return 0;
    }
    return index;
}

BOOL I2C_Deinit(DWORD context) { return context != 0; }

const std::array kBusDriverExports{
    CeLibraryExport{u"I2C_Init", CeExportEntry(I2C_Init)},
    CeLibraryExport{u"I2C_Deinit", CeExportEntry(I2C_Deinit)},
};

}  // namespace

extern const CeOutsideLibrary kImx6BusDriverLibrary{u"i2c.dll", kBusDriverExports};
extern const CeOutsideLibrary kImx7BusDriverLibrary{u"i2c_imx7.dll", kBusDriverExports};
