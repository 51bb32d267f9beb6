// The command word of a tool's command line, checked before CLI11 reads it, so that a word
// that names no command is refused as such rather than as an extra argument.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace tool_common {

// The first word that is no option (nor the value of -b/--board), or null.
inline const char* CommandWord(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "-b" || word == "--board") {
            ++i;
        } else if (word.empty() || word[0] != '-') {
            return argv[i];
        }
    }
    return nullptr;
}

inline bool IsCommand(CLI::App& app, const std::string& word) {
    for (const CLI::App* command : app.get_subcommands({})) {
        if (command->check_name(word)) return true;
    }
    return false;
}

}  // namespace tool_common
