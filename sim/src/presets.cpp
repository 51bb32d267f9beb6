// The built-in board profiles: tables from which both the TOML text a user would write for a
// preset and the profile itself are made (a run on a preset reads no text).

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
#include "sim/vybrid_gpio_layout.h"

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
constexpr std::array<DeviceSpec, 1> kImx7Bus4{{{"eeprom", "carrier board EEPROM (24C32)", 0x57, 4096}}};
constexpr std::array<ControllerSpec, 4> kImx7Buses{
    {{"I2C1", 0, 0, 0, kImx7Bus1}, {"I2C2", 1, 0, 0, kImx7Bus2}, {"I2C3", 2, 0, 0, {}}, {"I2C4", 3, 0, 0, kImx7Bus4}}};

constexpr std::array<DeviceSpec, 2> kImx6Bus1{kModuleEeprom, Sensor(0x48)};
constexpr std::array<DeviceSpec, 2> kImx6Bus2{kCodec, kClock};
constexpr std::array<DeviceSpec, 1> kImx6Bus3{{{"eeprom", "carrier board EEPROM (24C256)", 0x51, 32768}}};
constexpr std::array<ControllerSpec, 3> kImx6Buses{
    {{"I2C1", 0, 0, 0, kImx6Bus1}, {"I2C2", 1, 0, 0, kImx6Bus2}, {"I2C3", 2, 0, 0, kImx6Bus3}}};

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

