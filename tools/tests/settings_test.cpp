// The state a command-line run depends on, made visible: tandrel-board settings shows and sets
// the program's settings file, tandrel /h names it on standard error, tandrel-board show names
// each instance's controller.
#include "tool_run.h"

namespace i2c_tool_test {
namespace {

using SettingsTest = ToolTest;

// What the settings command prints below its summary line on a fresh module, before any setting
// has been stored.
constexpr const char* kDefaults = "instance=1\nspeed=100000\nslaveaddrsize=7\noffsetwidth=1\ndatawidth=1\n";

TEST_F(SettingsTest, ShownAndSetKeepingTheRestOfTheFile) {
    const ToolRun shown = Board({"settings"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(shown.out,
              std::string("# \\Windows\\Tandrel.ini: instance 1, 100000 Hz, 7-bit slave addresses, 8-bit register "
                          "addresses, 1-byte values\n") +
                  kDefaults);

    // The folder has to be made first, because an output file stream does not create missing
    // directories.
    std::filesystem::create_directories(PathOf("fs/Windows"));
    const std::string path = PathOf("fs/Windows/Tandrel.ini");
    // Mixed case, spaces, a trailing comment, a foreign section and missing keys, to see what a
    // rewrite keeps.
    WriteBytes(path, "[window]\nleft=10\n[I2C]\nSpeed = 400000 ; fast\n");
    ASSERT_EQ(Board({"settings", "DataWidth=2", "instance=2"}).exitCode, 0);
    // The foreign section and the speed of 400000 survive although neither was named. The
    // program's own section is rewritten: names in lower case, the comment gone, and keys the file
    // lacked filled in with their defaults, such as offsetwidth=1.
    EXPECT_EQ(ReadBytes(path),
              "[window]\nleft=10\n\n[i2c]\nspeed=400000\ninstance=2\nslaveaddrsize=7\noffsetwidth=1\ndatawidth=2\n\n");
    // Named settings print as bare values in the order asked for, not in the file's order.
    EXPECT_EQ(Board({"settings", "datawidth", "speed"}).out, "2\n400000\n");
    // The program's command line takes the width from there: two bytes, most significant first.
    ASSERT_EQ(Tool({"set", "2", "0x1a", "0x10", "0xab", "0xcd"}).exitCode, 0);
    // No instance is given on this command line: instance=2 in the file leads to the bus that has
    // 0x1a, and datawidth=2 makes registers 0x10 and 0x11 one value.
    EXPECT_EQ(Program("tandrel", {"/a", "0x1a", "/r", "0x10"}).out, "0xabcd\r\n");

    // Taken before the refused calls and compared after them. The case instance=1 with datawidth=0
    // matters most here: its first setting is valid, yet it must not be stored when the second is
    // refused.
    const std::string before = ReadBytes(path);
    const struct {
        std::vector<std::string> words;
        std::string message;
    } refused[] = {
        {{"settings", "width=2"}, "no setting \"width\""},
        {{"settings", "speed=fast"}, "speed must be 1 to 10000000 Hz: fast"},
        {{"settings", "slaveaddrsize=8"}, "slaveaddrsize must be 7 or 10: 8"},
        {{"settings", "offsetwidth=5"}, "offsetwidth must be 0 (none) to 4 (32 bits): 5"},
        {{"settings", "instance=1", "datawidth=0"}, "datawidth must be 1 to 4"},
        {{"settings", "instance="}, "instance must be 1 to 9: "},
    };
    for (const auto& c : refused) {
        const ToolRun run = Board(c.words);
        EXPECT_EQ(run.exitCode, 2) << ::testing::PrintToString(c.words);
        // Compares only the start, as more text may follow the reason.
        EXPECT_TRUE(run.err.starts_with("tandrel-board: " + c.message)) << run.err;
    }
    EXPECT_EQ(ReadBytes(path), before);
}

TEST_F(SettingsTest, TheScriptingToolTakesThemOnlyWhenAsked) {
    ASSERT_EQ(Board({"settings", "offsetwidth=2", "datawidth=2"}).exitCode, 0);
    // With offsetwidth=2 the address 0x0123 is sent as two bytes, so neither -r nor -w is needed
    // to reach the 24C32's cell.
    ASSERT_EQ(Tool({"set", "9", "0x57", "0x0123", "0xab", "0xcd", "--settings", "--verify"}).exitCode, 0);
    EXPECT_EQ(Tool({"get", "9", "0x57", "0x0123", "--settings"}).out, "0xabcd\n");
    // The options given win over the file.
    EXPECT_EQ(Tool({"get", "9", "0x57", "0x0123", "--settings", "-w", "1"}).out, "0xab\n");
    // Without --settings, 8-bit registers and one byte: 0x01 then the byte 0x23 is the data.
    ASSERT_EQ(Board({"trace", "--clear"}).exitCode, 0);
    // The 24C32 takes both bytes, 01 and 23, as its offset. No data byte follows, so nothing is
    // stored, and 0xab 0xcd are still there for the last read of this test.
    ASSERT_EQ(Tool({"set", "9", "0x57", "0x01", "0x23"}).exitCode, 0);
    WaitOutTheWriteCycle();
    EXPECT_EQ(Annotations(Board({"trace", "--annotate"}).out),
              std::vector<std::string>{"I2C4 eeprom@57 offset 0x0123"});

    // 255 is accepted as a setting although it is no number of bytes; the help test below shows it
    // as the dialog's String mode.
    ASSERT_EQ(Board({"settings", "datawidth=255"}).exitCode, 0);
    // A single value needs a width and 255 gives none, so the tool refuses with exit code 2 and
    // does not fall back to a default.
    const ToolRun refused = Tool({"get", "9", "0x57", "0x0123", "--settings"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.err, "tandrel-i2c: \\Windows\\Tandrel.ini holds datawidth=255, no value width (give -w)\n");
    // -c counts bytes and needs no value width, so the same file serves here; the 16-bit register
    // address still comes from it.
    EXPECT_EQ(Tool({"get", "9", "0x57", "0x0123", "--settings", "-c", "2"}).out, "0xab 0xcd\n");
}

TEST_F(SettingsTest, HelpNamesTheSettingsOnStandardErrorOnly) {
    const ToolRun plain = Program("tandrel", {"/h"});
    // The help ends its lines with CR LF, while the settings line on standard error ends with a
    // plain LF.
    EXPECT_TRUE(plain.out.starts_with("Tandrel V1.3\r\n") && plain.out.ends_with("/h[elp]\t\tThis help\r\n"))
        << plain.out;
    EXPECT_EQ(plain.err,
              "tandrel: settings \\Windows\\Tandrel.ini: instance 1, 100000 Hz, 7-bit slave addresses, 8-bit register "
              "addresses, 1-byte values\n");
    ASSERT_EQ(Board({"settings", "offsetwidth=0", "datawidth=255", "slaveaddrsize=10"}).exitCode, 0);
    const ToolRun stringMode = Program("tandrel", {"/h"});
    // The help text must stay the same whatever the file holds; only the line on standard error
    // follows the settings.
    EXPECT_EQ(stringMode.out, plain.out);
    EXPECT_EQ(
        stringMode.err,
        "tandrel: settings \\Windows\\Tandrel.ini: instance 1, 100000 Hz, 10-bit slave addresses, no register address, "
        "the dialog's String mode, 4-byte values on the command line\n");
}

TEST_F(SettingsTest, ShowNamesTheControllerEachInstanceReaches) {
    const ToolRun shown = Board({"show"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    // The four lines are searched for as one block, so their order and the absence of others
    // between them are checked too. Instance 9 is the one whose controller has another number.
    EXPECT_NE(shown.out.find("instance      I2C1: controller I2C1 (pins zentaropin_196/zentaropin_194)\n"
                             "instance      I2C2: controller I2C2 (pins zentaropin_37/zentaropin_29)\n"
                             "instance      I2C3: controller I2C3 (pins zentaropin_140/zentaropin_142)\n"
                             "instance      I2C9: controller I2C4 (pins gpio_4/gpio_5)\n"),
              std::string::npos)
        << shown.out;
    // The back-ends' own choices, from their pin tables: the descriptor's controller, not the instance.
    const struct {
        const char* board;
        const char* line;
    } boards[] = {
        {"imx6", "instance      I2C2: controller I2C2 (pins zentaroextension_16/zentaroextension_15)\n"},
        {"imx6", "instance      I2C9: controller I2C2 (pins gpio_62/gpio_80)\n"},
        {"tegra3", "instance      I2C3: controller I2C4 (pins gpio_172/gpio_173)\n"},
        {"tegra3-ombrel", "instance      I2C2: controller I2C4 (pins gpio_172/gpio_173)\n"},
        {"tegra3-ombrel", "instance      I2C9: controller I2C9 (pins gpio_206/gpio_207)\n"},
        {"vybrid", "instance      I2C4: controller I2C4 (pins zentaropin_37/zentaropin_29)\n"},
    };
    // --board has to win over the TANDREL_BOARD set in SetUp. Instance 9 shows the difference:
    // controller I2C4 on the fixture's board, I2C2 on imx6 and I2C9 on tegra3-ombrel.
    for (const auto& b : boards) {
        const ToolRun other = Board({"--board", b.board, "show"});
        EXPECT_NE(other.out.find(b.line), std::string::npos) << b.board << "\n" << other.out;
    }
}

}  // namespace
}  // namespace i2c_tool_test
