// The built-in board profiles. Each is written out as the TOML text a user would write for it
// and read like any profile file, so presets and files pass the same checks.

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/imx_gpio_layout.h"
#include "sim/profile.h"
#include "sim/tegra_gpio_layout.h"

namespace sim {
namespace {

// Holds the built-in boards as constant tables and turns a chosen one into profile text on
// request. PresetText finds the entry by name, and PresetToml writes the top-level keys, the boot
// driver, the controllers with their devices and pads, and the board records. The pads are not in
// these tables: PadWiresOf looks them up in the SoC layouts from the preset's identity values.
// Nothing here checks the result, so kinds, addresses and sizes have to satisfy the profile
// reader.
struct DeviceSpec {
    const char* kind;
    const char* name;
    unsigned address;
    unsigned sizeBytes;  // EEPROMs only
};

// The parts the presets put on their buses.
constexpr DeviceSpec kModuleEeprom{"eeprom", "module EEPROM (24C02)", 0x50, 256};
constexpr DeviceSpec kClock{"ds1307", "real-time clock", 0x68, 0};
constexpr DeviceSpec kCodec{"regfile", "audio codec", 0x1A, 0};
constexpr DeviceSpec kPower{"regfile", "power management", 0x34, 0};
constexpr DeviceSpec Sensor(unsigned address) { return {"lm75", "board temperature", address, 0}; }

// One I2C controller of a preset. A zero irq or an empty device list is valid and leaves those
// entries out of the text. devices points at a constant array, which has to live as long as the
// table.
struct ControllerSpec {
    const char* name;
    unsigned index;
    std::uint32_t registerBase;  // 0: reached through the platform's services only
    unsigned irq;
    std::span<const DeviceSpec> devices;
};

constexpr std::array<DeviceSpec, 3> kImx7Bus1{kModuleEeprom, Sensor(0x48), kClock};
constexpr std::array<DeviceSpec, 1> kImx7Bus2{kCodec};
// At 4096 bytes the reader insists on two word-address bytes, so this part answers at one address
// and the odd 0x57 is allowed.
constexpr std::array<DeviceSpec, 1> kImx7Bus4{{{"eeprom", "carrier board EEPROM (24C32)", 0x57, 4096}}};
constexpr std::array<ControllerSpec, 4> kImx7Buses{{
    {"I2C1", 0, 0, 0, kImx7Bus1}, {"I2C2", 1, 0, 0, kImx7Bus2}, {"I2C3", 2, 0, 0, {}}, {"I2C4", 3, 0, 0, kImx7Bus4}}};

constexpr std::array<DeviceSpec, 2> kImx6Bus1{kModuleEeprom, Sensor(0x48)};
constexpr std::array<DeviceSpec, 2> kImx6Bus2{kCodec, kClock};
constexpr std::array<DeviceSpec, 1> kImx6Bus3{{{"eeprom", "carrier board EEPROM (24C256)", 0x51, 32768}}};
constexpr std::array<ControllerSpec, 3> kImx6Buses{{
    {"I2C1", 0, 0, 0, kImx6Bus1}, {"I2C2", 1, 0, 0, kImx6Bus2}, {"I2C3", 2, 0, 0, kImx6Bus3}}};

constexpr std::array<DeviceSpec, 2> kVybridBus1{kModuleEeprom, kClock};
constexpr std::array<DeviceSpec, 1> kVybridBus2{Sensor(0x49)};
constexpr std::array<DeviceSpec, 1> kVybridBus3{{{"regfile", "port expander", 0x20, 0}}};
constexpr std::array<ControllerSpec, 4> kVybridBuses{{{"I2C1", 0, 0x40066000, 0, kVybridBus1},
                                                      {"I2C2", 1, 0x40067000, 0, kVybridBus2},
                                                      {"I2C3", 2, 0x400E6000, 0, kVybridBus3},
                                                      {"I2C4", 3, 0x400E7000, 0, {}}}};

// Tegra: four register-level controllers and the power bus the resource manager reaches.
constexpr std::array<DeviceSpec, 2> kTegraBus1{kModuleEeprom, Sensor(0x4C)};
constexpr std::array<DeviceSpec, 1> kTegraBus2{kClock};
constexpr std::array<DeviceSpec, 1> kTegraBus3{{{"regfile", "camera sensor", 0x2A, 0}}};
// With one word-address byte, 512 bytes take two device addresses, 0x52 and 0x53, so the address
// given here has to be even.
constexpr std::array<DeviceSpec, 1> kTegraBus4{{{"eeprom", "display EEPROM (24C04)", 0x52, 512}}};
constexpr std::array<DeviceSpec, 2> kTegraPowerBus{{kPower, {"eeprom", "power board EEPROM (24C02)", 0x56, 256}}};
// The four register bases lie in one 4 KiB page, 0x7000C000 to 0x7000CFFF. The reader refuses
// equal bases but not neighbours, so they must stay distinct. I2C9 has neither base nor interrupt
// and gets no line for either.
constexpr std::array<ControllerSpec, 5> kTegraBuses{{{"I2C1", 0, 0x7000C000, 70, kTegraBus1},
                                                     {"I2C2", 1, 0x7000C400, 116, kTegraBus2},
                                                     {"I2C3", 2, 0x7000C500, 124, kTegraBus3},
                                                     {"I2C4", 3, 0x7000C700, 152, kTegraBus4},
                                                     {"I2C9", 4, 0, 0, kTegraPowerBus}}};

constexpr std::array<DeviceSpec, 1> kPxaBus1{kModuleEeprom};
constexpr std::array<DeviceSpec, 1> kPxaBus2{kPower};
constexpr std::array<ControllerSpec, 2> kPxaBuses{{{"I2C1", 0, 0, 0, kPxaBus1}, {"I2C2", 1, 0, 0, kPxaBus2}}};

constexpr std::array<const char*, 3> kImx7Libraries{"coredll.dll", "i2csdk_imx7.dll", "i2c_imx7.dll"};
constexpr std::array<const char*, 3> kImx6Libraries{"coredll.dll", "i2csdk.dll", "i2c.dll"};
constexpr std::array<const char*, 2> kVybridLibraries{"coredll.dll", "CSPDDK.DLL"};
constexpr std::array<const char*, 2> kTegraLibraries{"coredll.dll", "libnvrm.dll"};
constexpr std::array<const char*, 1> kPxaLibraries{"coredll.dll"};

// Lies outside the unsigned 32-bit range, so a query result or product number of 0 stays distinct
// from having none.
constexpr std::int64_t kNone = -1;

// One row of the preset table. PresetToml writes the fields out, and PadWiresOf also uses mainId,
// socQuery, configProduct and ombrel to find the SoC's pads, so changing one of these can change
// the pads in the text as well.
struct PresetSpec {
    const char* name;
    bool ombrel;                 // module type, and the board version record that says so
    std::uint32_t mainId;
    std::int64_t socQuery;       // kNone: the query fails
    std::span<const char* const> libraries;
    const char* bootDriver;      // bus driver loaded at boot for I2C1 (default routing), or null
    std::span<const ControllerSpec> buses;
    std::int64_t configProduct;  // i.MX6 configuration block: product number, or kNone
    unsigned productNumber;      // board data
    unsigned macLastByte;
};

// Main IDs: Cortex-A7 r0p5, Cortex-A9 r2p10 (i.MX6), Cortex-A5 r0p1, Cortex-A9 r1p0 (Tegra 2),
// Cortex-A9 r2p9 (Tegra 3), and an XScale-style ID in the PXA form.
constexpr std::array<PresetSpec, 9> kPresets{{
    {"imx7", false, 0x410FC075, 0x700000, kImx7Libraries, "i2c_imx7.dll", kImx7Buses, kNone, 39, 0x01},
    {"imx6", false, 0x412FC09A, 0x630000, kImx6Libraries, "i2c.dll", kImx6Buses, 27, 27, 0x02},
    {"imx6-ombrel", true, 0x412FC09A, 0x630000, kImx6Libraries, "i2c.dll", kImx6Buses, 27, 27, 0x03},
    {"vybrid", false, 0x410FC051, 0x610000, kVybridLibraries, nullptr, kVybridBuses, kNone, 21, 0x04},
    {"vybrid-500000", false, 0x410FC051, 0x500000, kVybridLibraries, nullptr, kVybridBuses, kNone, 32, 0x05},
    {"tegra2", false, 0x411FC090, kNone, kTegraLibraries, nullptr, kTegraBuses, kNone, 24, 0x06},
    {"tegra3", false, 0x412FC099, kNone, kTegraLibraries, nullptr, kTegraBuses, kNone, 23, 0x07},
    {"tegra3-ombrel", true, 0x412FC099, kNone, kTegraLibraries, nullptr, kTegraBuses, kNone, 25, 0x08},
    {"pxa", false, 0x69056110, kNone, kPxaLibraries, nullptr, kPxaBuses, kNone, 10, 0x09},
}};

// The clocks of the Tegra presets: the oscillator and the PLLs at their nominal rates.
constexpr const char* kTegra2Clocks =
    "\n[tegra_clocks]\nsoc = \"tegra2\"\noscillator_hz = 13000000\npll_c_hz = 600000000\npll_m_hz = 800000000\n"
    "pll_p_hz = 216000000\npll_a_hz = 11289600\npll_d_hz = 1000000000\n";
constexpr const char* kTegra3Clocks =
    "\n[tegra_clocks]\nsoc = \"tegra3\"\noscillator_hz = 12000000\npll_c_hz = 600000000\npll_m_hz = 800000000\n"
    "pll_p_hz = 408000000\npll_a_hz = 11289600\npll_d_hz = 1000000000\n";
struct TegraClockPreset {
    std::string_view preset;
    const char* text;
};
// A preset listed here gets a [tegra_clocks] table. The names must equal those in kPresets, or the
// text is left without one.
constexpr std::array<TegraClockPreset, 3> kTegraClockPresets{
    {{"tegra2", kTegra2Clocks}, {"tegra3", kTegra3Clocks}, {"tegra3-ombrel", kTegra3Clocks}}};

// Formats as printf does into a string. The buffer holds 255 characters and a terminator, and
// snprintf cuts off the rest silently, so long texts are built from several calls or appended
// directly, as the clock tables are. Argument types must match the format, hence the casts at the
// callers.
std::string Format(const char* format, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// The controller with its devices and, on i.MX, the SoC pads the module wires to its lines.
std::string ControllerText(const ControllerSpec& bus, std::span<const ImxI2cPadWire> wires) {
    // In TOML a key belongs to the last header above it, so register_base and irq must be written
    // before the first [[i2c.devices]] or [[i2c.pads]] header.
    std::string text = Format("\n[[i2c]]\nname = \"%s\"\nindex = %u\n", bus.name, bus.index);
    if (bus.registerBase) text += Format("register_base = 0x%08X\n", bus.registerBase);
    if (bus.irq) text += Format("irq = %u\n", bus.irq);
    for (const auto& device : bus.devices) {
        text += Format("[[i2c.devices]]\nkind = \"%s\"\nname = \"%s\"\naddress = 0x%02X\n", device.kind, device.name, device.address);
        if (device.sizeBytes) text += Format("size = %u\n", device.sizeBytes);
    }
    for (const ImxI2cPadWire& wire : wires) {
        // The wires cover the controllers of the whole SoC; those of the other controllers are
        // skipped here.
        if (wire.controllerIndex != bus.index) continue;
        text += Format("[[i2c.pads]]\nline = \"%s\"\ngpio = %u\nmode = %u\n", wire.line == I2cLine::Scl ? "scl" : "sda",
                       static_cast<unsigned>(wire.gpio), static_cast<unsigned>(wire.mode));
        if (wire.bootRouting) text += "boot = true\n";
        if (wire.connectorPin) text += Format("pin = %u\n", static_cast<unsigned>(wire.connectorPin));
    }
    return text;
}

// The pads an i.MX or Tegra preset's SoC can route its controllers to.
std::vector<ImxI2cPadWire> PadWiresOf(const PresetSpec& preset) {
    // The layout look-ups take a Profile, so one is filled with the preset's identity values.
    // Where the preset has a configuration block, 16 zero bytes take its place, without the
    // product number.
    Profile soc;
    soc.mainId = preset.mainId;
    if (preset.socQuery != kNone) soc.socQuery = static_cast<std::uint32_t>(preset.socQuery);
    if (preset.configProduct != kNone) soc.configBlock.assign(16, 0);
    soc.moduleType = preset.ombrel ? ModuleType::Ombrel : ModuleType::Zentaro;
    // An i.MX layout is tried first. Otherwise a Tegra layout is converted to the i.MX wire type,
    // so that ControllerText handles one type. A SoC with neither gives an empty list, and its
    // controllers get no pads.
    if (const ImxSocLayout* layout = ImxLayoutOf(soc)) return {layout->i2cPads.begin(), layout->i2cPads.end()};
    std::vector<ImxI2cPadWire> wires;
    if (const TegraSocLayout* tegra = TegraLayoutOf(soc))
        for (const TegraI2cPadWire& pad : tegra->i2cPads)
            wires.push_back({pad.controllerIndex, pad.line, pad.gpio, pad.function, pad.bootRouting});
    return wires;
}

// Writes the whole profile text. The top-level keys come first, because after a table header they
// would belong to that table. The order of the tables is free: [[bus_drivers]] stands before the
// [[i2c]] entry it names, and the reader still takes the controllers first.
std::string PresetToml(const PresetSpec& preset) {
    std::string text = Format("module_type = \"%s\"\nmain_id = 0x%08X\n", preset.ombrel ? "ombrel" : "zentaro", preset.mainId);
    if (preset.socQuery != kNone) text += Format("soc_query = 0x%X\n", static_cast<unsigned>(preset.socQuery));
    text += "libraries = [";
    // Compares pointers, not text: the first element gets no comma and the others do, as in
    // ["coredll.dll", "CSPDDK.DLL"].
    for (const char* library : preset.libraries) text += Format("%s\"%s\"", library == preset.libraries.front() ? "" : ", ", library);
    text += "]\n";
    if (preset.bootDriver) text += Format("\n[[bus_drivers]]\ncontroller = \"I2C1\"\ndll = \"%s\"\n", preset.bootDriver);
    // PadWiresOf returns a temporary vector that the span points into; it lives until the end of
    // this statement, which covers the call.
    for (const auto& bus : preset.buses) text += ControllerText(bus, PadWiresOf(preset));
    if (preset.configProduct != kNone) {
        // Words 4 and 6 at 1 and 0 mark the first pin-out of the Ombrel carrier connector.
        text += Format("\n[config_block]\nproduct = %u\nword_at_4 = %u\nword_at_6 = 0\n",
                       static_cast<unsigned>(preset.configProduct), preset.ombrel ? 1u : 0u);
    }
    text += Format("\n[board_data]\nmac = \"02:54:44:00:00:%02X\"\nproduct_number = %u\nmajor = 1\nminor = 1\nassembly = 0\n",
                   preset.macLastByte, preset.productNumber);
    // The second half-word of the board version record is the module family: 1 on Ombrel modules.
    text += Format("\n[board_version]\nversion_low = %u\nversion_family = %u\nbsp = [1, 2, 3]\nbootloader = [1, 4, 0]\n",
                   preset.ombrel ? 2u : 1u, preset.ombrel ? 1u : 2u);
    for (const TegraClockPreset& clocks : kTegraClockPresets) {
        if (clocks.preset == preset.name) text += clocks.text;
    }
    return text;
}

}  // namespace

// The list is built on the first call and kept, so the returned reference stays valid. Its order
// is that of kPresets.
const std::vector<std::string>& PresetNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const auto& preset : kPresets) list.emplace_back(preset.name);
        return list;
    }();
    return names;
}

std::optional<std::string> PresetText(std::string_view name) {
    // Names match exactly, case included, so "IMX7" finds nothing.
    const auto* preset = std::find_if(kPresets.begin(), kPresets.end(), [&](const PresetSpec& p) { return p.name == name; });
    if (preset == kPresets.end()) return std::nullopt;
    return PresetToml(*preset);
}

}  // namespace sim
