// The Tegra pin tables and controllers.
#include <array>

#include "i2c_teg.h"

namespace i2c_teg {

namespace {

constexpr DWORD Gpio(DWORD number) { return MakePinId(PinTypeGpio, number); }
constexpr DWORD Ext(DWORD pin) { return MakePinId(PinTypeExt, pin); }
// Packs the descriptor as function in bits 0-3, controller from bit 4 and instance from bit 8.
// Nothing is masked, so function and controller must stay below 16: instance 4, controller 3,
// function 1 gives 0x431.
constexpr PinRow Row(DWORD instance, DWORD scl, DWORD sda, DWORD controller, DWORD function) {
    return {scl, sda, function | controller << 4 | instance << 8};
}

constexpr std::array kZentaroTegra3{
    Row(1, Gpio(20), Gpio(21), 1, 0),   Row(2, Gpio(157), Gpio(158), 2, 0), Row(4, Gpio(217), Gpio(218), 3, 1),
    Row(3, Gpio(172), Gpio(173), 4, 0), Row(9, Gpio(206), Gpio(207), 9, 0),
};
// Same pins and controllers as kZentaroTegra3, but instances 2, 3 and 4 sit on controllers 4, 3
// and 2.
constexpr std::array kOmbrel{
    Row(1, Gpio(20), Gpio(21), 1, 0),   Row(4, Gpio(157), Gpio(158), 2, 0), Row(3, Gpio(217), Gpio(218), 3, 1),
    Row(2, Gpio(172), Gpio(173), 4, 0), Row(9, Gpio(206), Gpio(207), 9, 0),
};
// An instance may have several pin pairs on one controller; instance 1 has three, told apart by
// function 0, 2 or 3.
constexpr std::array kZentaroTegra2{
    Row(1, Gpio(20), Gpio(21), 1, 0),   Row(1, Gpio(85), Gpio(86), 1, 2),   Row(1, Gpio(178), Gpio(179), 1, 3),
    Row(3, Ext(15), Ext(16), 2, 0),     Row(3, Gpio(157), Gpio(158), 2, 0), Row(2, Gpio(218), Gpio(219), 3, 0),
    Row(9, Gpio(206), Gpio(207), 9, 0),
};

// Position is the controller number minus 1, so the order must not change.
constexpr std::array<Controller, 4> kControllers{{
    {0x7000C000, 12, 70},
    {0x7000C400, 54, 116},
    {0x7000C500, 67, 124},
    {0x7000C700, 103, 152},
}};

}  // namespace

const Controller* ControllerOf(DWORD controllerNumber) {
    // Number 4 gives index 3; 0 and 9 give null, on which TegraI2cSelect refuses the open.
    return controllerNumber >= 1 && controllerNumber <= kControllers.size() ? &kControllers[controllerNumber - 1]
                                                                            : nullptr;
}

// The arrays are constant-initialized, so kTables can take these spans during static
// initialization.
std::span<const PinRow> ZentaroTegra3PinRows() { return kZentaroTegra3; }
std::span<const PinRow> OmbrelPinRows() { return kOmbrel; }
std::span<const PinRow> ZentaroTegra2PinRows() { return kZentaroTegra2; }

}  // namespace i2c_teg
