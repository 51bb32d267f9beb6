// The Tegra pin-multiplexing data and connector tables, as the back-end holds them.
//
// Tegra 2 multiplexes pins in groups: a GPIO's group (index into the group-name list of the
// "groupname" keyword) gives the register index and bit of the group's function, pull and
// tristate fields. Tegra 3 has one multiplexer register per pin: a GPIO gives its index.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "gpio_family.h"

inline constexpr std::size_t TegraGroupCount = 116;
inline constexpr std::size_t Tegra2GroupedGpios = 224;  // GPIO 0 to 223 have a group entry
inline constexpr std::size_t Tegra3PinGpios = 244;      // GPIO 0 to 243 have a register

// A field of a Tegra 2 group: the register index within its bank and the field's lowest bit;
// 255 in both where the group has no such field.
struct TegraGroupField {
    std::uint8_t reg;
    std::uint8_t bit;
    constexpr bool Present() const { return reg != 0xFF; }
};
inline constexpr TegraGroupField TegraNoField{0xFF, 0xFF};

using TegraGroupFields = std::array<TegraGroupField, TegraGroupCount>;

extern const std::array<std::uint8_t, Tegra2GroupedGpios> TegraGpioToGroup;
extern const TegraGroupFields TegraGroupMux;       // 2 bits, registers from 0x80
extern const TegraGroupFields TegraGroupPull;      // 2 bits, registers from 0xA0
extern const TegraGroupFields TegraGroupTristate;  // 1 bit, registers from 0x14
extern const std::array<std::uint8_t, Tegra3PinGpios> Tegra3GpioToRegister;

inline constexpr std::size_t TegraZentaroRows = 200;
inline constexpr std::size_t TegraOmbrelRows = 320;
extern const std::array<ConnectorRow, TegraZentaroRows> Tegra2ZentaroConnector;
extern const std::array<ConnectorRow, TegraZentaroRows> Tegra3ZentaroConnector;
extern const std::array<ConnectorRow, TegraOmbrelRows> Tegra3OmbrelConnector;
// Extension connector pins 1-24, row = pin number - 1.
inline constexpr std::size_t TegraExtensionRows = 24;
extern const std::array<ConnectorRow, TegraExtensionRows> Tegra2ZentaroExtension;
