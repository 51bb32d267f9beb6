// The machine's I2C adapters, from sysfs and their device nodes.
#include "sim/host_adapters.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace sim {
namespace {

constexpr char kAdapterClass[] = "/sys/class/i2c-adapter";

struct FunctionName {
    std::uint64_t bits;
    const char* name;
};
// The order here is the order of the names in HostAdapterFunctionText.
constexpr std::array<FunctionName, 8> kFunctionNames{{
    {I2C_FUNC_I2C, "i2c"},  // plain I2C messages, repeated starts, zero-length messages
    {I2C_FUNC_10BIT_ADDR, "10-bit"},
    {I2C_FUNC_SMBUS_QUICK, "smbus-quick"},  // zero-length writes on an SMBus-only adapter
    {I2C_FUNC_SMBUS_BYTE, "smbus-byte"},
    {I2C_FUNC_SMBUS_BYTE_DATA, "smbus-byte-data"},
    {I2C_FUNC_SMBUS_WORD_DATA, "smbus-word-data"},
    {I2C_FUNC_SMBUS_BLOCK_DATA, "smbus-block"},
    {I2C_FUNC_SMBUS_I2C_BLOCK, "smbus-i2c-block"},
}};

}  // namespace

std::vector<HostAdapter> ListHostAdapters() {
    std::vector<HostAdapter> adapters;
    std::error_code error;
    // With the error code passed in, a missing folder gives an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(kAdapterClass, error)) {
        const std::string base = entry.path().filename().string();
        // The length check refuses a bare "i2c-", whose empty rest would pass the digit test
        // below.
        if (base.rfind("i2c-", 0) != 0 || base.size() == 4) continue;
        if (!std::all_of(base.begin() + 4, base.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        HostAdapter adapter;
        adapter.number = static_cast<unsigned>(std::stoul(base.substr(4)));
        std::ifstream name(entry.path() / "name");
        std::getline(name, adapter.name);
        adapter.node = "/dev/" + base;
        adapters.push_back(adapter);
    }
    // Directory order is unspecified. Sorting by number puts i2c-2 before i2c-10, which sorting by
    // text would not.
    std::sort(adapters.begin(), adapters.end(), [](const HostAdapter& a, const HostAdapter& b) { return a.number < b.number; });
    return adapters;
}

// Anything with a slash is taken as a device path and returned unchecked. Otherwise it must equal
// an adapter's sysfs name exactly; if several share the name, the lowest number wins.
std::optional<std::string> HostAdapterNode(const std::string& adapter) {
    if (adapter.find('/') != std::string::npos) return adapter;
    for (const HostAdapter& host : ListHostAdapters()) {
        if (host.name == adapter) return host.node;
    }
    return std::nullopt;
}

// Opens the node only for the query. A failure of either the open or the ioctl gives nullopt, with
// the system's message in error.
std::optional<std::uint64_t> HostAdapterFunctions(const std::string& node, std::string& error) {
    int fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    unsigned long functions = 0;
    int result = ::ioctl(fd, I2C_FUNCS, &functions);
    // Saved at once, because close may overwrite errno.
    int savedErrno = errno;
    ::close(fd);
    if (result < 0) {
        error = std::strerror(savedErrno);
        return std::nullopt;
    }
    return functions;
}

std::string HostAdapterFunctionText(std::uint64_t functions) {
    std::string text;
    for (const FunctionName& function : kFunctionNames) {
        // Some masks combine a read and a write bit, as smbus-byte does, so all bits of a mask
        // must be present. An adapter that can only read bytes is not listed with it.
        if ((functions & function.bits) != function.bits) continue;
        if (!text.empty()) text += ' ';
        text += function.name;
    }
    return text.empty() ? "none" : text;
}

}  // namespace sim
