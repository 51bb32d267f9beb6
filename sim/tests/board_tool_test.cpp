// tandrel-board, run as the real program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "command_run.h"
#include "sim/board.h"
#include "state_dir_fixture.h"

namespace {

using ToolRun = ce_testing::CommandRun;

// Runs tandrel-board with `arguments` (shell words) on the test's state folder.
ToolRun BoardTool(const std::string& arguments, const std::string& board = "") {
    // With an empty `board` the command gets no TANDREL_BOARD prefix, so the tool sees the
    // variable as the test process has it. The single quotes keep a path with spaces one word; a
    // value must not hold a single quote itself. `2>&1` merges both streams, so the tests find
    // error and usage text in `output` too.
    return ce_testing::RunCommand((board.empty() ? "" : "TANDREL_BOARD='" + board + "' ") + ce_testing::BinDir() +
                                  "/tandrel-board " + arguments + " 2>&1");
}

// Adds nothing to its base; it gives the suite its name and the tests their `state_` folder.
class BoardToolTest : public ce_testing::FreshModuleTest {};

TEST_F(BoardToolTest, PresetsListsEveryBuiltInBoardDefaultFirst) {
    const ToolRun run = BoardTool("presets");
    EXPECT_EQ(run.exitCode, 0);
    // Compares the whole output, so adding, renaming or moving a preset means changing this
    // string.
    EXPECT_EQ(run.output, "imx7\nimx6\nimx6-ombrel\nvybrid\nvybrid-500000\ntegra2\ntegra3\ntegra3-ombrel\npxa\n");

    // A preset's text is a profile file to start from.
    const ToolRun text = BoardTool("presets --toml vybrid-500000");
    // Fatal on failure, because the text becomes the profile used below.
    ASSERT_EQ(text.exitCode, 0) << text.output;
    // The file name matters: `show` is expected to report the board as "my-board", the name
    // without its extension.
    const std::string path = state_.path() + "/my-board.toml";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // tool reads it.
    std::ofstream(path) << text.output;
    const ToolRun show = BoardTool("show", path);
    EXPECT_EQ(show.exitCode, 0) << show.output;
    EXPECT_NE(show.output.find("board         my-board (" + path + ")"), std::string::npos) << show.output;
    // 0x500000 rather than the default board's 0x700000 shows that the value came through the
    // file.
    EXPECT_NE(show.output.find("SoC           0x500000\n"), std::string::npos) << show.output;
    EXPECT_EQ(BoardTool("presets --toml imx5").exitCode, 2);
}

TEST_F(BoardToolTest, ShowSummarisesEachPresetAsTheSystemWillIdentifyIt) {
    struct Case {
        const char* board;
        const char* family;
        const char* soc;
        const char* moduleType;
    };
    // The identification rules: Cortex-A7/A5 take the SoC query, a Cortex-A9 r2 with a working
    // query takes the configuration block (product 27: 0x203), without one it is the Tegra 3;
    // the PXA form keeps the low six bits.
    const Case cases[] = {
        {"imx7", "i.MX7 (5)", "0x700000", "zentaro"},
        {"imx6", "i.MX6 (4)", "0x203", "zentaro"},
        {"imx6-ombrel", "i.MX6 (4)", "0x203", "ombrel"},
        {"vybrid", "Vybrid (3)", "0x610000", "zentaro"},
        {"vybrid-500000", "Vybrid (3)", "0x500000", "zentaro"},
        {"tegra2", "Tegra (2)", "0x411FC09", "zentaro"},
        {"tegra3", "Tegra (2)", "0x412FC09", "zentaro"},
        {"tegra3-ombrel", "Tegra (2)", "0x412FC09", "ombrel"},
        {"pxa", "PXA (1)", "0x11", "zentaro"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.board);
        const ToolRun run = BoardTool("show", c.board);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        // Labels are padded to 14 columns, and the closing newline makes the value match to its
        // end: "0x50000" would not pass for "0x500000".
        EXPECT_NE(run.output.find(std::string("family        ") + c.family + "\n"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(std::string("SoC           ") + c.soc + "\n"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(std::string("module type   ") + c.moduleType + "\n"), std::string::npos);
        EXPECT_NE(run.output.find("privilege     user\n"), std::string::npos);
        EXPECT_NE(run.output.find("state folder  " + state_.path() + " "), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("coredll.dll"), std::string::npos);
        EXPECT_NE(run.output.find("I2C1          index 0"), std::string::npos);
    }
    // No board is passed here, so the lines below describe the default, imx7.
    const ToolRun imx7 = BoardTool("show");
    EXPECT_NE(imx7.output.find("  0x50  eeprom   256 bytes, 8-byte pages, 1 address byte"), std::string::npos)
        << imx7.output;
    EXPECT_NE(imx7.output.find("  0x48  lm75"), std::string::npos);
    EXPECT_NE(imx7.output.find("  0x68  ds1307"), std::string::npos);
    EXPECT_NE(imx7.output.find("bus driver    I2C1 i2c_imx7.dll (default routing)"), std::string::npos);
}

TEST_F(BoardToolTest, ResetPowerCyclesTheBoardOtherProcessesUse) {
    std::string error;
    // Stays open through the whole test, so that the tool meets hardware state held by another
    // process.
    auto board = sim::Board::Open(state_.path(), "imx7", error);
    ASSERT_TRUE(board) << error;
    // A nonzero pattern, so that the 0 read at the end can only come from the reset.
    board->Write(0x80000100, 0xA5A5A5A5, 32);
    // Checked before the reset too, so that "off" afterwards is a change and not the starting
    // state.
    EXPECT_NE(BoardTool("show").output.find("(hardware state on)"), std::string::npos);

    const ToolRun reset = BoardTool("reset");
    EXPECT_EQ(reset.exitCode, 0) << reset.output;
    EXPECT_NE(BoardTool("show").output.find("(hardware state off)"), std::string::npos);
    // Read through the object opened before the reset: it must follow the new state without being
    // reopened.
    EXPECT_EQ(board->Read(0x80000100, 32), 0u);
}

TEST_F(BoardToolTest, BadArgumentsAndProfilesAreRefused) {
    const ToolRun unknownOption = BoardTool("show --verbose");
    EXPECT_EQ(unknownOption.exitCode, 2);
    EXPECT_NE(unknownOption.output.find("Usage: tandrel-board show"), std::string::npos) << unknownOption.output;
    const ToolRun noCommand = BoardTool("");
    EXPECT_EQ(noCommand.exitCode, 2);
    EXPECT_NE(noCommand.output.find("Usage: tandrel-board"), std::string::npos) << noCommand.output;
    const ToolRun unknownCommand = BoardTool("power-off");
    EXPECT_EQ(unknownCommand.exitCode, 2);
    // The newline in the expected text ties the message to the usage: it must stand directly
    // before it.
    EXPECT_NE(unknownCommand.output.find("no command \"power-off\"\nUsage: tandrel-board"), std::string::npos)
        << unknownCommand.output;

    const std::string path = state_.path() + "/broken.toml";
    // `index` is on the fourth line of this text and in the first [[i2c]] table, counted from 0,
    // hence ":4: i2c[0].index" in the message expected below.
    std::ofstream(path) << "main_id = 0x410FC075\n[[i2c]]\nname = \"I2C1\"\nindex = 99\n";
    const ToolRun broken = BoardTool("show", path);
    EXPECT_EQ(broken.exitCode, 2);
    EXPECT_NE(broken.output.find(path + ":4: i2c[0].index: 99 is out of range"), std::string::npos) << broken.output;
    EXPECT_EQ(BoardTool("--board imx8 show").exitCode, 2);
}

}  // namespace
