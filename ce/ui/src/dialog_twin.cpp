/*
 * Locates GUI files from the running executable, tells whether the program has a dynamic loader,
 * and replaces the process with its twin. What it needs comes from the kernel's record of the
 * process, under /proc/self and in the auxiliary vector, so callers pass no argv.
 * HandOverToDialogTwin joins the twin's path and the original words and calls execv.
 */
#include "dialog_twin.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

namespace {

// The words the process was started with, as the kernel keeps them.
std::string CommandLineWords() {
    // The words stay separated by their zero bytes. The result is empty when the file cannot be
    // opened.
    std::string words;
    const int file = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (file < 0) return words;
    char buffer[4096];
    for (ssize_t n; (n = ::read(file, buffer, sizeof buffer)) > 0;) words.append(buffer, static_cast<std::size_t>(n));
    ::close(file);
    return words;
}

}  // namespace

std::filesystem::path GuiFileBesideProgram(const char* fileName) {
    std::error_code ec;
    const auto exeDir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    for (const char* folder : {"../lib", TANDREL_PLUGIN_FROM_BIN}) {
        const auto candidate = (exeDir / folder / fileName).lexically_normal();
        if (std::filesystem::exists(candidate, ec)) return candidate;
    }
    // Not checked for existence; opening or starting the file fails later and names this path.
    return exeDir / fileName;
}

bool ProgramLinkedStatically() {
    const auto* headers = reinterpret_cast<const ElfW(Phdr)*>(::getauxval(AT_PHDR));
    const unsigned long count = ::getauxval(AT_PHNUM);
    if (!headers) return false;
    for (unsigned long i = 0; i < count; ++i) {
        // A PT_INTERP header names the dynamic loader, so its absence marks a static program.
        if (headers[i].p_type == PT_INTERP) return false;
    }
    return true;
}

void HandOverToDialogTwin(std::string& reason) {
    std::error_code ec;
    std::string program = std::filesystem::read_symlink("/proc/self/exe", ec).filename().string();
    const std::filesystem::path twin = GuiFileBesideProgram((program + "-dialog").c_str());
    std::string words = CommandLineWords();
    std::vector<char*> argv;
    // The pointers lead into words, which must stay unchanged until execv. For "prog\0-v\0" at
    // goes 0, 5, 8 and stops; an empty argument takes one byte and is kept.
    for (std::size_t at = 0; at < words.size(); at += std::strlen(words.data() + at) + 1)
        argv.push_back(words.data() + at);
    if (argv.empty()) argv.push_back(program.data());
    argv.push_back(nullptr);
    // execv discards buffered stdio output, so it is written out first.
    std::fflush(nullptr);
    ::execv(twin.c_str(), argv.data());
    reason = "cannot show the dialog: cannot start " + twin.string() + ": " + std::strerror(errno);
}
