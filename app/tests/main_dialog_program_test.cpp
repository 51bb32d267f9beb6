// End-to-end: tandrel without words shows the dialog, or says in one line why it cannot.
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "main_dialog_driver.h"
#include "state_dir_fixture.h"

namespace {

using main_dialog_testing::ReadHostFile;
using main_dialog_testing::ReadSettingsFile;

struct ProgramRun {
    int exitCode = -1000;
    std::string out;
    std::string err;
};

class TandrelDialog : public ce_testing::FreshModuleTest {
protected:
    // tandrel without words, with no display but what `settings` (NAME=value words) gives.
    ProgramRun run(const std::string& settings) {
        const std::string out = state_.path() + "/stdout.txt";
        const std::string err = state_.path() + "/stderr.txt";
        const std::string command =
            "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u TANDREL_UI_SCREENSHOT -u TANDREL_UI_TIMING "
            "-u TANDREL_DEBUG " +
            settings + " " + ce_testing::BinDir() + "/tandrel >" + out + " 2>" + err;
        const int status = std::system(command.c_str());
        ProgramRun result;
        if (WIFEXITED(status)) result.exitCode = static_cast<signed char>(WEXITSTATUS(status));
        result.out = ReadHostFile(out);
        result.err = ReadHostFile(err);
        return result;
    }
};

TEST_F(TandrelDialog, WithoutADisplayOneLineSaysWhyAndNothingIsWritten) {
    const ProgramRun r = run("");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tandrel: cannot show the dialog: no display (set DISPLAY, or QT_QPA_PLATFORM=offscreen)\n");
    EXPECT_EQ(ReadSettingsFile(), "");
}

// Whatever keeps the window system from coming up, one line says so, the exit code is 1 and
// nothing is written.
TEST_F(TandrelDialog, AWindowSystemThatCannotStartGivesOneLine) {
    struct Case {
        std::string settings;
        std::string line;  // its beginning
    };
    std::vector<Case> cases{
        {"QT_QPA_PLATFORM=bogus", "tandrel: cannot show the dialog: no window system \"bogus\" (there are: "},
        {"QT_QPA_PLATFORM='bogus;other:option'",
         "tandrel: cannot show the dialog: no window system \"bogus;other:option\""},
        {"QT_QPA_PLATFORM=xcb", "tandrel: cannot show the dialog: cannot connect to an X display: DISPLAY is not set"},
    };
    // Platforms that fail inside Qt's start (eglfs) or start without a screen (linuxfb), where
    // the machine has no graphics device for them.
    std::error_code ec;
    if (!std::filesystem::exists("/dev/dri", ec) && !std::filesystem::exists("/dev/fb0", ec)) {
        cases.push_back({"QT_QPA_PLATFORM=eglfs", "tandrel: cannot show the dialog: "});
    }
    if (!std::filesystem::exists("/dev/fb0", ec)) {
        cases.push_back(
            {"QT_QPA_PLATFORM=linuxfb", "tandrel: cannot show the dialog: the window system linuxfb has no screen"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        const ProgramRun r = run(c.settings);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind(c.line, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.back(), '\n');
        EXPECT_EQ(ReadSettingsFile(), "");
    }
}

// The screenshot run draws the dialog, saves it and closes it as its close box would, so the
// settings file is written as after any dialog.
TEST_F(TandrelDialog, ShownDialogIsDrawnAndClosingWritesTheSettings) {
    const std::string image = state_.path() + "/dialog.png";
    const ProgramRun r = run("QT_QPA_PLATFORM=offscreen TANDREL_UI_SCREENSHOT=" + image);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("first frame"), std::string::npos) << r.err;
    struct stat info {};
    ASSERT_EQ(::stat(image.c_str(), &info), 0) << r.err;
    EXPECT_GT(info.st_size, 1000);
    // The instance depends on what the module offers; the rest are the defaults.
    EXPECT_NE(ReadSettingsFile().find("[i2c]\ninstance="), std::string::npos);
    EXPECT_NE(ReadSettingsFile().find("speed=100000\nslaveaddrsize=7\noffsetwidth=1\ndatawidth=1\n"),
              std::string::npos);
}

}  // namespace
