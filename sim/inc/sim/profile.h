// Board profiles: what a module is made of. Read from TOML (built-in presets or a file).
// The fields below are the ones the platform relies on; the sim owns this header and may add.
//
// Every configuration struct keeps the line of the profile it came from (0 for values that
// were not written), so that a model refusing a value later can still point at its line.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

enum class ModuleType { Zentaro, Ombrel };
enum class PrivilegeMode { User, Kernel };

// ---- I2C buses, slave devices and faults ([[i2c]], [[i2c.devices]], [[i2c.faults]]) ----

enum class I2cDeviceKind { Eeprom, Lm75, Ds1307, RegisterFile };

// 24Cxx serial EEPROM. Parts with one word-address byte and more than 256 bytes take the
// upper address bits from the device address: such a part answers size/256 consecutive
// addresses starting at its (aligned) base address.
struct EepromConfig {
    std::uint32_t sizeBytes = 256;      // power of two, 128 .. 65536
    std::uint32_t pageBytes = 8;        // power of two, 1 .. 256, at most sizeBytes
    unsigned addressBytes = 1;          // word-address bytes: 1 or 2
    std::uint32_t writeCycleUs = 5000;  // internal write cycle after STOP (tWR), 0 .. 100000
    bool operator==(const EepromConfig&) const = default;
};

// LM75-style temperature sensor.
struct Lm75Config {
    double temperatureC = 25.0;  // -55 .. 125 degC
    bool operator==(const Lm75Config&) const = default;
};

// DS1307-style real-time clock.
struct Ds1307Config {
    bool running = false;  // false: a new part, clock halted (CH set)
    bool operator==(const Ds1307Config&) const = default;
};

// Generic 256-register file.
struct RegisterFileConfig {
    std::uint8_t fill = 0x00;           // power-up value of every register
    std::vector<std::uint8_t> initial;  // power-up values of registers 0.. (at most 256)
    bool operator==(const RegisterFileConfig&) const = default;
};

struct I2cDeviceConfig {
    I2cDeviceKind kind = I2cDeviceKind::Eeprom;
    std::uint16_t address = 0;  // 7-bit address, or 10-bit with tenBitAddress
    bool tenBitAddress = false;
    bool allowReserved = false;       // 7-bit addresses outside 0x08..0x77 accepted
    std::string name;                 // optional label ("board EEPROM"); empty by default
    EepromConfig eeprom;              // kind Eeprom
    Lm75Config lm75;                  // kind Lm75
    Ds1307Config rtc;                 // kind Ds1307
    RegisterFileConfig registerFile;  // kind RegisterFile
    int line = 0;

    // Number of consecutive 7-bit addresses the device answers (1 for all but the EEPROMs
    // with block bits in the device address).
    unsigned AddressSpan() const;
    bool operator==(const I2cDeviceConfig&) const = default;
};

enum class I2cFaultKind {
    HoldSdaUntilClocks,  // a slave holds SDA low until SCL has been clocked `count` times (or forever)
    NackAfterBytes,      // the device at `address` stops acknowledging after `count` bytes
    ArbitrationLoss,     // the next `count` transfers lose arbitration
    LineStuckLow,        // `stuckLine` is held low for good
};
enum class I2cLine { Scl, Sda };

struct I2cFaultConfig {
    I2cFaultKind kind = I2cFaultKind::HoldSdaUntilClocks;
    std::uint32_t count = 0;               // clocks, bytes or transfers (see the kind)
    bool forever = false;                  // HoldSdaUntilClocks: never released
    I2cLine stuckLine = I2cLine::Sda;      // LineStuckLow
    std::optional<std::uint16_t> address;  // the device the fault wraps (NackAfterBytes needs
                                           // one; HoldSdaUntilClocks may name one)
    int line = 0;
    bool operator==(const I2cFaultConfig&) const = default;
};

