// Runs a test on another board: sets TANDREL_BOARD (a preset name or a profile file) until the
// end of the scope. The board opens on first use, so set it before the test touches the board.
#pragma once

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "ce/module_state.h"

class BoardSelection {
public:
    explicit BoardSelection(const std::string& selection) {
        if (const char* old = std::getenv("TANDREL_BOARD")) previous_ = old;
        ::setenv("TANDREL_BOARD", selection.c_str(), 1);
        Reopen();  // forget a board opened before
    }
    ~BoardSelection() {
        if (previous_) {
            ::setenv("TANDREL_BOARD", previous_->c_str(), 1);
        } else {
            ::unsetenv("TANDREL_BOARD");
        }
        Reopen();
    }
    BoardSelection(const BoardSelection&) = delete;
    BoardSelection& operator=(const BoardSelection&) = delete;

private:
    static void Reopen() {
        std::string folder = CeStateDir();
        CeUseStateDir(folder);
    }
    std::optional<std::string> previous_;
};

// A profile file in the state folder, for boards no preset describes.
inline std::string WriteProfile(const std::string& name, const std::string& text) {
    std::string path = CeStatePath(name + ".toml");
    std::ofstream(path) << text;
    return path;
}
