#include "vybrid_board.h"

#include <cstdlib>
#include <fstream>

#include "ce/module_state.h"
#include "sim/profile.h"

void VybridBoardTest::UseBoard(const std::string& preset, const std::string& extra, bool pacing, bool privileged) {
    const std::string path = state_.path() + "/board.toml";
    std::ofstream(path) << "pacing = " << (pacing ? "true" : "false") << "\n"
                        << (privileged ? "privilege = \"kernel\"\n" : "") << sim::PresetText(preset).value_or("")
                        << extra;
    ::setenv("TANDREL_BOARD", path.c_str(), 1);
    CeUseStateDir(state_.path());  // the module is opened anew with that profile
}