// A pad of the SoC that the module wires to a controller's line ([[i2c.pads]]): in
// multiplexer mode `mode` the controller drives it; pads of the boot routing come up so.
struct I2cPadConfig {
    I2cLine signal = I2cLine::Scl;
    std::uint16_t gpio = 0;
    std::uint8_t mode = 0;
    bool boot = false;
    std::uint16_t pin = 0;  // the module's edge-connector pin wired to the pad, 0: none
    int line = 0;
    bool operator==(const I2cPadConfig&) const = default;
};

struct I2cControllerConfig {
    std::string name;                      // "I2C1": the bus name the platform and tools use
    unsigned index = 0;                    // 0-based controller number of the SoC
    std::uint32_t bitRateHz = 100000;      // default bit rate until software programs one
    bool pacing = true;                    // bus time follows the bit rate (board default)
    std::uint64_t registerBase = 0;        // physical base of the controller's registers, 0: none
    std::uint32_t irq = 0;                 // the controller's interrupt number, 0: none
    std::vector<I2cDeviceConfig> devices;  // in profile order
    std::vector<I2cFaultConfig> faults;    // in profile order
    std::vector<I2cPadConfig> pads;        // SoC pads wired to its SCL and SDA lines
    // A bus of the machine instead of a simulated one: the adapter's device node ("/dev/i2c-1")
    // or its name as the kernel gives it. Such a controller has no simulated devices or faults.
    std::string adapter;
    int line = 0;
    bool operator==(const I2cControllerConfig&) const = default;
};

// A bus driver the platform has loaded at boot ([[bus_drivers]]). Without pins it uses the
// driver's own default routing.
struct BusDriverConfig {
    std::string controller;               // "I2C1"
    std::string dll;                      // "i2c_imx7.dll"
    std::optional<std::uint32_t> sclPin;  // pad numbers and alternate functions, when routed
    std::optional<std::uint32_t> sclAf;   // otherwise than by default
    std::optional<std::uint32_t> sdaPin;
    std::optional<std::uint32_t> sdaAf;
    int line = 0;
    bool operator==(const BusDriverConfig&) const = default;
};

// ---- Interrupt test devices ([[interrupt_test_devices]]) and the Tegra clocks ([tegra_clocks]) ----

// A small register block that raises its IRQ line on request (sim/interrupt_test_device.h).
struct InterruptTestDeviceConfig {
    std::uint64_t base = 0;  // physical base of its page of registers
    std::uint32_t irq = 0;   // 1 .. 1023
    int line = 0;
    bool operator==(const InterruptTestDeviceConfig&) const = default;
};

// The clock-and-reset controller and microsecond timer of a Tegra SoC: which SoC, and the
// rates the oscillator and the PLLs run at after boot (the PLL base registers come up
// programmed for them).
enum class TegraSoc { Tegra2, Tegra3 };
struct TegraClocksConfig {
    TegraSoc soc = TegraSoc::Tegra2;
    std::uint32_t oscillatorHz = 13000000;
    std::uint32_t pllCHz = 600000000;   // PLL at 0x80
    std::uint32_t pllMHz = 800000000;   // PLL at 0x90
    std::uint32_t pllPHz = 216000000;   // PLL at 0xA0
    std::uint32_t pllAHz = 11289600;    // PLL at 0xB0
    std::uint32_t pllDHz = 1000000000;  // PLL at 0xD0
    int line = 0;
    bool operator==(const TegraClocksConfig&) const = default;
};

// Simulated RAM for physically contiguous allocations.
struct RamConfig {
    std::uint64_t base = 0x80000000;
    std::uint64_t sizeBytes = 16u << 20;
    bool operator==(const RamConfig&) const = default;
};

