// What every back-end's pin table is made of (per row the SCL and SDA pins and a descriptor),
// an instance's default pins, and the look-up of a row by its pins. A family's tables differ in
// their rows, and its look-up in its rules, not in their shape or code.
#pragma once

#include <span>

#include "ce/types.h"
#include "gpio.h"
#include "i2c_backend.h"
#include "liblog.h"

namespace i2c_pins {

// Pins from this value up are no pin: a row's missing partner, or the side of a query that
// does not matter.
inline constexpr DWORD kNoPin = 0xFFFF0000;
constexpr bool IsNoPin(DWORD pin) { return pin >= kNoPin; }

// Descriptor: bits 0-3 the pads' function, 4-7 the controller, 8-11 the instance whose default
// the row is; a family may keep flags of its own above them.
struct PinRow {
    DWORD scl;
    DWORD sda;
    DWORD descriptor;
};
static_assert(sizeof(PinRow) == 12);

constexpr DWORD PinFunction(DWORD descriptor) { return descriptor & 0xF; }
constexpr DWORD ControllerField(DWORD descriptor) { return (descriptor >> 4) & 0xF; }
constexpr DWORD DefaultInstance(DWORD descriptor) { return (descriptor >> 8) & 0xF; }

// The first row that is the default of `instance`, or null.
inline const PinRow* DefaultRowOf(std::span<const PinRow> rows, LONG instance) {
    for (const PinRow& row : rows) {
        if (static_cast<LONG>(DefaultInstance(row.descriptor)) == instance) return &row;
    }
    return nullptr;
}

// The instance's default pins into IoScl and IoSda (`withoutRow` for both when it has none);
// the row that gave them, or null.
inline const PinRow* TakeDefaultPins(I2cBusParams& bus, std::span<const PinRow> rows, LONG instance, DWORD withoutRow) {
    const PinRow* row = DefaultRowOf(rows, instance);
    bus.ioScl = row ? row->scl : withoutRow;
    bus.ioSda = row ? row->sda : withoutRow;
    return row;
}

// The register-level back-ends' note of an instance left without pins, at their own line.
inline void LogIfNoDefaultPins(const I2cBusParams& bus, LONG instance, const char* source, int line) {
    if (IsNoPin(bus.ioScl)) {
        LibLog(LogInfo, "I2C", source, line, "Could not find default pin configuration for instance %d", instance);
    }
}

enum class Line { Scl, Sda };
// The line whose pin a parameter row (IoScl or IoSda) holds.
constexpr Line LineOfRow(DWORD paramRow) { return paramRow == I2cRowIoScl ? Line::Scl : Line::Sda; }

// What a family's look-up makes of the pins before it compares them.
struct PinLookupRules {
    // A query pin that translates to no pin selects no row; otherwise that side of the query
    // counts as not asked.
    bool refuseUntranslatedQuery;
    // The rows' pins are translated like the query's; otherwise they are compared as stored.
    bool translateRows;
};

// A pin's translation to the SoC pin it carries, through the family's GPIO handle.
struct PinTranslation {
    PinId (*map)(GpioHandle, PinId);
    GpioHandle gpio;
    PinId operator()(PinId pin) const { return map(gpio, pin); }
};

// A family's pin table with the way it is searched.
struct PinLookup {
    std::span<const PinRow> rows;
    PinLookupRules rules;
    PinTranslation translate;

    // The first row whose pins the query names (a side that is no pin is not asked), or -1.
    // A query that asks nothing selects no row.
    int Find(PinId scl, PinId sda) const;
    // The first row with `pin` on `line`, the other line not asked: the IoScl and IoSda checks.
    int Find(Line line, PinId pin) const { return line == Line::Scl ? Find(pin, kNoPin) : Find(kNoPin, pin); }
};

}  // namespace i2c_pins
