// The machine's I2C adapters, from sysfs and their device nodes.
#include "sim/host_adapters.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace sim {
namespace {

// Lists the I2C adapters that sysfs shows and the clients on each, and opens, queries and
// describes their device nodes. Adapter numbers and client addresses are parsed from directory
// entry names by one strict prefix-and-digits helper, and node paths are built from the number. An
// open goes through a path descriptor whose device number is checked first, and the functions
// query by node name reuses that open. Failed opens and queries come back as message text, with
// node and account names escaped. Nothing is cached, so a lookup shows the adapters as they are at
// that moment.
constexpr char kAdapterClass[] = "/sys/class/i2c-adapter";
constexpr unsigned kI2cDevMajor = 89;  // i2c-dev's character devices
// How sysfs names a client with a 10-bit address (i2c_encode_flags_to_addr) and one that is a
// slave backend of the adapter itself.
constexpr unsigned kTenBitNameOffset = 0xA000;
// Shares no bit with kTenBitNameOffset or with a 10-bit address, so each offset can be tested by
// mask on its own.
constexpr unsigned kSlaveNameOffset = 0x1000;

struct FunctionName {
    std::uint64_t bits;
    const char* name;
};
// The row order is the order of names in HostAdapterFunctionText. The size must equal the number
// of rows: a spare entry would have no bits, pass the mask test for every adapter and hand over a
// null name.
constexpr std::array<FunctionName, 14> kFunctionNames{{
    {I2C_FUNC_I2C, "i2c"},  // plain I2C messages, repeated starts, zero-length messages
    {I2C_FUNC_10BIT_ADDR, "10-bit"},
    {I2C_FUNC_SMBUS_QUICK, "smbus-quick"},
    {I2C_FUNC_SMBUS_WRITE_BYTE, "smbus-send-byte"},
    {I2C_FUNC_SMBUS_READ_BYTE, "smbus-receive-byte"},
    {I2C_FUNC_SMBUS_WRITE_BYTE_DATA, "smbus-write-byte-data"},
    {I2C_FUNC_SMBUS_READ_BYTE_DATA, "smbus-read-byte-data"},
    {I2C_FUNC_SMBUS_WRITE_WORD_DATA, "smbus-write-word-data"},
    {I2C_FUNC_SMBUS_READ_WORD_DATA, "smbus-read-word-data"},
    {I2C_FUNC_SMBUS_WRITE_BLOCK_DATA, "smbus-block-write"},
    {I2C_FUNC_SMBUS_READ_BLOCK_DATA, "smbus-block-read"},
    {I2C_FUNC_SMBUS_WRITE_I2C_BLOCK, "smbus-i2c-block-write"},
    {I2C_FUNC_SMBUS_READ_I2C_BLOCK, "smbus-i2c-block-read"},
    {I2C_FUNC_SMBUS_PEC, "smbus-pec"},
}};

// A file that cannot be opened leaves the line empty, so an adapter whose name cannot be read is
// listed with an empty name instead of being dropped.
std::string ReadLine(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// The digits after `prefix` as a number, when the whole rest is `digits` of that base.
std::optional<unsigned> NumberAfter(const std::string& text, const std::string& prefix, int base) {
    // The `<=` also refuses a bare prefix: "i2c-" with nothing after it never reaches stoul, which
    // throws on an empty string.
    if (text.size() <= prefix.size() || text.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const std::string digits = text.substr(prefix.size());
    // stoul alone would accept signs, spaces and "0x", so each character is checked first. Eight
    // digits at most keep the value within 32 bits (ffffffff in hex), so stoul cannot overflow and
    // the cast loses nothing. "1-0050" with prefix "1-" and base 16 gives 0x50.
    if (digits.size() > 8 || !std::all_of(digits.begin(), digits.end(), [base](char c) {
            return (c >= '0' && c <= '9') || (base == 16 && c >= 'a' && c <= 'f');
        })) {
        return std::nullopt;
    }
    return static_cast<unsigned>(std::stoul(digits, nullptr, base));
}

// What the user can do about a node that would not open.
std::string Hint(int error, const struct stat& info, bool reopening) {
    if (error == EACCES || error == EPERM) {
        // Both rights are asked for because the node is opened for reading and writing; a group
        // with only one of them would not help the user.
        if ((info.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP)) {
            // An id without an entry in the group database gives null, and the message then shows
            // the bare number.
            const group* owner = ::getgrgid(info.st_gid);
            return " (membership of the group " +
                (owner ? EscapeForMessage(owner->gr_name) : std::to_string(info.st_gid)) + " that owns it is needed)";
        }
        const passwd* owner = ::getpwuid(info.st_uid);
        return " (only its owner " + (owner ? EscapeForMessage(owner->pw_name) : std::to_string(info.st_uid)) +
            " may use it: its group has no rights on it)";
    }
    // On reopening the node has already been found, so a missing path can only be the /proc one.
    if (error == ENOENT)
        return reopening ? " (it is opened through /proc/self/fd: is /proc mounted?)"
                         : " (is the adapter's driver and i2c-dev loaded?)";
    if (error == ENXIO || error == ENODEV) return " (no adapter has this number now)";
    return {};
}

}  // namespace

std::vector<HostAdapter> ListHostAdapters() {
    std::vector<HostAdapter> adapters;
    std::error_code error;
    // With an error code the iterator does not throw when the class folder is missing: the loop
    // has no entries and the list stays empty.
    for (const auto& entry : std::filesystem::directory_iterator(kAdapterClass, error)) {
        std::optional<unsigned> number = NumberAfter(entry.path().filename().string(), "i2c-", 10);
        if (!number) continue;
        adapters.push_back({*number, ReadLine(entry.path() / "name"), "/dev/i2c-" + std::to_string(*number)});
    }
    // Directory order is unspecified. Sorting by number, not by text, puts i2c-2 before i2c-10,
    // and HostAdapterNode relies on the order when names repeat.
    std::sort(adapters.begin(), adapters.end(),
              [](const HostAdapter& a, const HostAdapter& b) { return a.number < b.number; });
    return adapters;
}

std::optional<HostAdapter> FindHostAdapter(unsigned number) {
    const std::filesystem::path entry = std::filesystem::path(kAdapterClass) / ("i2c-" + std::to_string(number));
    std::error_code error;
    // An entry that cannot be examined counts as absent, just like one that is not there.
    if (!std::filesystem::exists(entry, error)) return std::nullopt;
    return HostAdapter{number, ReadLine(entry / "name"), "/dev/i2c-" + std::to_string(number)};
}

std::vector<HostAdapterClient> HostAdapterClients(unsigned number) {
    std::vector<HostAdapterClient> clients;
    const std::string prefix = std::to_string(number) + "-";
    std::error_code error;
    const std::filesystem::path adapter = std::filesystem::path(kAdapterClass) / ("i2c-" + std::to_string(number));
    for (const auto& entry : std::filesystem::directory_iterator(adapter, error)) {
        std::optional<unsigned> name = NumberAfter(entry.path().filename().string(), prefix, 16);
        // Entries that are not clients fail the name pattern. A slave backend is the adapter's own
        // address, not a device on its bus: "1-1064" has the 0x1000 bit and is skipped.
        if (!name || (*name & kSlaveNameOffset) != 0) continue;
        HostAdapterClient client;
        // Both bits of the offset must be set. "1-a150" is 0xA150, a 10-bit client at 0x150;
        // "1-0050" is a 7-bit client at 0x50.
        client.tenBit = (*name & kTenBitNameOffset) == kTenBitNameOffset;
        client.address = *name & (client.tenBit ? 0x3FFu : 0x7Fu);
        std::error_code noDriver;
        // The link is there only while a driver is bound; the last part of its target is the
        // driver's name. Without it the client is still listed, with the driver left unset.
        const std::filesystem::path driver = std::filesystem::read_symlink(entry.path() / "driver", noDriver);
        if (!noDriver) client.driver = driver.filename().string();
        clients.push_back(client);
    }
    std::sort(clients.begin(), clients.end(),
              [](const HostAdapterClient& a, const HostAdapterClient& b) { return a.address < b.address; });
    return clients;
}

std::optional<std::string> HostAdapterNode(const std::string& adapter) {
    // A path is returned as it is, without a look at whether it exists; OpenI2cDevNode and
    // DescribeHostBus do that check.
    if (!adapter.empty() && adapter[0] == '/') return adapter;
    for (const HostAdapter& host : ListHostAdapters()) {
        // The match is exact. When several adapters share a name, the lowest number wins, because
        // the list is sorted.
        if (host.name == adapter) return host.node;
    }
    return std::nullopt;
}

// On success the caller owns the returned descriptor and `number` is set; on failure the result is
// -1, `number` is untouched and `failure` tells why. Its first field is true only when the node
// exists but is not one of i2c-dev's.
int OpenI2cDevNode(const std::string& node, unsigned& number, NodeOpenFailure& failure) {
    const std::string shown = EscapeForMessage(node);
    // A path descriptor opens no device; the node is opened through it once it is known to be
    // one of i2c-dev's, so a file put in its place in between is never opened.
    int path = ::open(node.c_str(), O_PATH | O_CLOEXEC);
    struct stat info {};
    if (path < 0 || ::fstat(path, &info) != 0) {
        failure = {false, errno, "cannot open " + shown + ": " + std::strerror(errno)};
        // Only a missing node gets a hint here: when the open failed, `info` is still all zeros,
        // so a hint about rights would name the wrong owner.
        if (failure.errorNumber == ENOENT) failure.text += Hint(ENOENT, info, false);
        if (path >= 0) ::close(path);
        return -1;
    }
    if (!S_ISCHR(info.st_mode) || major(info.st_rdev) != kI2cDevMajor) {
        ::close(path);
        failure = {true, ENODEV,
                   shown + " is no I2C adapter (not a character device of i2c-dev, major 89); not opened"};
        return -1;
    }
    char self[48];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", path);
    // This is the open that checks the rights on the node and reaches the driver, so missing
    // permissions show up here and not at the path descriptor.
    int fd = ::open(self, O_RDWR | O_CLOEXEC | O_NOCTTY);
    // Kept before close, which may change errno.
    const int error = errno;
    ::close(path);
    if (fd < 0) {
        failure = {false, error, "cannot open " + shown + ": " + std::strerror(error) + Hint(error, info, true)};
        return -1;
    }
    // Taken from the device itself and not from the path, so a symbolic link or a renamed node
    // still gives the right adapter.
    number = minor(info.st_rdev);
    return fd;
}

// The descriptor stays the caller's, open on success and failure alike; `error` is written only on
// failure.
std::optional<std::uint64_t> HostAdapterFunctions(int fd, const std::string& node, std::string& error) {
    unsigned long functions = 0;
    if (::ioctl(fd, I2C_FUNCS, &functions) < 0) {
        error = EscapeForMessage(node) + " does not tell what it can carry (I2C_FUNCS: " + std::strerror(errno) + ")";
        return std::nullopt;
    }
    return functions;
}

std::optional<std::uint64_t> HostAdapterFunctions(const std::string& node, std::string& error) {
    NodeOpenFailure failure;
    unsigned number = 0;
    // The descriptor lives only for this one query. Failures of the open and of the query both
    // reach the caller through `error`.
    int fd = OpenI2cDevNode(node, number, failure);
    if (fd < 0) {
        error = failure.text;
        return std::nullopt;
    }
    std::optional<std::uint64_t> functions = HostAdapterFunctions(fd, node, error);
    ::close(fd);
    return functions;
}

std::string HostAdapterFunctionText(std::uint64_t functions) {
    std::string text;
    for (const FunctionName& function : kFunctionNames) {
        // All bits of an entry must be present. An adapter with only I2C_FUNC_I2C and
        // I2C_FUNC_SMBUS_PEC gives "i2c smbus-pec".
        if ((functions & function.bits) != function.bits) continue;
        if (!text.empty()) text += ' ';
        text += function.name;
    }
    return text.empty() ? "none" : text;
}

std::optional<std::uint32_t> HostAdapterBitRateHz(unsigned number) {
    std::ifstream file(std::string(kAdapterClass) + "/i2c-" + std::to_string(number) +
                           "/device/of_node/clock-frequency",
                       std::ios::binary);
    unsigned char bytes[4];
    // No such property, as on a machine without a device tree, or fewer than four bytes means the
    // rate is unknown.
    if (!file.read(reinterpret_cast<char*>(bytes), 4)) return std::nullopt;
    // Device tree cells are big-endian whatever the processor is: 00 06 1A 80 is 0x00061A80, or
    // 400000 Hz.
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

std::string DescribeHostBus(const std::string& adapter) {
    std::optional<std::string> node = HostAdapterNode(adapter);
    if (!node)
        return "the machine's adapter named \"" + EscapeForMessage(adapter) + "\" (no adapter has that name now)";
    std::string text = "the machine's adapter " + EscapeForMessage(*node);
    struct stat info {};
    // The same test as in OpenI2cDevNode, but through stat, so describing a bus never opens the
    // device.
    if (::stat(node->c_str(), &info) != 0 || !S_ISCHR(info.st_mode) || major(info.st_rdev) != kI2cDevMajor) {
        return text + " (no such adapter now)";
    }
    const unsigned number = minor(info.st_rdev);
    if (std::optional<HostAdapter> known = FindHostAdapter(number))
        text += " (\"" + EscapeForMessage(known->name) + "\")";
    std::optional<std::uint32_t> rate = HostAdapterBitRateHz(number);
    return text +
        (rate ? ", " + std::to_string(*rate) + " Hz as its driver sets it"
              : ", at the rate its driver sets (the kernel does not tell it)");
}

std::string EscapeForMessage(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    // Unsigned, so that a byte from 0x80 up compares and prints as 80 to FF and not as a negative
    // number.
    for (unsigned char c : text) {
        // Doubling the backslash keeps the result unambiguous: a newline becomes \x0A, while a
        // typed \x0A becomes \\x0A.
        if (c == '\\') {
            shown += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            shown += static_cast<char>(c);
        } else {
            // Backslash, x, two digits and the terminating null.
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02X", c);
            shown += code;
        }
    }
    return shown;
}

}  // namespace sim
