/*
 * Checks how the settings file is loaded and saved, with a real file at a fixed path inside each
 * test's own module folder. The helpers write and read that file byte for byte, while LoadSettings
 * and SaveSettings are the calls under test. The load tests feed in untidy text and compare the
 * five numbers; the save tests compare the whole text of the file.
 */
#include "app_settings.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "ce/files.h"
#include "state_dir_fixture.h"

namespace {

constexpr const char* kSettingsPath = "\\Windows\\Tandrel.ini";

class SettingsFile : public ce_testing::FreshModuleTest {
protected:
    void writeFile(const std::string& text) {
        std::FILE* file = CeOpenModuleFile(kSettingsPath, "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    std::string readFile() {
        std::ifstream in(CeModulePathToHost(kSettingsPath), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

void expectSettings(const AppSettings& s, LONG instance, LONG speed, LONG addrSize, LONG offsetWidth, LONG dataWidth) {
    EXPECT_EQ(s.instance, instance);
    EXPECT_EQ(s.speed, speed);
    EXPECT_EQ(s.slaveAddrSize, addrSize);
    EXPECT_EQ(s.offsetWidth, offsetWidth);
    EXPECT_EQ(s.dataWidth, dataWidth);
}

TEST_F(SettingsFile, MissingFileGivesDefaults) {
    expectSettings(LoadSettings(kSettingsPath), 1, 100000, 7, 1, 1);
}

TEST_F(SettingsFile, ReadsTheFiveKeysAndKeepsDefaultsForTheRest) {
    // The speed before the first header and the width under [Other] are ignored, so offsetWidth
    // keeps its default 1. Names match in either case, the text after the semicolon is dropped and
    // the quotes are stripped. An empty quoted value is no missing key: instance becomes 0, not
    // the default 1.
    writeFile(
        "speed=1\n"
        "[I2C]\n"
        "Speed = 400000 ; fast\n"
        "DataWidth = \"255\"\n"
        "Instance = ''\n"
        "[Other]\n"
        "OffsetWidth = 3\n");
    expectSettings(LoadSettings(kSettingsPath), 0, 400000, 7, 1, 255);
}

TEST_F(SettingsFile, ValuesWithoutNumberGiveZeroAndHugeOnesSaturate) {
    // The second [i2c] header continues the section, and "10 bits" gives the 10 it begins with.
    writeFile("[i2c]\nspeed=fast\noffsetwidth=99999999999999\ndatawidth=-2\n[i2c]\nslaveaddrsize=10 bits\n");
    expectSettings(LoadSettings(kSettingsPath), 1, 0, 10, 2147483647, -2);
}

TEST_F(SettingsFile, SavingWithoutFileWritesTheSectionAndFiveKeys) {
    ASSERT_TRUE(SaveSettings(kSettingsPath, AppSettings{}));
    EXPECT_EQ(readFile(), "[i2c]\ninstance=1\nspeed=100000\nslaveaddrsize=7\noffsetwidth=1\ndatawidth=1\n\n");
}

TEST_F(SettingsFile, SavingKeepsOtherSectionsAndMergesRepeatedHeaders) {
    writeFile(
        "; made by hand\n"
        "early = 5\n"
        "[Display]\nMode = dark\n"
        "[I2c]\nSpeed = 400000\nComment = \"keep; me\"\n"
        "[i2C]\nInstance = 3\n");
    AppSettings settings;
    settings.instance = 2;
    settings.dataWidth = 255;
    ASSERT_TRUE(SaveSettings(kSettingsPath, settings));
    // The text before the first header is not kept, and names come out in lower case. Keys already
    // present hold their place and the others follow behind them.
    EXPECT_EQ(readFile(),
              "[display]\nmode=dark\n"
              "\n[i2c]\nspeed=100000\ncomment=\"keep; me\"\ninstance=2\nslaveaddrsize=7\noffsetwidth=1\ndatawidth=255\n"
              "\n");
    expectSettings(LoadSettings(kSettingsPath), 2, 100000, 7, 1, 255);
    // Quoted again, the comment survives the next save whole.
    const std::string saved = readFile();
    ASSERT_TRUE(SaveSettings(kSettingsPath, settings));
    EXPECT_EQ(readFile(), saved);
}

TEST_F(SettingsFile, SavingThatCannotCompleteReportsFailure) {
    EXPECT_FALSE(SaveSettings("\\..\\outside.ini", AppSettings{}));
    // Files may grow to 16 bytes only: the write stops short of the whole text.
    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    small.rlim_cur = 16;
    // Unless the signal is ignored, writing past the limit would end the test process instead of
    // making the write fail.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    bool saved16 = SaveSettings(kSettingsPath, AppSettings{});
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    // Checked only after the limit and the handler are back, so that a failure report is not cut
    // short itself.
    EXPECT_FALSE(saved16);
}

}  // namespace
