// Whole-process timing: spawn to exit of each program, nothing else. The programs run in
// turn, one after the other in every round, so that a loaded machine weighs on each alike.
//   spawn-timer [--until TEXT] RUNS [NAME=VALUE...] PROGRAM [ARGS...] [-- [NAME=VALUE...] PROGRAM [ARGS...]]...
// With --until, each run is timed from spawn to the arrival of a line holding TEXT on the
// program's standard error (a moment the program tells, as its first frame), then waited for.
// Words NAME=VALUE before a program are set in its environment only. Prints per program the median and the quartiles of the wall time in microseconds and the
// largest peak resident memory of its runs. Standard output of the programs is discarded.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Program {
    std::vector<char*> argv;         // null-terminated
    std::vector<char*> environment;  // null-terminated: ours with the program's own settings
    std::vector<double> microseconds;
    long peakKiB = 0;
    int lastStatus = 0;
};

double Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// Reads the program's standard error until a line holds the text: when it arrived, or 0 when
// it never did. Reads on to the end, so the program never blocks on a full pipe.
double ArrivalOf(const char* text, int errors) {
    std::string seen;
    double arrived = 0;
    char buffer[4096];
    for (ssize_t n; (n = ::read(errors, buffer, sizeof buffer)) > 0;) {
        if (arrived != 0) continue;
        seen.append(buffer, static_cast<std::size_t>(n));
        if (seen.find(text) != std::string::npos) arrived = Now();
    }
    return arrived;
}

bool RunOnce(Program& program, const posix_spawn_file_actions_t& baseActions, const char* until) {
    const posix_spawn_file_actions_t* actions = &baseActions;
    posix_spawn_file_actions_t withErrors;
    int errors[2] = {-1, -1};
    if (until) {
        if (::pipe2(errors, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_init(&withErrors);
        posix_spawn_file_actions_addopen(&withErrors, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&withErrors, errors[1], STDERR_FILENO);
        actions = &withErrors;
    }
    const double start = Now();
    pid_t pid = 0;
    const bool spawned =
        posix_spawn(&pid, program.argv[0], actions, nullptr, program.argv.data(), program.environment.data()) == 0;
    double end = 0;
    if (until) {
        posix_spawn_file_actions_destroy(&withErrors);
        ::close(errors[1]);
        if (spawned) end = ArrivalOf(until, errors[0]);
        ::close(errors[0]);
    }
    if (!spawned) return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    if (!until) end = Now();
    if (end == 0) {
        std::fprintf(stderr, "spawn-timer: %s never wrote \"%s\"\n", program.argv[0], until);
        return false;
    }
    program.microseconds.push_back(end - start);
    program.peakKiB = std::max(program.peakKiB, usage.ru_maxrss);
    program.lastStatus = status;
    return true;
}

double Quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    const double at = q * static_cast<double>(values.size() - 1);
    const auto low = static_cast<std::size_t>(at);
    const std::size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (at - static_cast<double>(low));
}

std::string Describe(const Program& program) {
    std::string text;
    for (char* const* word = program.argv.data(); *word; ++word) text += (text.empty() ? "" : " ") + std::string(*word);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    const char* until = nullptr;
    if (argc > 2 && std::strcmp(argv[1], "--until") == 0) {
        until = argv[2];
        first = 3;
    }
    const int runs = argc > first + 1 ? std::atoi(argv[first]) : 0;
    if (runs <= 0) {
        std::fprintf(stderr,
                     "usage: %s [--until TEXT] RUNS [NAME=VALUE...] PROGRAM [ARGS...] [-- [NAME=VALUE...] PROGRAM "
                     "[ARGS...]]...\n",
                     argv[0]);
        return 2;
    }
    std::vector<Program> programs(1);
    for (int i = first + 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            programs.emplace_back();
            continue;
        }
        Program& program = programs.back();
        if (program.argv.empty() && std::strchr(argv[i], '=') && argv[i][0] != '=' && argv[i][0] != '/') {
            program.environment.push_back(argv[i]);
        } else {
            program.argv.push_back(argv[i]);
        }
    }
    for (Program& program : programs) {
        if (program.argv.empty()) {
            std::fprintf(stderr, "%s: an empty program\n", argv[0]);
            return 2;
        }
        program.argv.push_back(nullptr);
        // The program's own settings first: getenv takes the first of a name.
        for (char** entry = environ; *entry; ++entry) program.environment.push_back(*entry);
        program.environment.push_back(nullptr);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

    // One untimed round first: page cache, and a module state laid out by a first run.
    for (Program& program : programs) {
        if (!RunOnce(program, actions, until)) {
            std::fprintf(stderr, "%s: cannot run %s\n", argv[0], program.argv[0]);
            return 1;
        }
        program.microseconds.clear();
    }
    for (int round = 0; round < runs; ++round) {
        for (Program& program : programs) {
            if (!RunOnce(program, actions, until)) return 1;
        }
    }
    posix_spawn_file_actions_destroy(&actions);

    for (const Program& program : programs) {
        std::printf("%-40s median %7.0f us (quartiles %.0f-%.0f) over %d runs; peak RSS %ld KiB; exit %d\n",
                    Describe(program).c_str(), Quantile(program.microseconds, 0.5),
                    Quantile(program.microseconds, 0.25), Quantile(program.microseconds, 0.75), runs, program.peakKiB,
                    WIFEXITED(program.lastStatus) ? WEXITSTATUS(program.lastStatus) : -1);
    }
    return 0;
}
