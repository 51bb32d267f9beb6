// One instance's bus, open for the length of a command, over the I2C library: every parameter
// set with the do-not-store flag (nothing reaches the registry), every result checked, every
// failure turned into a ToolError that names its cause.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <span>
#include <string>

#include "i2c.h"

namespace i2c_tool {

// The bus options every command that touches the bus shares.
struct BusOptions {
    std::uint32_t bitRateHz = 100000;
    bool tenBit = false;
    bool fromSettings = false;  // what the command line leaves open comes from the settings file
    CLI::Option* bitRateOption = nullptr;
    CLI::Option* tenBitOption = nullptr;
};
void AddBusOptions(CLI::App* command, BusOptions& options);

// Register-address width and byte order.
struct RegisterOptions {
    unsigned bits = 8;
    bool littleEndian = false;
    CLI::Option* bitsOption = nullptr;
};
void AddRegisterOptions(CLI::App* command, RegisterOptions& options);

// How the scan asks whether an address answers.
enum class ProbeMode { Library, Quick, Read };
enum class ProbeResult { Nothing, Answered, Owned };

class Bus {
public:
    // Opens the instance with the options; `resetOnOpen` clears the bus first (the scan does).
    Bus(int instance, const BusOptions& options, bool resetOnOpen = false);
    ~Bus();
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    const std::string& name() const { return name_; }
    // The slave address (checked against the address width) for the next transfers.
    void Select(std::uint32_t address);
    // The register address sent ahead of the next transfers; bits 0 sends none.
    void SetRegister(unsigned bits, std::uint32_t reg, bool littleEndian = false);
    void Read(std::span<BYTE> bytes);
    void Write(std::span<const BYTE> bytes);
    // Whether the selected address answers; a probe that cannot be made is a ToolError.
    ProbeResult Probe(ProbeMode mode);

    // A usage error when `address` does not fit the options' address width.
    static void CheckAddress(std::uint32_t address, const BusOptions& options);

private:
    void Open(bool resetOnOpen);
    void Release();
    void Set(const WCHAR* parameter, const char* parameterName, DWORD value);
    [[noreturn]] void Failed(const char* operation);

    std::string name_;
    I2cHandle handle_ = nullptr;
    BusOptions options_;
    std::uint32_t address_ = 0;
    bool open_ = false;
};

}  // namespace i2c_tool
