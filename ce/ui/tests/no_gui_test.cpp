#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "state_dir_fixture.h"

namespace {

struct ProbeRun {
    std::string output;
    int exitCode = -1;
};

ProbeRun RunProbe(const std::string& environment) {
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u TANDREL_UI_PLUGIN " +
        environment + " " + ce_testing::BinDir() + "/ce-ui-probe 2>&1";
    ProbeRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

using NoGuiTest = ce_testing::FreshModuleTest;

// A run that shows no dialog, because there is no display or no plugin, fails the dialog
// with one line of reason and never maps a GUI library (the probe lists any it finds).
TEST_F(NoGuiTest, DialogFailsCleanlyAndNoGuiLibraryIsMapped) {
    const struct {
        const char* environment;
        const char* result;
        const char* reason;
    } cases[] = {
        {"", "result -1 error 4319\n", "failure cannot show the dialog: no display"},
        {"QT_QPA_PLATFORM=offscreen TANDREL_UI_PLUGIN=/nonexistent/libtandrel-ui-qt.so", "result -1 error 126\n",
         "failure cannot load the dialog plugin /nonexistent/libtandrel-ui-qt.so"},
    };
    for (const auto& c : cases) {
        const ProbeRun run = RunProbe(c.environment);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find(c.result), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.reason), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("mapped"), std::string::npos) << run.output;
    }
}

}  // namespace