struct Profile {
    std::string name;        // preset name, or the file's name without extension
    std::string sourcePath;  // file the profile came from ("<preset:imx7>" for presets)
    ModuleType moduleType = ModuleType::Zentaro;
    std::uint32_t mainId = 0;               // processor main identification register
    std::optional<std::uint32_t> socQuery;  // answer of the SoC query, or none (query fails)
    PrivilegeMode privilege = PrivilegeMode::User;
    std::array<std::uint8_t, 8> macRecord{};      // board data item 0
    std::array<std::uint8_t, 8> productRecord{};  // board data item 8
    std::array<std::uint32_t, 5> boardVersion{};  // board version record (long form)
    // An older board support: board data only through the request that names its buffer
    // ([board_data] buffer_form_only), the version record only in its short form of three
    // words, without the boot-loader version ([board_version] short_record).
    bool boardDataBufferFormOnly = false;
    bool boardVersionShortOnly = false;
    // When the module's operating-system image was built (image_built = "2024-01-31 17:05:09"):
    // the platform gives the image's file \Windows\default.fdf that creation time. None: the
    // module's file system holds no image file.
    struct BuildTime {
        std::uint16_t year, month, day, hour, minute, second;
        bool operator==(const BuildTime&) const = default;
    };
    std::optional<BuildTime> imageBuilt;
    std::vector<std::uint8_t> configBlock;  // i.MX6 configuration block at 0x10001000
    std::vector<std::string> libraries;     // outside libraries present ("coredll.dll", ...)
    std::string programPath = "\\Windows\\Tandrel.exe";
    std::vector<std::string> missingExports;  // "library:entry" the library lacks

    bool pacing = true;                       // default of every controller's pacing
    std::vector<BusDriverConfig> busDrivers;  // active at boot
    std::vector<I2cControllerConfig> i2c;     // in profile order
    RamConfig ram;
    std::vector<InterruptTestDeviceConfig> interruptTestDevices;
    bool legacySysIntrRequest = false;             // the board knows only the 4-byte id request
    std::optional<TegraClocksConfig> tegraClocks;  // Tegra modules only
    std::uint64_t hash = 0;                        // of the profile's content: the state layout key

    // The controller of that name ("I2C1", without regard to case), or null.
    const I2cControllerConfig* FindController(const std::string& controllerName) const;
    bool operator==(const Profile&) const = default;
};

// Physical address of the i.MX6 configuration block.
inline constexpr std::uint64_t kConfigBlockPhysical = 0x10001000;

// Preset names, the default first.
const std::vector<std::string>& PresetNames();
// The TOML text of a preset (a starting point for a profile file), or nothing.
std::optional<std::string> PresetText(std::string_view name);
// A preset as the profile its TOML text reads as (lines 0: nothing was written), made without
// writing or reading the text; its hash is that of the text. Nothing for other names.
std::optional<Profile> PresetProfile(std::string_view name);

// A 24Cxx part of that size as the common part has it: word-address bytes and page size.
EepromConfig EepromOfSize(std::uint32_t sizeBytes);

// Reads a profile: a preset name or the path of a TOML file. On failure returns nothing and
// sets `error` to one line naming the file, the line and the key.
std::optional<Profile> LoadProfile(const std::string& selection, std::string& error);
// Whether a board selection names a profile file rather than a preset: it holds a '/' or a '.'.
bool SelectsProfileFile(std::string_view selection);
// The board name of a profile file: its file name without the extension. Empty, with `error`
// naming the file, when that is no name a folder can have ("." or "..", nothing).
std::string BoardNameOfProfile(const std::string& path, std::string& error);
// Largest profile file read.
inline constexpr std::size_t kProfileMaxBytes = 16 * 1024 * 1024;
// Reads profile text (for tests and tools); `origin` names it in messages.
std::optional<Profile> ParseProfile(const std::string& text, const std::string& origin, std::string& error);

// Text forms used in profiles and tools.
const char* ToString(ModuleType type);
const char* ToString(PrivilegeMode mode);
const char* ToString(I2cDeviceKind kind);
const char* ToString(I2cFaultKind kind);
const char* ToString(TegraSoc soc);

}  // namespace sim
