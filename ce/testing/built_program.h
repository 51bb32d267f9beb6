// Runs the built programs (tandrel, tandrel-board, tandrel-i2c) as a user would, in the test's
// state folder.
#pragma once

#include <string>
#include <vector>

namespace ce_testing {

struct ProcessResult {
    int exitCode = -1000;
    std::string out;
    std::string err;
};

// Runs `program` (a name in the folder of the built programs) with the words; `extra` holds
// NAME=value settings for its environment (replacing the inherited ones), and `wrapper` a
// program (found on PATH) with its words that runs it. Output goes through files in `scratch`.
ProcessResult RunBuiltProgram(const std::string& scratch, const std::string& program,
                              const std::vector<std::string>& words, const std::vector<std::string>& extra = {},
                              const std::vector<std::string>& wrapper = {});

}  // namespace ce_testing