struct PresetSpec {
    const char* name;
    bool ombrel;  // module type, and the board version record that says so
    std::uint32_t mainId;
    std::int64_t socQuery;  // kNone: the query fails
    std::span<const char* const> libraries;
    const char* bootDriver;  // bus driver loaded at boot for I2C1 (default routing), or null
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

// Boards of an older kind: a product number the module tables do not know, and a board
// support that answers only the short version record, so no boot-loader version.
struct OlderBoardData {
    const char* preset;
    unsigned productNumber;
};
constexpr std::array<OlderBoardData, 1> kOlderBoards{{{"pxa", 40}}};

const OlderBoardData* OlderBoardOf(const PresetSpec& preset) {
    for (const OlderBoardData& older : kOlderBoards) {
        if (std::string_view(older.preset) == preset.name) return &older;
    }
    return nullptr;
}

// Boards whose file system holds an image file, so that their build date can be read.
struct ImageBuild {
    const char* preset;
    const char* built;
};
constexpr std::array<ImageBuild, 1> kImageBuilds{{{"vybrid", "2024-01-31 17:05:09"}}};

const char* ImageBuiltOf(const PresetSpec& preset) {
    for (const ImageBuild& image : kImageBuilds) {
        if (std::string_view(image.preset) == preset.name) return image.built;
    }
    return nullptr;
}
// The clocks of the Tegra presets: the oscillator and the PLLs at their nominal rates.
struct TegraClockPreset {
    std::string_view preset;
    TegraSoc soc;
    std::uint32_t oscillatorHz, pllCHz, pllMHz, pllPHz, pllAHz, pllDHz;
};
constexpr std::array<TegraClockPreset, 3> kTegraClockPresets{{
    {"tegra2", TegraSoc::Tegra2, 13000000, 600000000, 800000000, 216000000, 11289600, 1000000000},
    {"tegra3", TegraSoc::Tegra3, 12000000, 600000000, 800000000, 408000000, 11289600, 1000000000},
    {"tegra3-ombrel", TegraSoc::Tegra3, 12000000, 600000000, 800000000, 408000000, 11289600, 1000000000},
}};

const TegraClockPreset* TegraClocksOf(const PresetSpec& preset) {
    for (const TegraClockPreset& clocks : kTegraClockPresets) {
        if (clocks.preset == preset.name) return &clocks;
    }
    return nullptr;
}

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
std::string ControllerText(const ControllerSpec& bus, std::span<const I2cPadWire> wires) {
    std::string text = Format("\n[[i2c]]\nname = \"%s\"\nindex = %u\n", bus.name, bus.index);
    if (bus.registerBase) text += Format("register_base = 0x%08X\n", bus.registerBase);
    if (bus.irq) text += Format("irq = %u\n", bus.irq);
    for (const auto& device : bus.devices) {
        text += Format("[[i2c.devices]]\nkind = \"%s\"\nname = \"%s\"\naddress = 0x%02X\n", device.kind, device.name,
                       device.address);
        if (device.sizeBytes) text += Format("size = %u\n", device.sizeBytes);
    }
    for (const I2cPadWire& wire : wires) {
        if (wire.controllerIndex != bus.index) continue;
        text += Format("[[i2c.pads]]\nline = \"%s\"\ngpio = %u\nmode = %u\n", wire.line == I2cLine::Scl ? "scl" : "sda",
                       static_cast<unsigned>(wire.gpio), static_cast<unsigned>(wire.mode));
        if (wire.bootRouting) text += "boot = true\n";
        if (wire.connectorPin) text += Format("pin = %u\n", static_cast<unsigned>(wire.connectorPin));
    }
    return text;
}

// The pads an i.MX, Vybrid or Tegra preset's SoC can route its controllers to.
std::vector<I2cPadWire> PadWiresOf(const PresetSpec& preset) {
    Profile soc;
    soc.mainId = preset.mainId;
    if (preset.socQuery != kNone) soc.socQuery = static_cast<std::uint32_t>(preset.socQuery);
    if (preset.configProduct != kNone) soc.configBlock.assign(16, 0);
    soc.moduleType = preset.ombrel ? ModuleType::Ombrel : ModuleType::Zentaro;
    if (const ImxSocLayout* layout = ImxLayoutOf(soc)) return {layout->i2cPads.begin(), layout->i2cPads.end()};
    if (IsVybridProfile(soc)) return {VybridI2cPads().begin(), VybridI2cPads().end()};
    if (const TegraSocLayout* tegra = TegraLayoutOf(soc)) return {tegra->i2cPads.begin(), tegra->i2cPads.end()};
    return {};
}

std::string PresetToml(const PresetSpec& preset) {
    std::string text =
        Format("module_type = \"%s\"\nmain_id = 0x%08X\n", preset.ombrel ? "ombrel" : "zentaro", preset.mainId);
    if (preset.socQuery != kNone) text += Format("soc_query = 0x%X\n", static_cast<unsigned>(preset.socQuery));
    text += "libraries = [";
    for (const char* library : preset.libraries)
        text += Format("%s\"%s\"", library == preset.libraries.front() ? "" : ", ", library);
    text += "]\n";
    if (const char* built = ImageBuiltOf(preset)) text += Format("image_built = \"%s\"\n", built);
    if (preset.bootDriver)
        text += Format("\n[[bus_drivers]]\ncontroller = \"I2C1\"\ndll = \"%s\"\n", preset.bootDriver);
    for (const auto& bus : preset.buses) text += ControllerText(bus, PadWiresOf(preset));
    if (preset.configProduct != kNone) {
        // Words 4 and 6 at 1 and 0 mark the first pin-out of the Ombrel carrier connector.
        text += Format("\n[config_block]\nproduct = %u\nword_at_4 = %u\nword_at_6 = 0\n",
                       static_cast<unsigned>(preset.configProduct), preset.ombrel ? 1u : 0u);
    }
    const OlderBoardData* older = OlderBoardOf(preset);
    text += Format(
        "\n[board_data]\nmac = \"02:54:44:00:00:%02X\"\nproduct_number = %u\nmajor = 1\nminor = 1\nassembly = 0\n",
        preset.macLastByte, older ? older->productNumber : preset.productNumber);
    // The second half-word of the board version record is the module family: 1 on Ombrel modules.
    text += Format("\n[board_version]\nversion_low = %u\nversion_family = %u\nbsp = [1, 2, 3]\n%s\n",
                   preset.ombrel ? 2u : 1u, preset.ombrel ? 1u : 2u,
                   older ? "short_record = true" : "bootloader = [1, 4, 0]");
    if (const TegraClockPreset* clocks = TegraClocksOf(preset)) {
        text +=
            Format("\n[tegra_clocks]\nsoc = \"%s\"\noscillator_hz = %u\npll_c_hz = %u\npll_m_hz = %u\npll_p_hz = %u\n"
                   "pll_a_hz = %u\npll_d_hz = %u\n",
                   clocks->soc == TegraSoc::Tegra2 ? "tegra2" : "tegra3", clocks->oscillatorHz, clocks->pllCHz,
                   clocks->pllMHz, clocks->pllPHz, clocks->pllAHz, clocks->pllDHz);
    }
    return text;
}

// ---- The same tables as Profile data, for a run that reads no text. PresetProfileOf must
// give what PresetToml's text reads as (a test compares the two for every preset). ----

I2cDeviceConfig DeviceOf(const DeviceSpec& spec) {
    I2cDeviceConfig device;
    constexpr std::array<std::pair<const char*, I2cDeviceKind>, 4> kKinds{{{"eeprom", I2cDeviceKind::Eeprom},
                                                                           {"lm75", I2cDeviceKind::Lm75},
                                                                           {"ds1307", I2cDeviceKind::Ds1307},
                                                                           {"regfile", I2cDeviceKind::RegisterFile}}};
    for (const auto& [word, kind] : kKinds) {
        if (std::string_view(spec.kind) == word) device.kind = kind;
    }
    device.name = spec.name;
    device.address = static_cast<std::uint16_t>(spec.address);
    if (device.kind == I2cDeviceKind::Eeprom) device.eeprom = EepromOfSize(spec.sizeBytes ? spec.sizeBytes : 256);
    return device;
}

I2cControllerConfig ControllerOf(const ControllerSpec& bus, std::span<const I2cPadWire> wires) {
    I2cControllerConfig controller;
    controller.name = bus.name;
    controller.index = bus.index;
    controller.registerBase = bus.registerBase;
    controller.irq = bus.irq;
    for (const auto& device : bus.devices) controller.devices.push_back(DeviceOf(device));
    for (const I2cPadWire& wire : wires) {
        if (wire.controllerIndex != bus.index) continue;
        controller.pads.push_back({wire.line, static_cast<std::uint16_t>(wire.gpio),
                                   static_cast<std::uint8_t>(wire.mode), wire.bootRouting,
                                   static_cast<std::uint16_t>(wire.connectorPin), 0});
    }
    return controller;
}

void PutLe(std::uint8_t* at, std::uint32_t value, unsigned bytes) {
    for (unsigned i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

Profile PresetProfileOf(const PresetSpec& preset) {
    Profile profile;
    profile.name = preset.name;
    profile.sourcePath = std::string("<preset:") + preset.name + ">";
    profile.moduleType = preset.ombrel ? ModuleType::Ombrel : ModuleType::Zentaro;
    profile.mainId = preset.mainId;
    if (preset.socQuery != kNone) profile.socQuery = static_cast<std::uint32_t>(preset.socQuery);
    profile.libraries.assign(preset.libraries.begin(), preset.libraries.end());
    if (preset.bootDriver) profile.busDrivers.push_back({"I2C1", preset.bootDriver, {}, {}, {}, {}, 0});
    for (const auto& bus : preset.buses) profile.i2c.push_back(ControllerOf(bus, PadWiresOf(preset)));
    if (preset.configProduct != kNone) {
        profile.configBlock.assign(16, 0);
        PutLe(&profile.configBlock[0], static_cast<std::uint32_t>(preset.configProduct), 4);
        PutLe(&profile.configBlock[4], preset.ombrel ? 1u : 0u, 2);
    }
    // Board data item 0 has a gap at byte 3 and at the end; the product record is major 1,
    // minor 1, assembly 0 and the product number, 16 bits each.
    profile.macRecord = {0x02, 0x54, 0x44, 0, 0x00, 0x00, static_cast<std::uint8_t>(preset.macLastByte), 0};
    PutLe(&profile.productRecord[0], 1, 2);
    PutLe(&profile.productRecord[2], 1, 2);
    const OlderBoardData* older = OlderBoardOf(preset);
    PutLe(&profile.productRecord[6], older ? older->productNumber : preset.productNumber, 2);
    // Version low and module family; BSP 1.2.3 and boot loader 1.4.0 as high, middle | low << 16
    // (an older board knows only the short record, without the boot loader).
    profile.boardVersion = {(preset.ombrel ? 2u : 1u) | (preset.ombrel ? 1u : 2u) << 16, 1, 2 | 3u << 16,
                            older ? 0u : 1u, older ? 0u : 4u};
    profile.boardVersionShortOnly = older != nullptr;
    if (const char* built = ImageBuiltOf(preset)) {
        unsigned year, month, day, hour, minute, second;
        if (std::sscanf(built, "%u-%u-%u %u:%u:%u", &year, &month, &day, &hour, &minute, &second) == 6) {
            profile.imageBuilt =
                Profile::BuildTime{static_cast<std::uint16_t>(year),   static_cast<std::uint16_t>(month),
                                   static_cast<std::uint16_t>(day),    static_cast<std::uint16_t>(hour),
                                   static_cast<std::uint16_t>(minute), static_cast<std::uint16_t>(second)};
        }
    }
    if (const TegraClockPreset* clocks = TegraClocksOf(preset)) {
        profile.tegraClocks = TegraClocksConfig{clocks->soc,    clocks->oscillatorHz, clocks->pllCHz, clocks->pllMHz,
                                                clocks->pllPHz, clocks->pllAHz,       clocks->pllDHz, 0};
    }
    // The state layout follows the content: the text says all of it.
    profile.hash = 0xcbf29ce484222325ull;
    for (unsigned char c : PresetToml(preset)) profile.hash = (profile.hash ^ c) * 0x100000001b3ull;
    return profile;
}

const PresetSpec* FindPreset(std::string_view name) {
    const auto* preset =
        std::find_if(kPresets.begin(), kPresets.end(), [&](const PresetSpec& p) { return p.name == name; });
    return preset == kPresets.end() ? nullptr : preset;
}

}  // namespace

std::optional<Profile> PresetProfile(std::string_view name) {
    const PresetSpec* preset = FindPreset(name);
    if (!preset) return std::nullopt;
    return PresetProfileOf(*preset);
}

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
    const PresetSpec* preset = FindPreset(name);
    if (!preset) return std::nullopt;
    return PresetToml(*preset);
}

}  // namespace sim
