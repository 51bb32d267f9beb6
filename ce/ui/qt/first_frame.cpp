/*
 * Measures start-up from the kernel's own records, so nothing has to be noted when the process
 * begins. FirstFrameShown returns at once unless one of its two environment variables is set and
 * not empty. Otherwise it reports process age and peak memory on stderr, and a screenshot request
 * also saves the dialog as PNG and then closes it.
 */
#include "first_frame.h"

#include <QPixmap>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "dialog_window.h"

namespace {

// Milliseconds since the kernel started this process.
long ProcessAgeMs() {
    std::ifstream stat("/proc/self/stat");
    std::string line;
    std::getline(stat, line);
    // The fields after the command name, which ends with the last ')'.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    // The first token after the name is field 3, so this skips fields 3 to 21 and leaves field 22,
    // the start time in clock ticks since boot. At 100 ticks per second, 12345 ticks are 123450
    // ms.
    for (int number = 3; number < 22 && fields >> field; ++number) {}
    unsigned long long startTicks = 0;
    fields >> startTicks;
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const long long ticksPerSecond = sysconf(_SC_CLK_TCK);
    const long long nowMs = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    return static_cast<long>(nowMs - static_cast<long long>(startTicks) * 1000 / ticksPerSecond);
}

std::string PeakMemory() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            // "VmHWM:" is six characters long, so a line "VmHWM:   51200 kB" gives "51200 kB".
            const auto value = line.find_first_not_of(" \t", 6);
            return value == std::string::npos ? line : line.substr(value);
        }
    }
    return "unknown";
}

}  // namespace

void FirstFrameShown(DialogWindow& dialog) {
    const char* screenshot = std::getenv("TANDREL_UI_SCREENSHOT");
    const char* timing = std::getenv("TANDREL_UI_TIMING");
    const bool wantShot = screenshot && *screenshot;
    if (!wantShot && !(timing && *timing)) return;

    // The line first: a benchmark outside takes its arrival as the moment of the frame.
    std::fprintf(stderr, "tandrel-ui: first frame %ld ms after process start, peak memory %s\n", ProcessAgeMs(),
                 PeakMemory().c_str());
    if (wantShot) {
        const bool saved = dialog.grab().save(QString::fromLocal8Bit(screenshot), "PNG");
        std::fprintf(stderr, "tandrel-ui: %s %s\n", saved ? "image saved to" : "cannot save the image to", screenshot);
        // Closes even when saving failed, so an automated run does not wait at an open dialog.
        dialog.CloseBox();
    }
}
