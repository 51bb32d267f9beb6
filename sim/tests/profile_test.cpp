/*
 * Checks how board profiles become settings, both the built-in presets and those written as TOML
 * text, and how bad ones are refused. ParseProfile reads text under a path that appears in its
 * errors, while LoadProfile takes a preset name or a file path; each gives an empty result and
 * fills the error string on refusal. Small helpers assemble the TOML from fixed pieces, and the
 * expected messages carry line numbers counted over those pieces, so a line added to a helper
 * shifts the numbers in many cases. The cases that need real files write them into a temporary
 * folder first.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <cerrno>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>

#include "sim/profile.h"
#include "state_dir_fixture.h"

namespace {

using sim::I2cDeviceKind;
using sim::ModuleType;

// The smallest profile the reader accepts, to which a case appends its own lines.
constexpr const char* kMinimal = "main_id = 0x410FC075\n";

// An I2C controller with one EEPROM (its table on line 5); the lines of `devices` follow from line 8.
std::string WithController(const std::string& devices) {
    // The argument is pasted right behind the EEPROM's address. Plain keys such as "size = 1024"
    // therefore still belong to that EEPROM, and a new [[i2c.devices]] header starts the next
    // device. The text before it must stay seven lines long, or the line numbers expected by the
    // refusal cases no longer fit.
    return std::string(kMinimal) +
        "[[i2c]]\nname = \"I2C1\"\nindex = 0\n[[i2c.devices]]\nkind = \"eeprom\"\naddress = 0x50\n" + devices;
}

// One row holds what a preset must load as. The preset is looked up by name, so the order of rows
// does not matter.
struct PresetCase {
    const char* name;
    std::uint32_t mainId;
    // Empty means that the profile must carry no answer at all, which is different from an answer
    // of 0.
    std::optional<std::uint32_t> socQuery;
    ModuleType moduleType;
    const char* library;  // one outside library the board must offer
    std::size_t controllers;
};

// Values a board of each kind must answer: main ID part numbers from the processors' manuals,
// SoC answers the system recognises, Ombrel boards by their board version record.
TEST(Presets, EveryPresetLoadsWithTheIdentityOfItsBoard) {
    const PresetCase cases[] = {
        {"imx7", 0x410FC075, 0x700000, ModuleType::Zentaro, "i2csdk_imx7.dll", 4},
        {"imx6", 0x412FC09A, 0x630000, ModuleType::Zentaro, "i2csdk.dll", 3},
        {"imx6-ombrel", 0x412FC09A, 0x630000, ModuleType::Ombrel, "i2c.dll", 3},
        {"vybrid", 0x410FC051, 0x610000, ModuleType::Zentaro, "CSPDDK.DLL", 4},
        {"vybrid-500000", 0x410FC051, 0x500000, ModuleType::Zentaro, "CSPDDK.DLL", 4},
        {"tegra2", 0x411FC090, std::nullopt, ModuleType::Zentaro, "libnvrm.dll", 5},
        {"tegra3", 0x412FC099, std::nullopt, ModuleType::Zentaro, "libnvrm.dll", 5},
        {"tegra3-ombrel", 0x412FC099, std::nullopt, ModuleType::Ombrel, "libnvrm.dll", 5},
        {"pxa", 0x69056110, std::nullopt, ModuleType::Zentaro, "coredll.dll", 2},
    };
    // Ties the table to the list of presets: a preset added without a row here fails at once. With
    // the sizes equal and each row loading under its own distinct name, no preset is left out.
    ASSERT_EQ(sim::PresetNames().size(), std::size(cases));
    EXPECT_EQ(sim::PresetNames().front(), "imx7");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto profile = sim::LoadProfile(c.name, error);
        // Stops the test here, because the lines below look into the profile and an empty result
        // has nothing to look into.
        ASSERT_TRUE(profile) << error;
        EXPECT_EQ(profile->name, c.name);
        EXPECT_EQ(profile->mainId, c.mainId);
        EXPECT_EQ(profile->socQuery, c.socQuery);
        EXPECT_EQ(profile->moduleType, c.moduleType);
        EXPECT_EQ(profile->privilege, sim::PrivilegeMode::User);
        EXPECT_EQ(profile->programPath, "\\Windows\\Tandrel.exe");
        // The library is compared as an exact string, case included, so "CSPDDK.DLL" in a row
        // would not match a lower-case entry in the profile.
        EXPECT_NE(std::find(profile->libraries.begin(), profile->libraries.end(), c.library), profile->libraries.end());
        EXPECT_NE(std::find(profile->libraries.begin(), profile->libraries.end(), "coredll.dll"),
                  profile->libraries.end());
        EXPECT_EQ(profile->i2c.size(), c.controllers);
        // An Ombrel board says so in the second half-word of its version record.
        EXPECT_EQ((profile->boardVersion[0] & 0xFFFF0000u) == 0x10000u, c.moduleType == ModuleType::Ombrel);
    }
}

TEST(Presets, Imx6ConfigurationBlocksSelectTheirVariantAndPinTables) {
    std::string error;
    const auto zentaro = sim::LoadProfile("imx6", error);
    const auto ombrel = sim::LoadProfile("imx6-ombrel", error);
    ASSERT_TRUE(zentaro && ombrel) << error;
    // product 27 (little-endian word at 0); the words at 4 and 6 are 1 and 0 on the Ombrel board.
    const std::vector<std::uint8_t> zentaroStart{27, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<std::uint8_t> ombrelStart{27, 0, 0, 0, 1, 0, 0, 0};
    // Only the first eight bytes are compared, so the rest of the block may change freely. The
    // block must hold at least eight bytes for the range to be valid.
    EXPECT_EQ(std::vector<std::uint8_t>(zentaro->configBlock.begin(), zentaro->configBlock.begin() + 8), zentaroStart);
    EXPECT_EQ(std::vector<std::uint8_t>(ombrel->configBlock.begin(), ombrel->configBlock.begin() + 8), ombrelStart);
    // The high half-word 1 marks the Ombrel family and the low half-word 2 is the version within
    // it, which gives 0x10002.
    EXPECT_EQ(ombrel->boardVersion[0], 0x10002u);
    // A preset without a configuration block has an empty vector, not a block of zeros.
    EXPECT_TRUE(sim::LoadProfile("imx7", error)->configBlock.empty());
}

TEST(Presets, Imx7CarriesItsDevicesAndTheBootBusDriver) {
    std::string error;
    const auto profile = sim::LoadProfile("imx7", error);
    ASSERT_TRUE(profile) << error;
    // Asked for in lower case although the controller is named "I2C1": the lookup ignores case, in
    // line with the refusal of "I2C1" and "i2c1" in one profile.
    const auto* i2c1 = profile->FindController("i2c1");
    ASSERT_NE(i2c1, nullptr);
    // The count is asserted before the elements are indexed. The positions below are fixed, so
    // reordering the preset's devices breaks this test.
    ASSERT_EQ(i2c1->devices.size(), 3u);
    EXPECT_EQ(i2c1->devices[0].kind, I2cDeviceKind::Eeprom);
    EXPECT_EQ(i2c1->devices[0].address, 0x50);
    EXPECT_EQ(i2c1->devices[0].eeprom.pageBytes, 8u);  // a 24C02
    EXPECT_EQ(i2c1->devices[1].kind, I2cDeviceKind::Lm75);
    EXPECT_EQ(i2c1->devices[1].address, 0x48);
    EXPECT_EQ(i2c1->devices[2].kind, I2cDeviceKind::Ds1307);
    EXPECT_EQ(i2c1->devices[2].address, 0x68);
    const auto* i2c2 = profile->FindController("I2C2");
    // The pointer is tested first, so a missing controller fails the assertion instead of being
    // dereferenced.
    ASSERT_TRUE(i2c2 && !i2c2->devices.empty());
    EXPECT_EQ(i2c2->devices[0].kind, I2cDeviceKind::RegisterFile);
    ASSERT_EQ(profile->busDrivers.size(), 1u);
    EXPECT_EQ(profile->busDrivers[0].controller, "I2C1");
    EXPECT_EQ(profile->busDrivers[0].dll, "i2c_imx7.dll");
    EXPECT_FALSE(profile->busDrivers[0].sclPin);  // the driver's own routing
    // Board data: MAC 02:54:44:00:00:01 with the gap at byte 3; product 39, version 1.1.
    EXPECT_EQ(profile->macRecord, (std::array<std::uint8_t, 8>{0x02, 0x54, 0x44, 0, 0x00, 0x00, 0x01, 0}));
    // Read as little-endian half-words the eight bytes are 1, 1, 0 and 39: the two version numbers
    // first, the product in the last one.
    EXPECT_EQ(profile->productRecord, (std::array<std::uint8_t, 8>{1, 0, 1, 0, 0, 0, 39, 0}));
}

TEST(Profiles, OptionsOfTheDevicesAndFaultsAreRead) {
    // The first two keys still belong to the EEPROM at 0x50. With 1024 bytes it answers at 0x50 to
    // 0x53, so the next EEPROM can start at 0x54 at the earliest. The register file's 0x2A0 is
    // 672, beyond the 127 that seven bits can hold, hence ten_bit.
    const std::string text = WithController(
        "size = 1024\nwrite_cycle_us = 0\n"
        "[[i2c.devices]]\nkind = \"eeprom\"\naddress = 0x54\nsize = 65536\n"
        "[[i2c.devices]]\nkind = \"lm75\"\naddress = 0x0C\nallow_reserved = true\ntemperature = -0.5\n"
        "[[i2c.devices]]\nkind = \"regfile\"\naddress = 0x2A0\nten_bit = true\nfill = 0xAA\nvalues = [1, 2]\n"
        "[[i2c.faults]]\nkind = \"hold-sda-until-clocks\"\nclocks = \"forever\"\n"
        "[[i2c.faults]]\nkind = \"nack-after-bytes\"\naddress = 0x52\nbytes = 3\n"
        "[[i2c.faults]]\nkind = \"line-stuck-low\"\nline = \"scl\"\n");
    std::string error;
    const auto profile = sim::ParseProfile(text, "cases.toml", error);
    ASSERT_TRUE(profile) << error;
    // Devices and faults are kept in the order of the text, which is what the indexes below rely
    // on.
    const auto& devices = profile->i2c[0].devices;
    ASSERT_EQ(devices.size(), 4u);
    // A 24C08: one address byte, pages of 16, four device addresses (0x50-0x53).
    EXPECT_EQ(devices[0].eeprom.addressBytes, 1u);
    // Page size and address bytes are not given in the text; they follow from the size of the
    // part.
    EXPECT_EQ(devices[0].eeprom.pageBytes, 16u);
    // One address byte reaches 256 bytes, so 1024 bytes need 1024 / 256 = 4 device addresses.
    EXPECT_EQ(devices[0].AddressSpan(), 4u);
    // Zero is a valid write cycle time and must be kept, not replaced by a default.
    EXPECT_EQ(devices[0].eeprom.writeCycleUs, 0u);
    // A 24C512: two address bytes, pages of 128.
    EXPECT_EQ(devices[1].eeprom.addressBytes, 2u);
    EXPECT_EQ(devices[1].eeprom.pageBytes, 128u);
    EXPECT_DOUBLE_EQ(devices[2].lm75.temperatureC, -0.5);
    EXPECT_TRUE(devices[3].tenBitAddress);
    // The list holds just the two values written. It is not padded with the fill byte 0xAA, which
    // is a separate option.
    EXPECT_EQ(devices[3].registerFile.initial, (std::vector<std::uint8_t>{1, 2}));
    const auto& faults = profile->i2c[0].faults;
    ASSERT_EQ(faults.size(), 3u);
    // The word "forever" sets a flag of its own, since the same key otherwise takes a count.
    EXPECT_TRUE(faults[0].forever);
    // No device is declared at 0x52, yet the fault is accepted because the 1024-byte EEPROM at
    // 0x50 covers it. A fault may name an address anywhere in a device's span; the refusal cases
    // show 0x51 rejected when the EEPROM has its default size.
    EXPECT_EQ(faults[1].address, 0x52);
    EXPECT_EQ(faults[1].count, 3u);
    EXPECT_EQ(faults[2].stuckLine, sim::I2cLine::Scl);
    // The text says nothing about pacing, so this is the default of a controller.
    EXPECT_TRUE(profile->i2c[0].pacing);
}

// `count` register files at 0x10 onward, three lines each.
std::string Devices(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "[[i2c.devices]]\nkind = \"regfile\"\naddress = " + std::to_string(0x10 + i) + "\n";
    return text;
}

// The text is an owned string because most rows are put together at run time; the other two
// members point at literals.
struct RefusalCase {
    const char* what;
    std::string text;
    const char* expected;  // "file:line: key" and the start of the problem
};

TEST(Profiles, BadProfilesAreRefusedNamingFileLineAndKey) {
    constexpr const char* kTegra3 = "[tegra_clocks]\nsoc = \"tegra3\"\n";
    const RefusalCase cases[] = {
        {"unknown top-level key", std::string(kMinimal) + "colour = \"red\"\n", "bad.toml:2: colour: unknown key"},
        {"unknown device option", WithController("temperature = 20\n"),
         "bad.toml:8: i2c[0].devices[0].temperature: unknown key"},
        {"wrong type", "main_id = \"cortex\"\n", "bad.toml:1: main_id: must be an integer"},
        {"missing main ID", "privilege = \"user\"\n", "bad.toml:1: main_id: missing"},
        {"unknown privilege", std::string(kMinimal) + "privilege = \"root\"\n",
         "bad.toml:2: privilege: \"root\" is not one of"},
        {"out of range", std::string(kMinimal) + "soc_query = 0x100000000\n",
         "bad.toml:2: soc_query: 0x100000000 is out of range"},
        {"duplicate controller name",
         std::string(kMinimal) + "[[i2c]]\nname = \"I2C1\"\nindex = 0\n[[i2c]]\nname = \"i2c1\"\nindex = 1\n",
         "bad.toml:6: i2c[1].name: duplicate controller: line 2 has I2C1 already"},
        {"duplicate controller index",
         std::string(kMinimal) + "[[i2c]]\nname = \"I2C1\"\nindex = 0\n[[i2c]]\nname = \"I2C2\"\nindex = 0\n",
         "bad.toml:7: i2c[1].index: duplicate controller"},
        {"duplicate address", WithController("[[i2c.devices]]\nkind = \"lm75\"\naddress = 0x50\n"),
         "bad.toml:8: i2c[0].devices[1].address: 0x50 is taken by the device of line 5"},
        {"address inside a block-addressed EEPROM",
         WithController("size = 2048\n[[i2c.devices]]\nkind = \"ds1307\"\naddress = 0x57\n"),
         "bad.toml:9: i2c[0].devices[1].address: 0x57 is taken"},
        {"reserved address", WithController("[[i2c.devices]]\nkind = \"lm75\"\naddress = 0x78\n"),
         "bad.toml:10: i2c[0].devices[1].address: 0x78 is a reserved address"},
        {"EEPROM size not a power of two", WithController("size = 3000\n"),
         "bad.toml:8: i2c[0].devices[0].size: 3000 is not a power of two"},
        {"EEPROM too small", WithController("size = 64\n"), "bad.toml:8: i2c[0].devices[0].size: 64 is out of range"},
        {"page larger than the part", WithController("size = 128\npage_size = 256\n"),
         "bad.toml:9: i2c[0].devices[0].page_size"},
        {"three address bytes", WithController("address_bytes = 3\n"),
         "bad.toml:8: i2c[0].devices[0].address_bytes: 3 is out of range"},
        {"misaligned block-addressed EEPROM",
         std::string(kMinimal) +
             "[[i2c]]\nname = \"I2C1\"\nindex = 0\n[[i2c.devices]]\nkind = \"eeprom\"\naddress = 0x52\nsize = 1024\n",
         "bad.toml:7: i2c[0].devices[0].address: 0x52 cannot hold an EEPROM answering 4 addresses"},
        {"fault count zero", WithController("[[i2c.faults]]\nkind = \"arbitration-loss\"\ntransfers = 0\n"),
         "bad.toml:10: i2c[0].faults[0].transfers: 0 is out of range"},
        {"fault on an absent device",
         WithController("[[i2c.faults]]\nkind = \"nack-after-bytes\"\naddress = 0x51\nbytes = 2\n"),
         "bad.toml:10: i2c[0].faults[0].address: 0x51 names no device of I2C1"},
        {"hold count not forever",
         WithController("[[i2c.faults]]\nkind = \"hold-sda-until-clocks\"\nclocks = \"often\"\n"),
         "bad.toml:10: i2c[0].faults[0].clocks: must be a count or \"forever\""},
        {"bus driver for no controller",
         std::string(kMinimal) + "[[bus_drivers]]\ncontroller = \"I2C7\"\ndll = \"i2c.dll\"\n",
         "bad.toml:3: bus_drivers[0].controller: \"I2C7\" is no I2C controller"},
        {"pad of no GPIO", WithController("[[i2c.pads]]\nline = \"scl\"\ngpio = 300\nmode = 3\n"),
         "bad.toml:10: i2c[0].pads[0].gpio: 0x12C is out of range"},
        {"pad on no line", WithController("[[i2c.pads]]\nline = \"clk\"\ngpio = 3\nmode = 3\n"),
         "bad.toml:9: i2c[0].pads[0].line: \"clk\" is not one of"},
        {"missing entry of an absent library", std::string(kMinimal) + "missing_exports = [\"i2csdk.dll:I2CReset\"]\n",
         "bad.toml:2: missing_exports: \"i2csdk.dll\" is not in libraries"},
        {"image built on no day", std::string(kMinimal) + "image_built = \"2023-02-29 10:00:00\"\n",
         "bad.toml:2: image_built: \"2023-02-29 10:00:00\" is not a time like 2024-01-31 17:05:09"},
        {"image built at no time", std::string(kMinimal) + "image_built = \"2024-01-31 24:00:00\"\n",
         "bad.toml:2: image_built:"},
        {"boot loader in a short record",
         std::string(kMinimal) + "[board_version]\nshort_record = true\nbootloader = [1, 0, 0]\n",
         "bad.toml:4: board_version.bootloader: a short record has no boot-loader version"},
        {"Tegra clocks of no SoC", std::string(kMinimal) + "[tegra_clocks]\noscillator_hz = 12000000\n",
         "bad.toml:2: tegra_clocks.soc: missing"},
        {"oscillator Tegra 2 cannot name",
         std::string(kMinimal) + "[tegra_clocks]\nsoc = \"tegra2\"\noscillator_hz = 38400000\n",
         "bad.toml:4: tegra_clocks.oscillator_hz: 38400000 Hz is no oscillator frequency of tegra2"},
        {"PLL beyond its range", std::string(kMinimal) + "[tegra_clocks]\nsoc = \"tegra3\"\npll_p_hz = 5000000000\n",
         "bad.toml:4: tegra_clocks.pll_p_hz: 0x12A05F200 is out of range"},
        {"interrupt test device off a page",
         std::string(kMinimal) + "[[interrupt_test_devices]]\nbase = 0x50010010\nirq = 77\n",
         "bad.toml:3: interrupt_test_devices[0].base: must be a multiple of 4096"},
        {"interrupt test device without IRQ",
         std::string(kMinimal) + "[[interrupt_test_devices]]\nbase = 0x50010000\nirq = 0\n",
         "bad.toml:4: interrupt_test_devices[0].irq: 0 is out of range"},
        {"TOML syntax", std::string(kMinimal) + "libraries = [\"coredll.dll\"\n", "bad.toml:2: "},
        // Found by fuzzing: the TOML library's white-space test is undefined for such letters.
        {"a letter outside a string",
         std::string(kMinimal) +
             "[ram]\n[[i\xC8\x9C"
             "ase]]\n",
         "bad.toml:3: a character that is not ASCII outside a string or comment"},
        {"a letter in a literal string", std::string(kMinimal) + "program_path = '\\\\Windows\\\\\xC3\xA9'\n",
         "bad.toml:2: a character that is not ASCII in a literal string ('...'): write it in a basic string (\"...\")"},
        {"a letter in a bare value",
         std::string(kMinimal) +
             "pacing = 25)'\xD1\x90"
             "6\n",
         "bad.toml:2: a character that is not ASCII in a literal string ('...'): write it in a basic string (\"...\")"},
        {"a backslash before a letter", std::string(kMinimal) + "program_path = \"\\\xC3\xA9\"\n",
         "bad.toml:2: a backslash before a character that is not ASCII is no escape"},
        {"Ombrel type, Zentaro record",
         "module_type = \"ombrel\"\n" + std::string(kMinimal) + "[board_version]\nversion_family = 2\n",
         "bad.toml:4: board_version.version_family: 2 marks a Zentaro module, but module_type is \"ombrel\""},
        {"Zentaro type, Ombrel record",
         "module_type = \"zentaro\"\n" + std::string(kMinimal) + "[board_version]\nversion_family = 1\n",
         "bad.toml:4: board_version.version_family: 1 marks an Ombrel module, but module_type is \"zentaro\""},
        {"controller name that is a path", std::string(kMinimal) + "[[i2c]]\nname = \"../../x\"\nindex = 0\n",
         "bad.toml:3: i2c[0].name: \"../../x\" is not a plain name"},
        {"two controllers at one register base",
         std::string(kMinimal) +
             "[[i2c]]\nname = \"I2C1\"\nindex = 0\nregister_base = 0x40066000\n"
             "[[i2c]]\nname = \"I2C2\"\nindex = 1\nregister_base = 0x40066000\n",
         "bad.toml:9: i2c[1].register_base: 0x40066000 is the register base of I2C1 (line 2) already"},
        // Hardware the SoC does not have: a controller that would never answer.
        {"Tegra controller on another interrupt",
         std::string(kMinimal) + kTegra3 +
             "[[i2c]]\nname = \"I2C1\"\nindex = 0\nregister_base = 0x7000C000\nirq = 71\n",
         "bad.toml:8: i2c[0].irq: 71 is not its interrupt (the Tegra I2C controller at 0x7000C000 interrupts on 70)"},
        {"Tegra controller without its interrupt",
         std::string(kMinimal) + kTegra3 + "[[i2c]]\nname = \"I2C2\"\nindex = 1\nregister_base = 0x7000C400\n",
         "bad.toml:4: i2c[0].irq: missing (the Tegra I2C controller at 0x7000C400 interrupts on 116)"},
        {"Tegra controller where the SoC has none",
         std::string(kMinimal) + kTegra3 +
             "[[i2c]]\nname = \"I2C1\"\nindex = 0\nregister_base = 0x7000C600\nirq = 70\n",
         "bad.toml:7: i2c[0].register_base: 0x7000C600 is no I2C controller of the Tegra (0x7000C000, 0x7000C400, "
         "0x7000C500, 0x7000C700)"},
        {"seventeen devices on a bus", std::string(kMinimal) + "[[i2c]]\nname = \"I2C1\"\nindex = 0\n" + Devices(17),
         "bad.toml:53: i2c[0].devices[16]: at most 16 devices on a bus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(sim::ParseProfile(c.text, "bad.toml", error));
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test: the result is 0 when the error begins with the expected text. The expected
        // strings may therefore stop early, as "bad.toml:2: " does where the TOML library words
        // the rest.
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
    }
}

// Either the module type or the version family may be given and the other is derived from it.
// Family 1 goes with Ombrel and 2 with Zentaro; with neither, the board is a Zentaro. When both
// are given they must agree, and the refusal cases cover the two contradictions.
TEST(Profiles, ModuleTypeAndBoardVersionFamilyAreOneTruth) {
    struct Case {
        const char* text;
        ModuleType type;
        std::uint32_t firstWord;  // of the board version record: the family in the high half
    };
    // The first word is family * 0x10000 + version_low. Family 1 with low 2 gives 0x10002 and
    // makes the board an Ombrel without a module_type. In the fifth row the table is present but
    // names no family, so the family still comes from module_type: 0x10003.
    const Case cases[] = {
        {"module_type = \"ombrel\"\n", ModuleType::Ombrel, 0x10000},
        {"module_type = \"zentaro\"\n", ModuleType::Zentaro, 0x20000},
        {"", ModuleType::Zentaro, 0x20000},
        {"[board_version]\nversion_family = 1\nversion_low = 2\n", ModuleType::Ombrel, 0x10002},
        {"module_type = \"ombrel\"\n[board_version]\nversion_low = 3\n", ModuleType::Ombrel, 0x10003},
        {"module_type = \"ombrel\"\n[board_version]\nversion_family = 1\n", ModuleType::Ombrel, 0x10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        // main_id first: a table header ends the top-level keys.
        const auto profile = sim::ParseProfile(std::string(kMinimal) + c.text, "board.toml", error);
        ASSERT_TRUE(profile) << error;
        EXPECT_EQ(profile->moduleType, c.type);
        EXPECT_EQ(profile->boardVersion[0], c.firstWord);
    }
}

// A preset is made from its tables without reading text: it must be exactly what its text
// reads as, field for field (the lines aside: nothing of a preset was written on a line).
TEST(Presets, EachIsTheProfileItsTextReadsAs) {
    // A set drops duplicates, so it ends up smaller than the list of presets if two of them have
    // the same hash.
    std::set<std::uint64_t> hashes;
    for (const std::string& name : sim::PresetNames()) {
        SCOPED_TRACE(name);
        std::string error;
        // Parsed under the same path that the built preset reports, so sourcePath takes part in
        // the comparison without being adjusted.
        auto parsed = sim::ParseProfile(*sim::PresetText(name), "<preset:" + name + ">", error);
        ASSERT_TRUE(parsed) << error;
        const auto built = sim::LoadProfile(name, error);
        ASSERT_TRUE(built) << error;
        EXPECT_EQ(built->sourcePath, "<preset:" + name + ">");
        EXPECT_NE(built->hash, 0u);
        hashes.insert(built->hash);

        // Name and hash are copied over, which takes them out of the comparison below. The hash is
        // checked by itself, for being nonzero and for being distinct.
        parsed->name = built->name;
        parsed->hash = built->hash;
        // The built preset has 0 in its line fields, while the parsed one has real line numbers.
        // They must be cleared in each kind of entry before the comparison; a new kind of entry
        // that records its line needs a reset here too.
        for (auto& driver : parsed->busDrivers) driver.line = 0;
        for (auto& device : parsed->interruptTestDevices) device.line = 0;
        if (parsed->tegraClocks) parsed->tegraClocks->line = 0;
        for (auto& controller : parsed->i2c) {
            controller.line = 0;
            for (auto& device : controller.devices) device.line = 0;
            for (auto& fault : controller.faults) fault.line = 0;
            for (auto& pad : controller.pads) pad.line = 0;
        }
        EXPECT_TRUE(*parsed == *built);
        // Where they differ, say where.
        EXPECT_EQ(parsed->i2c.size(), built->i2c.size());
        // The size check above does not stop the test, so the loop ends at the shorter list to
        // stay within both.
        for (std::size_t i = 0; i < std::min(parsed->i2c.size(), built->i2c.size()); ++i) {
            EXPECT_TRUE(parsed->i2c[i] == built->i2c[i]) << parsed->i2c[i].name;
        }
        EXPECT_TRUE(parsed->busDrivers == built->busDrivers);
        EXPECT_EQ(parsed->macRecord, built->macRecord);
        EXPECT_EQ(parsed->productRecord, built->productRecord);
        EXPECT_EQ(parsed->boardVersion, built->boardVersion);
        EXPECT_EQ(parsed->configBlock, built->configBlock);
    }
    EXPECT_EQ(hashes.size(), sim::PresetNames().size()) << "two presets would share one state layout";
}

// The first two texts differ in key order, a comment, the file name and the radix (0x700000 is
// 7340032), and still hash alike. The third changes only the value of soc_query, which must change
// the hash.
TEST(Profiles, ContentNotSpellingMakesTheHash) {
    std::string error;
    const auto a = sim::ParseProfile("main_id = 0x410FC075\nsoc_query = 0x700000\n", "a.toml", error);
    const auto b = sim::ParseProfile("# the same board\nsoc_query = 7340032\nmain_id = 0x410FC075\n", "b.toml", error);
    const auto c = sim::ParseProfile("main_id = 0x410FC075\nsoc_query = 0x710000\n", "c.toml", error);
    ASSERT_TRUE(a && b && c) << error;
    EXPECT_EQ(a->hash, b->hash);
    EXPECT_NE(a->hash, c->hash);
}

TEST(Profiles, SelectionNamesAPresetOrAFile) {
    ce_testing::TempStateDir folder;
    const std::string path = folder.path() + "/bench-board.toml";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before LoadProfile opens it.
    std::ofstream(path) << "main_id = 0x412FC099\nprivilege = \"kernel\"\n";
    std::string error;
    const auto fromFile = sim::LoadProfile(path, error);
    ASSERT_TRUE(fromFile) << error;
    // The board name is the file name without its folder and extension.
    EXPECT_EQ(fromFile->name, "bench-board");
    EXPECT_EQ(fromFile->sourcePath, path);
    EXPECT_EQ(fromFile->privilege, sim::PrivilegeMode::Kernel);

    EXPECT_FALSE(sim::LoadProfile("imx8", error));
    EXPECT_NE(error.find("no such preset"), std::string::npos) << error;
    // The refusal also lists the names that do exist; one of them stands for the list.
    EXPECT_NE(error.find("imx6-ombrel"), std::string::npos) << error;
    EXPECT_FALSE(sim::LoadProfile(folder.path() + "/missing.toml", error));
    // The reason is taken from strerror so that the test follows the wording of the platform's C
    // library.
    EXPECT_EQ(error, folder.path() + "/missing.toml: cannot read the board profile: " + std::strerror(ENOENT));
    EXPECT_FALSE(sim::LoadProfile(folder.path(), error));
    EXPECT_EQ(error, folder.path() + ": is a directory, not a board profile");
}

// What a file must be to be read as a profile; each refusal is one line naming it.
TEST(Profiles, OnlyRegularFilesOfBoundedSizeWithABoardNameAreRead) {
    ce_testing::TempStateDir folder;
    const std::string fifo = folder.path() + "/pipe.toml";
    // Nothing ever writes to this pipe. An ordinary blocking open for reading would wait for a
    // writer and hang the test, so the loader has to refuse it without waiting.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = folder.path() + "/huge.toml";
    {
        // The inner block closes the stream, so the file has its full size before it is loaded.
        std::ofstream out(huge);
        // The filler alone is as long as the limit, and the lines around it push the file just
        // past it. The content is a valid profile with a comment, so only the size can be the
        // reason for refusal.
        out << "main_id = 0x410FC075\n# " << std::string(sim::kProfileMaxBytes, 'x') << "\n";
    }
    // Without its extension "...toml" leaves "..", which is no usable board name. The content is
    // valid, so the name alone decides.
    const std::string dots = folder.path() + "/...toml";
    std::ofstream(dots) << "main_id = 0x410FC075\n";
    struct Case {
        std::string path;
        std::string error;
    };
    // /dev/zero never ends, so it must be refused by its kind, not by reading up to the limit. The
    // last row is a directory, yet the message is about its name: the name is judged before the
    // kind of file. The text "16 MiB" is spelled out and has to follow kProfileMaxBytes if that
    // changes.
    const Case cases[] = {
        {fifo, fifo + ": is not a regular file, not a board profile"},
        {"/dev/zero", "/dev/zero: is not a regular file, not a board profile"},
        {huge, huge + ": larger than 16 MiB, too large for a board profile"},
        {dots, dots + ": the file name gives no board name (\"..\"); name the profile like my-board.toml"},
        {folder.path() + "/.",
         folder.path() + "/.: the file name gives no board name (\".\"); name the profile like my-board.toml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_FALSE(sim::LoadProfile(c.path, error));
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace

// The counterpart of the refusals for letters outside ASCII: the same kinds of bytes must pass
// where TOML allows them, and reach the device names unchanged.
TEST(Profiles, LettersOfAnyAlphabetReadInStringsAndComments) {
    // Letters for which the TOML library's white-space test is undefined, where it would meet
    // them: in a basic string, after a line-ending backslash, in a comment; and as an escape.
    const std::string text = std::string(kMinimal) +
        "# temp\xC3\xA9rature, \xC8\x9C\n"
        "[[i2c]]\nname = \"I2C1\"\nindex = 0\n"
        "[[i2c.devices]]\nkind = \"lm75\"\naddress = 0x48\nname = \"temp\xC3\xA9rature \xF0\x9F\x8C\xA1\"\n"
        "[[i2c.devices]]\nkind = \"lm75\"\naddress = 0x49\nname = \"\"\"\\\n   \xC3\xA9t\xC3\xA9\"\"\"\n"
        "[[i2c.devices]]\nkind = \"lm75\"\naddress = 0x4A\nname = \"\\u021C\"\n";
    std::string error;
    const auto profile = sim::ParseProfile(text, "board.toml", error);
    ASSERT_TRUE(profile) << error;
    ASSERT_EQ(profile->i2c.at(0).devices.size(), 3u);
    EXPECT_EQ(profile->i2c[0].devices[0].name, "temp\xC3\xA9rature \xF0\x9F\x8C\xA1");
    // The backslash at the end of the line swallows the line break and the three spaces after it,
    // so the name starts with the letter itself.
    EXPECT_EQ(profile->i2c[0].devices[1].name, "\xC3\xA9t\xC3\xA9");
    // The escape names code point U+021C, which is stored as its two UTF-8 bytes C8 9C.
    EXPECT_EQ(profile->i2c[0].devices[2].name, "\xC8\x9C");
}

// A profile error echoes what the file holds, cut short: a value of megabytes stays one short line.
TEST(Profiles, EchoedValuesAreCutShort) {
    const std::string longText(1 << 20, 'x');
    // An echo keeps the first 64 characters and marks the cut with three dots.
    const std::string shown = std::string(64, 'x') + "...";
    struct Case {
        std::string text;
        std::string error;
    };
    // A value is echoed in quotes, a key without them, and both are cut. The first text has no
    // main_id either, but the bad module_type is what gets reported.
    const Case cases[] = {
        {"module_type = \"" + longText + "\"\n",
         "long.toml:1: module_type: \"" + shown + "\" is not one of \"zentaro\", \"ombrel\""},
        {"main_id = 0x410FC075\n" + longText + " = 1\n", "long.toml:2: " + shown + ": unknown key"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(sim::ParseProfile(c.text, "long.toml", error));
        // Compared as a whole, not as a prefix, so that nothing of the megabyte can follow the
        // cut.
        EXPECT_EQ(error, c.error);
    }
}
