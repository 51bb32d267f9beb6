// A preset written out as the profile file of a module whose processes run privileged, so the
// GPIO and I2C back-ends reach the registers without kernel calls.
#pragma once

#include <fstream>
#include <string>

#include "sim/profile.h"

inline std::string PrivilegedProfile(const std::string& preset, const std::string& folder) {
    std::string text = sim::PresetText(preset).value_or("");
    text.insert(text.find('\n') + 1, "privilege = \"kernel\"\n");
    const std::string path = folder + "/" + preset + "-kernel.toml";
    std::ofstream(path) << text;
    return path;
}
