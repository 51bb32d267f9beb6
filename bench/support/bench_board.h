// A fresh module of a preset for a benchmark: a state folder of its own, bus time instant or as
// on the wire, its processes privileged or not. The process uses it from construction on.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

#include "ce/module_state.h"
#include "sim/profile.h"
#include "state_dir_fixture.h"

class BenchBoard {
public:
    BenchBoard(const std::string& preset, bool pacing, bool privileged = false) {
        // Top-level keys come before the first table: in front of the preset's own.
        std::string text = pacing ? "" : "pacing = false\n";
        if (privileged) text += "privilege = \"kernel\"\n";
        text += sim::PresetText(preset).value_or("");
        const std::string path = dir_.path() + "/" + preset + ".toml";
        std::ofstream(path) << text;
        ::setenv("TANDREL_BOARD", path.c_str(), 1);
        CeUseStateDir(dir_.path());
    }

private:
    ce_testing::TempStateDir dir_;
};
