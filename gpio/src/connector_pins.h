// Connector tables as the back-ends write them: a list of the connector's pins with the GPIOs
// wired to them, made into rows of ConnectorRow.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>

#include "gpio.h"
#include "gpio_family.h"

// A connector pin: pin number, GPIO number and, where a second pad is wired to the same pin,
// its GPIO number.
struct ConnectorPin {
    DWORD pin;
    DWORD gpio;
    DWORD second = NoSecondPad;
    static constexpr DWORD NoSecondPad = 0xFFFFFFFFu;
};

// A table of Rows rows, row = pin number - FirstPin; unlisted pins have no GPIO. Every pin
// gives its whole row, so the pins of `changes` replace those rows of `pins`.
template <std::size_t Rows, DWORD FirstPin = 0>
constexpr std::array<ConnectorRow, Rows> ConnectorTableOf(std::initializer_list<ConnectorPin> pins,
                                                          std::initializer_list<ConnectorPin> changes = {}) {
    std::array<ConnectorRow, Rows> table{};
    for (ConnectorRow& row : table) row = {InvalidPinId, InvalidPinId};
    for (const auto& list : {pins, changes}) {
        for (const ConnectorPin& pin : list) {
            const PinId second =
                pin.second == ConnectorPin::NoSecondPad ? InvalidPinId : MakePinId(PinTypeGpio, pin.second);
            table[pin.pin - FirstPin] = {MakePinId(PinTypeGpio, pin.gpio), second};
        }
    }
    return table;
}

// How many rows have a GPIO (or, with `seconds`, a second GPIO).
template <std::size_t Rows>
constexpr std::size_t PopulatedRows(const std::array<ConnectorRow, Rows>& table, bool seconds = false) {
    std::size_t count = 0;
    for (const ConnectorRow& row : table) count += (seconds ? row.second : row.gpio) != InvalidPinId ? 1 : 0;
    return count;
}
