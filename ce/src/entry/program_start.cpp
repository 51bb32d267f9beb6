// The process entry of a program built for the platform: the shell's words become the one
// UTF-16 command line that WinMain receives. Linked into programs only (not part of the ce
// library, whose users bring their own main).
#include <cerrno>
#include <cstdio>
#include <new>

#include "ce/entry.h"

int main(int argc, char** argv) {
#ifdef TANDREL_CONTINUES_PROGRAM
    // A program that continues another one's run speaks under that one's name, whatever name
    // it was started by (an emulator may put its own path of the file in argv[0]).
    program_invocation_short_name = const_cast<char*>(TANDREL_CONTINUES_PROGRAM);
#endif
    std::u16string commandLine;
    try {
        commandLine = CeBuildCommandLine(argc > 1 ? argc - 1 : 0, argv + 1);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: no memory for the command line\n", argc > 0 ? argv[0] : "program");
        return 1;
    }
    return WinMain(nullptr, nullptr, commandLine.data(), SW_SHOWNORMAL);
}
