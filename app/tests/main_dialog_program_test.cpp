// End-to-end: tandrel without words shows the dialog, or says in one line why it cannot.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ce/files.h"
#include "state_dir_fixture.h"

extern char** environ;

namespace {

struct ProgramRun {
    int exitCode = -1000;
    std::string out;
    std::string err;
};

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class TandrelDialog : public ce_testing::FreshModuleTest {
protected:
    // tandrel without words, with no display of its own but what `extra` gives.
    ProgramRun run(const std::vector<std::string>& extra) {
        std::string program = ce_testing::BinDir() + "/tandrel";
        char* argv[] = {program.data(), nullptr};
        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text(*entry);
            bool display = false;
            for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "TANDREL_UI_", "TANDREL_DEBUG="}) {
                display = display || text.rfind(name, 0) == 0;
            }
            if (!display) environment.push_back(text);
        }
        environment.insert(environment.end(), extra.begin(), extra.end());
        std::vector<char*> envp;
        for (std::string& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);

        const std::string outPath = state_.path() + "/stdout.txt";
        const std::string errPath = state_.path() + "/stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        ProgramRun result;
        const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << program;
            return result;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFEXITED(status)) result.exitCode = static_cast<signed char>(WEXITSTATUS(status));
        result.out = readAll(outPath);
        result.err = readAll(errPath);
        return result;
    }
    std::string settingsFile() { return readAll(CeModulePathToHost("\\Windows\\Tandrel.ini")); }
};

TEST_F(TandrelDialog, WithoutADisplayOneLineSaysWhyAndNothingIsWritten) {
    const ProgramRun r = run({});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tandrel: cannot show the dialog: no display (set DISPLAY, or QT_QPA_PLATFORM=offscreen)\n");
    EXPECT_EQ(settingsFile(), "");
}

// The screenshot run draws the dialog, saves it and closes it as its close box would, so the
// settings file is written as after any dialog.
TEST_F(TandrelDialog, ShownDialogIsDrawnAndClosingWritesTheSettings) {
    const std::string image = state_.path() + "/dialog.png";
    const ProgramRun r = run({"QT_QPA_PLATFORM=offscreen", "TANDREL_UI_SCREENSHOT=" + image});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("first frame"), std::string::npos) << r.err;
    struct stat info {};
    ASSERT_EQ(::stat(image.c_str(), &info), 0) << r.err;
    EXPECT_GT(info.st_size, 1000);
    // No instance is offered on this module yet, so the instance number falls back to 0.
    EXPECT_NE(settingsFile().find("[i2c]\ninstance="), std::string::npos);
    EXPECT_NE(settingsFile().find("speed=100000\nslaveaddrsize=7\noffsetwidth=1\ndatawidth=1\n"), std::string::npos);
}

}  // namespace
