/*
 * Gives each test a fast simulated board and the means to run the built programs on it. SetUp
 * writes the board's profile into the test's state folder and names it in the environment, which
 * the programs started later inherit. They all run on that same folder, so what one process writes
 * the next can read. The remaining helpers read and write files as raw bytes and cut trace output
 * into comparable lines.
 */
#include "tool_run.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "sim/profile.h"

namespace i2c_tool_test {
namespace {

// The imx7 preset, made fast: no bus time, 1 ms write cycles, and a second EEPROM on I2C4.
std::string FastBoardText() {
    // The pacing key goes in front because in TOML a key placed after a table header would belong
    // to that table.
    std::string text = "pacing = false\n" + *sim::PresetText("imx7");
    const std::string big = "size = 4096\n";
    const std::size_t at = text.find(big);
    // Inserted straight after the size line, the first write_cycle_us still belongs to the
    // 4096-byte EEPROM; the new header then opens the 512-byte one.
    text.insert(at + big.size(),
                "write_cycle_us = 1000\n[[i2c.devices]]\nkind = \"eeprom\"\naddress = 0x54\nsize = 512\n"
                "write_cycle_us = 1000\n");
    return text;
}

}  // namespace

// Three times the 1 ms cycle, as a margin.
void ToolTest::WaitOutTheWriteCycle() { std::this_thread::sleep_for(std::chrono::milliseconds(3)); }

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> Annotations(const std::string& trace) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Only lines ended by a newline are taken, so empty output gives an empty list. A line without
    // "I2C" is kept whole and shows up in a failed comparison.
    for (std::size_t end; (end = trace.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = trace.substr(start, end - start);
        const std::size_t bus = line.find("I2C");
        lines.push_back(bus == std::string::npos ? line : line.substr(bus));
    }
    return lines;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void ToolTest::SetUp() {
    const std::string profile = PathOf("board.toml");
    WriteBytes(profile, FastBoardText());
    ::setenv("TANDREL_BOARD", profile.c_str(), 1);
    ::unsetenv("TANDREL_DEBUG");  // standard error holds only what the tools say
}

ToolRun ToolTest::Program(const std::string& program, const std::vector<std::string>& words) {
    return ce_testing::RunBuiltProgram(state_.path(), program, words);
}

}  // namespace i2c_tool_test
