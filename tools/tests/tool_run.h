// Runs the built tandrel-i2c, tandrel-board and tandrel on the test's own module: a copy of the imx7
// board without bus time (pacing = false), its EEPROMs with a short write cycle, and a 24C04
// (two 256-byte blocks, 0x54 and 0x55) beside the 24C32 on I2C4.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "built_program.h"
#include "state_dir_fixture.h"

namespace i2c_tool_test {

using ToolRun = ce_testing::ProcessResult;

class ToolTest : public ce_testing::FreshModuleTest {
protected:
    void SetUp() override;
    // tandrel-i2c with the words.
    ToolRun Tool(const std::vector<std::string>& words) { return Program("tandrel-i2c", words); }
    // tandrel-board with the words.
    ToolRun Board(const std::vector<std::string>& words) { return Program("tandrel-board", words); }
    ToolRun Program(const std::string& program, const std::vector<std::string>& words);
    // Lets an EEPROM's write cycle (1 ms here) end: a write's next process may start sooner, and
    // a busy EEPROM rightly leaves its address unacknowledged.
    static void WaitOutTheWriteCycle();
    // A file of the test's state folder.
    std::string PathOf(const std::string& name) const { return state_.path() + "/" + name; }
};

std::string ReadBytes(const std::string& path);
// The lines of tandrel-board trace without their time and process: "I2C1 lm75@48 ...".
std::vector<std::string> Annotations(const std::string& trace);
void WriteBytes(const std::string& path, const std::string& bytes);

}  // namespace i2c_tool_test
