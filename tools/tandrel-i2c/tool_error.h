// How the tool ends: exit codes, and the one line on standard error that says why.
#pragma once

#include <stdexcept>
#include <string>

namespace i2c_tool {

enum ExitCode : int { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

// Thrown where a command cannot go on; main prints "tandrel-i2c: <message>" and exits with
// `code`. Usage and configuration errors are raised before anything goes on the bus.
class ToolError : public std::runtime_error {
public:
    ToolError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

[[noreturn]] inline void UsageError(const std::string& message) { throw ToolError(kExitUsage, message); }
[[noreturn]] inline void TransferError(const std::string& message) { throw ToolError(kExitFailed, message); }

}  // namespace i2c_tool
