/*
 * Builds a board profile in the test's state directory, points TANDREL_BOARD at it and reopens the
 * module.
 */
#include "vybrid_board.h"

#include <cstdlib>
#include <fstream>

#include "ce/module_state.h"
#include "sim/profile.h"

void VybridBoardTest::UseBoard(const std::string& preset, const std::string& extra, bool pacing, bool privileged,
                               const std::string& i2c1Extra) {
    std::string text = sim::PresetText(preset).value_or("");
    const std::size_t i2c2 = text.find("[[i2c]]\nname = \"I2C2\"");
    // Text placed before I2C2's header falls into the preceding table; without that header,
    // i2c1Extra is dropped.
    if (i2c2 != std::string::npos) text.insert(i2c2, i2c1Extra);
    const std::string path = state_.path() + "/board.toml";
    // Top-level keys must precede the first table header.
    std::ofstream(path) << "pacing = " << (pacing ? "true" : "false") << "\n"
                        << (privileged ? "privilege = \"kernel\"\n" : "") << text << extra;
    ::setenv("TANDREL_BOARD", path.c_str(), 1);
    CeUseStateDir(state_.path());  // the module is opened anew with that profile
}
