/*
 * Tests loading and saving of the settings against real files in the module's file system. Most
 * tests write a file, run LoadSettings or SaveSettings on the same path, then compare the five
 * values or the file's exact text. The later tests make saves fail, kill them midway and run them
 * on a large file, and expect a whole file each time.
 */
#include "app_settings.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "ce/files.h"
#include "state_dir_fixture.h"

namespace {

constexpr const char* kSettingsPath = "\\Windows\\Tandrel.ini";

class SettingsFile : public ce_testing::FreshModuleTest {
protected:
    void writeFile(const std::string& text) {
        // A failed assertion here returns from this helper only, not from the test that called it.
        std::FILE* file = CeOpenModuleFile(kSettingsPath, "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    // What body said on standard error (through a pipe, which no file size limit cuts).
    template <typename Body>
    static std::string saidOnStderr(Body body) {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) return "no pipe";
        // Text buffered earlier belongs to the real standard error, so it is flushed before the
        // descriptor is redirected.
        std::fflush(stderr);
        const int kept = ::dup(STDERR_FILENO);
        ::dup2(pipeEnds[1], STDERR_FILENO);
        ::close(pipeEnds[1]);
        // The pipe is read only after body returns, so body must write less than the pipe can
        // hold, or it would block for good.
        body();
        std::fflush(stderr);
        ::dup2(kept, STDERR_FILENO);
        ::close(kept);
        std::string said;
        char buffer[256];
        // The read reaches end of file because both write ends are gone by now: pipeEnds[1] was
        // closed and descriptor 2 points at the kept stream again.
        for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
            said.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(pipeEnds[0]);
        return said;
    }
    std::string readFile() {
        // Reads through the host path, past the code under test, so the exact bytes can be
        // compared. A file that does not open reads as an empty string.
        std::ifstream in(CeModulePathToHost(kSettingsPath), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// The expected values follow the order instance, speed, address size, offset width, data width.
// Each is checked even if an earlier one differs.
void expectSettings(const AppSettings& s, LONG instance, LONG speed, LONG addrSize, LONG offsetWidth, LONG dataWidth) {
    EXPECT_EQ(s.instance, instance);
    EXPECT_EQ(s.speed, speed);
    EXPECT_EQ(s.slaveAddrSize, addrSize);
    EXPECT_EQ(s.offsetWidth, offsetWidth);
    EXPECT_EQ(s.dataWidth, dataWidth);
}

TEST_F(SettingsFile, MissingFileGivesDefaults) { expectSettings(LoadSettings(kSettingsPath), 1, 100000, 7, 1, 1); }

TEST_F(SettingsFile, ReadsTheFiveKeysAndKeepsDefaultsForTheRest) {
    writeFile("speed=1\n"
              "[I2C]\n"
              "Speed = 400000 ; fast\n"
              "DataWidth = \"255\"\n"
              "Instance = ''\n"
              "[Other]\n"
              "OffsetWidth = 3\n");
    // The speed before any header and the OffsetWidth under [Other] are not taken, so speed is
    // 400000 and the offset width stays 1. The quoted "255" counts as 255, while the empty quotes
    // give instance 0 and not the default 1.
    expectSettings(LoadSettings(kSettingsPath), 0, 400000, 7, 1, 255);
}

TEST_F(SettingsFile, ValuesWithoutNumberGiveZeroAndHugeOnesSaturate) {
    writeFile("[i2c]\nspeed=fast\noffsetwidth=99999999999999\ndatawidth=-2\n[i2c]\nslaveaddrsize=10 bits\n");
    // The missing instance keeps its default 1, "fast" gives 0, "10 bits" gives its leading 10,
    // and the oversized width stops at 2147483647, the largest LONG. The address size comes from
    // the second [i2c] header, so a repeated section still counts.
    expectSettings(LoadSettings(kSettingsPath), 1, 0, 10, 2147483647, -2);
}

TEST_F(SettingsFile, SavingWithoutFileWritesTheSectionAndFiveKeys) {
    ASSERT_TRUE(SaveSettings(kSettingsPath, AppSettings{}));
    EXPECT_EQ(readFile(), "[i2c]\ninstance=1\nspeed=100000\nslaveaddrsize=7\noffsetwidth=1\ndatawidth=1\n\n");
}

TEST_F(SettingsFile, SavingKeepsOtherSectionsAndMergesRepeatedHeaders) {
    writeFile("; made by hand\n"
              "early = 5\n"
              "[Display]\nMode = dark\n"
              "[I2c]\nSpeed = 400000\nComment = \"keep; me\"\n"
              "[i2C]\nInstance = 3\n");
    AppSettings settings;
    settings.instance = 2;
    settings.dataWidth = 255;
    ASSERT_TRUE(SaveSettings(kSettingsPath, settings));
    // The leading comment and the key before any header are dropped, and section and key names
    // become lower case. Both I2C sections merge at the place of the first: speed, comment and
    // instance keep their order, and the three missing keys follow. The comment's value stays
    // quoted because it holds a semicolon.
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

TEST_F(SettingsFile, ASaveThatCannotCompleteIsSaidAndLeavesTheOldFileWhole) {
    const std::string old = "[i2c]\nspeed=400000\n[display]\nmode=dark\n";
    writeFile(old);
    // This path climbs out of the module's root, so the save returns false and names the path as
    // it was given.
    EXPECT_EQ(saidOnStderr([] { EXPECT_FALSE(SaveSettings("\\..\\outside.ini", AppSettings{})); }),
              "tandrel: the settings cannot be saved to \\..\\outside.ini: not a file of the module's file system\n");
    // Files may grow to 16 bytes only: the write stops short of the whole text.
    const std::string said = saidOnStderr([] {
        struct rlimit saved {};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        // Only the soft limit is lowered, so the process may raise it again without privileges.
        struct rlimit small = saved;
        small.rlim_cur = 16;
        // By default SIGXFSZ ends the process. Ignored, it lets the write fail with the "File too
        // large" error expected below.
        auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &small);
        bool saved16 = SaveSettings(kSettingsPath, AppSettings{});
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
        // Checked only once the limit is back, so that a failure report written to a file is not
        // cut at 16 bytes too.
        EXPECT_FALSE(saved16);
    });
    const std::string host = CeModulePathToHost(kSettingsPath);
    EXPECT_EQ(said, "tandrel: the settings cannot be saved to " + host + ": File too large\n");
    EXPECT_EQ(readFile(), old);
    // Nothing of the failed save is left beside it.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(host).parent_path())) {
        files.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(files, std::vector<std::string>{"Tandrel.ini"});
}

// A process killed at any moment of a save leaves the settings of one save or the other, whole:
// never an empty file or one cut short, which would lose every other section with it.
TEST_F(SettingsFile, KillsDuringSavesNeverLeaveAnEmptyOrCutFile) {
    std::string text;
    // The extra sections lengthen each save, which gives the kills more to interrupt, and would
    // show a loss of unrelated content.
    for (int i = 0; i < 300; ++i) text += "[other" + std::to_string(i) + "]\nkey=value " + std::to_string(i) + "\n";
    writeFile(text);
    AppSettings first;
    AppSettings second;
    second.instance = 2;
    second.speed = 400000;
    // Both reference texts come from completed saves over the same sections. The first settings
    // are saved last, so a child killed before its first save leaves firstText, which also passes.
    ASSERT_TRUE(SaveSettings(kSettingsPath, second));
    const std::string secondText = readFile();
    ASSERT_TRUE(SaveSettings(kSettingsPath, first));
    const std::string firstText = readFile();

    std::mt19937 random(32);  // the same delays in every run
    std::uniform_int_distribution<int> delayUs(0, 20000);
    for (int round = 0; round < 100; ++round) {
        const pid_t saver = ::fork();
        // The child saves in turn without end and never returns into the test framework; only the
        // kill stops it.
        if (saver == 0) {
            for (;;) {
                SaveSettings(kSettingsPath, second);
                SaveSettings(kSettingsPath, first);
            }
        }
        // A failed fork gives -1, and kill with -1 would signal every process this user may
        // signal, so the test must stop here.
        ASSERT_GT(saver, 0);
        ::usleep(static_cast<useconds_t>(delayUs(random)));
        ::kill(saver, SIGKILL);
        ::waitpid(saver, nullptr, 0);
        // The child has been reaped, so nothing writes to the file while it is read.
        const std::string now = readFile();
        ASSERT_TRUE(now == firstText || now == secondText) << "round " << round << ": " << now.size() << " bytes";
    }
}

// 4 MB of distinct sections, each with a key, read and written back whole in the file's order.
// (A dictionary that looked through its slots for each entry took hours for it.)
TEST_F(SettingsFile, FourMegabytesOfDistinctSectionsLoadAndSaveWhole) {
    std::string text = "[i2c]\nspeed=400000\n";
    std::string expected = "[i2c]\nspeed=100000\ninstance=1\nslaveaddrsize=7\noffsetwidth=1\ndatawidth=1\n";
    // Sections are added until the text reaches 4,194,304 bytes. For n = 7 the input gains "[s7]"
    // and "k=7", and the expected text gains the same two lines after a blank one.
    for (int n = 0; text.size() < (4u << 20); ++n) {
        const std::string section = "[s" + std::to_string(n) + "]\n";
        const std::string key = "k=" + std::to_string(n) + "\n";
        text += section + key;
        expected += "\n" + section + key;
    }
    expected += "\n";
    writeFile(text);
    EXPECT_EQ(LoadSettings(kSettingsPath).speed, 400000);
    ASSERT_TRUE(SaveSettings(kSettingsPath, AppSettings{}));
    EXPECT_TRUE(readFile() == expected);  // (a mismatch of 4 MB is not worth printing)
}

}  // namespace
