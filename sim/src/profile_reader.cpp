// Reading and checking board profiles. The only file that sees toml++ (it is heavy to compile).
#include <toml++/toml.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <set>
#include <sstream>
#include <utility>

#include "sim/i2c_bus_state.h"
#include "sim/profile.h"
#include "host_profile.h"
#include "profile_text.h"
#include "tegra_i2c_places.h"

namespace sim {
namespace {

// A refusal: the first problem found ends the reading.
struct ProfileError {
    // Line in the profile text that the message points at: the offending value if there is one,
    // else the table that lacks it.
    int line;
    // Full path of the key as KeyPath() builds it, for example i2c[0].devices[2].address.
    std::string key;
    std::string problem;
};

// The prefix is literal text because std::showbase combined with std::uppercase would print 0X.
// Hex(0x3ff) gives 0x3FF.
std::string Hex(std::uint64_t value) {
    std::ostringstream out;
    out << "0x" << std::uppercase << std::hex << value;
    return out.str();
}

// A value or key of the profile as a message echoes it: cut to a readable length (a value may be
// megabytes long), at a character boundary.
std::string Cut(std::string_view text, std::size_t shown = 64) {
    if (text.size() <= shown) return std::string(text);
    // text[cut] is the first byte to be dropped. If it is a UTF-8 continuation byte (10xxxxxx),
    // the cut would split a character, so it moves back to the lead byte. With a three-byte
    // character at 63 to 65, cut goes from 64 to 63 and the whole character is left out.
    std::size_t cut = shown;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "...";
}
std::string Echo(std::string_view value) { return "\"" + Cut(value) + "\""; }

// The position comes from the parser, so it refers to the text that was handed to toml::parse.
int LineOf(const toml::node& node) { return static_cast<int>(node.source().begin.line); }

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes must be compared first: this form of std::equal reads as many characters of b as a
    // has and would run past a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter because std::tolower is undefined for negative values, which a
               // plain char gives for non-ASCII bytes where it is signed.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// One table of the profile: typed look-ups that remember which keys were used, so that every
// key left over is reported as unknown.
class TableReader {
public:
    TableReader(const toml::table& table, std::string path) : table_(table), path_(std::move(path)) {}

    // The typed look-ups below come through here, which is what marks a key as known, whether it
    // is present or not. Asking again for the same key is harmless, and callers do so to get the
    // node whose line an error should name.
    const toml::node* Node(std::string_view key) {
        used_.insert(std::string(key));
        return table_.get(key);
    }
    // At the root the path is empty and the key stands alone (main_id); below it a dot joins the
    // two (ram.size).
    std::string KeyPath(std::string_view key) const {
        return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
    }
    int line() const { return LineOf(table_); }
    const std::string& path() const { return path_; }

    // Throws, so nothing after a call to it runs. Pass a null node for a missing key: the message
    // then names the line of the enclosing table, as the key has none of its own.
    [[noreturn]] void Fail(std::string_view key, const toml::node* node, std::string problem) const {
        throw ProfileError{node ? LineOf(*node) : line(), KeyPath(key), std::move(problem)};
    }

    // Integers in [low, high]; absent keys keep `out`.
    template <typename T>
    bool Integer(std::string_view key, T& out, std::int64_t low, std::int64_t high) {
        const toml::node* node = Node(key);
        if (!node) return false;
        // The cast happens after the range check, so a caller must pass limits that fit T; a wider
        // range would let a value be truncated without a message.
        out = static_cast<T>(CheckedInteger(key, *node, low, high));
        return true;
    }
    // For keys without a usable default. A value that is present but wrong has already been
    // refused inside Integer(), so false here means the key is absent.
    template <typename T>
    void RequiredInteger(std::string_view key, T& out, std::int64_t low, std::int64_t high) {
        if (!Integer(key, out, low, high)) Fail(key, nullptr, "missing (an integer is required)");
    }
    // Takes the node and not just the key, so that elements of an array can be checked too: the
    // message shows the key of the array with the line of the element.
    std::int64_t CheckedInteger(std::string_view key, const toml::node& node, std::int64_t low,
                                std::int64_t high) const {
        if (!node.is_integer()) Fail(key, &node, "must be an integer");
        const std::int64_t value = node.as_integer()->get();
        if (value < low || value > high) {
            Fail(key, &node, Describe(value) + " is out of range (" + Describe(low) + " to " + Describe(high) + ")");
        }
        return value;
    }
    // A false result means the key is absent and out is untouched; the value itself is delivered
    // through out. String() and Number() follow the same rule.
    bool Bool(std::string_view key, bool& out) {
        const toml::node* node = Node(key);
        if (!node) return false;
        if (!node->is_boolean()) Fail(key, node, "must be true or false");
        out = node->as_boolean()->get();
        return true;
    }
    bool String(std::string_view key, std::string& out) {
        const toml::node* node = Node(key);
        if (!node) return false;
        if (!node->is_string()) Fail(key, node, "must be a string");
        out = node->as_string()->get();
        return true;
    }
    std::string RequiredString(std::string_view key) {
        std::string value;
        if (!String(key, value)) Fail(key, nullptr, "missing (a string is required)");
        // Node() is asked again so that the message carries the line of the empty string and not
        // that of the table.
        if (value.empty()) Fail(key, Node(key), "must not be empty");
        return value;
    }
    bool Number(std::string_view key, double& out, double low, double high) {
        const toml::node* node = Node(key);
        if (!node) return false;
        // TOML tells 25 from 25.0, so both types are accepted and a whole number needs no decimal
        // point.
        if (node->is_integer())
            out = static_cast<double>(node->as_integer()->get());
        else if (node->is_floating_point())
            out = node->as_floating_point()->get();
        else
            Fail(key, node, "must be a number");
        // Written as a negated range test so that nan, which TOML allows, is refused as well:
        // comparisons with it are false, whereas out < low || out > high would let it through.
        if (!(out >= low && out <= high)) {
            Fail(key, node,
                 std::to_string(out) + " is out of range (" + std::to_string(low) + " to " + std::to_string(high) +
                     ")");
        }
        return true;
    }
    // One of `names` (their position is returned); absent keys give -1.
    int Choice(std::string_view key, std::initializer_list<std::string_view> names) {
        const toml::node* node = Node(key);
        if (!node) return -1;
        if (!node->is_string()) Fail(key, node, "must be a string");
        const std::string& value = node->as_string()->get();
        int position = 0;
        // Collects the names already compared, for the message. When the loop ends without a match
        // it holds the whole list, with a comma before each name but the first.
        std::string list;
        for (auto name : names) {
            // Callers cast this position to an enumeration, so the order of the names they pass
            // must match the order of its values. Inserting a name in the middle would shift the
            // meaning of those after it.
            if (value == name) return position;
            list += (position++ ? ", " : "") + std::string("\"") + std::string(name) + "\"";
        }
        Fail(key, node, Echo(value) + " is not one of " + list);
    }
    // The result points into the parsed document and is valid as long as that is; null means the
    // key is absent, while an empty array is returned as such.
    const toml::array* Array(std::string_view key) {
        const toml::node* node = Node(key);
        if (!node) return nullptr;
        if (!node->is_array()) Fail(key, node, "must be an array");
        return node->as_array();
    }
    // [[key]] tables; a plain table or anything else is refused.
    std::vector<std::pair<const toml::table*, std::string>> Tables(std::string_view key) {
        std::vector<std::pair<const toml::table*, std::string>> tables;
        const toml::node* node = Node(key);
        if (!node) return tables;
        // toml++ does not count an empty array as an array of tables, so without this line a
        // profile saying devices = [] would be refused.
        if (node->is_array() && node->as_array()->empty()) return tables;
        if (!node->is_array_of_tables()) Fail(key, node, "must be a list of tables ([[...]] sections)");
        std::size_t index = 0;
        for (const toml::node& element : *node->as_array()) {
            // Indexes start at 0, so the second device of the first controller is
            // i2c[0].devices[1]. The table pointers stay owned by the parsed document.
            tables.emplace_back(element.as_table(), KeyPath(key) + "[" + std::to_string(index++) + "]");
        }
        return tables;
    }
    const toml::table* Table(std::string_view key) {
        const toml::node* node = Node(key);
        if (!node) return nullptr;
        if (!node->is_table()) Fail(key, node, "must be a table ([" + KeyPath(key) + "])");
        return node->as_table();
    }

    // Every key the reader did not ask for is unknown.
    void Finish() const {
        // Call this after the last look-up, since a key not yet asked for counts as unknown. That
        // also catches keys that belong to another kind: size on an lm75 device is refused because
        // ReadDevice() asks for it on an EEPROM but not there.
        for (auto&& [key, node] : table_) {
            if (!used_.count(std::string(key.str()))) {
                // The key text comes from the file and can be of any length, hence Cut(). The line
                // is that of the key itself.
                throw ProfileError{static_cast<int>(key.source().begin.line), KeyPath(Cut(key.str())), "unknown key"};
            }
        }
    }

private:
    // Small numbers read best in decimal, larger ones (addresses, masks) in hex: 255 stays 255,
    // 256 becomes 0x100 and -256 becomes -0x100.
    static std::string Describe(std::int64_t value) {
        return value > 255 || value < -255
            ? (value < 0 ? "-" + Hex(static_cast<std::uint64_t>(-value)) : Hex(static_cast<std::uint64_t>(value)))
            : std::to_string(value);
    }

    // Held by reference: the parsed document must outlive the reader.
    const toml::table& table_;
    std::string path_;
    // Keys asked for so far, including those the table does not have; Finish() compares the table
    // against this set.
    std::set<std::string> used_;
};

// value & (value - 1) clears the lowest set bit, so nothing remains when there was just one. 4096
// & 4095 is 0, but 96 & 95 is 64. Zero has no bit set and is excluded separately.
bool IsPowerOfTwo(std::uint64_t value) { return value != 0 && (value & (value - 1)) == 0; }

// The size is read first because the defaults for address width and page size are derived from it.
// The keys read later override those defaults, so moving the size down would overwrite what the
// profile says.
void ReadEeprom(TableReader& reader, EepromConfig& eeprom) {
    reader.Integer("size", eeprom.sizeBytes, 128, 65536);
    if (!IsPowerOfTwo(eeprom.sizeBytes))
        reader.Fail("size", reader.Node("size"), std::to_string(eeprom.sizeBytes) + " is not a power of two");
    // Taken from the size for now; address_bytes and page_size replace these two values when they
    // are present.
    eeprom.addressBytes = EepromOfSize(eeprom.sizeBytes).addressBytes;
    eeprom.pageBytes = EepromOfSize(eeprom.sizeBytes).pageBytes;
    reader.Integer("address_bytes", eeprom.addressBytes, 1, 2);
    // One byte selects among 256 cells, and 2048 bytes are eight such blocks, the most that is
    // accepted here. The test follows the override, so it also refuses a large device whose
    // profile forces address_bytes = 1.
    if (eeprom.addressBytes == 1 && eeprom.sizeBytes > 2048) {
        reader.Fail("size", reader.Node("size"),
                    std::to_string(eeprom.sizeBytes) + " bytes need two address bytes (one reaches 2048)");
    }
    reader.Integer("page_size", eeprom.pageBytes, 1, 256);
    // Checks the value in effect, derived or given. The range allows 256, which a 128-byte device
    // cannot have, hence the comparison with the size.
    if (!IsPowerOfTwo(eeprom.pageBytes) || eeprom.pageBytes > eeprom.sizeBytes) {
        reader.Fail("page_size", reader.Node("page_size"),
                    std::to_string(eeprom.pageBytes) + " must be a power of two no larger than the size");
    }
    reader.Integer("write_cycle_us", eeprom.writeCycleUs, 0, 100000);
}

void ReadRegisterFile(TableReader& reader, RegisterFileConfig& registers) {
    reader.Integer("fill", registers.fill, 0, 255);
    if (const toml::array* values = reader.Array("values")) {
        if (values->size() > 256) reader.Fail("values", reader.Node("values"), "holds more than 256 registers");
        for (const toml::node& value : *values) {
            // Each element is checked on its own, so a bad value is reported with its own line
            // even in an array spread over many lines. Fewer than 256 values are fine.
            registers.initial.push_back(static_cast<std::uint8_t>(reader.CheckedInteger("values", value, 0, 255)));
        }
    }
}

// Reads the kind first, as it decides which other keys are legal. The caller must run Finish()
// afterwards to have the keys of other kinds refused.
I2cDeviceConfig ReadDevice(TableReader& reader) {
    I2cDeviceConfig device;
    device.line = reader.line();
    const int kind = reader.Choice("kind", {"eeprom", "lm75", "ds1307", "regfile"});
    if (kind < 0) reader.Fail("kind", nullptr, "missing (\"eeprom\", \"lm75\", \"ds1307\" or \"regfile\")");
    // The names given to Choice() above must stay in the order of I2cDeviceKind.
    device.kind = static_cast<I2cDeviceKind>(kind);
    reader.String("name", device.name);
    reader.Bool("ten_bit", device.tenBitAddress);
    reader.Bool("allow_reserved", device.allowReserved);
    switch (device.kind) {
        case I2cDeviceKind::Eeprom: ReadEeprom(reader, device.eeprom); break;
        case I2cDeviceKind::Lm75: reader.Number("temperature", device.lm75.temperatureC, -55.0, 125.0); break;
        case I2cDeviceKind::Ds1307: reader.Bool("running", device.rtc.running); break;
        case I2cDeviceKind::RegisterFile: ReadRegisterFile(reader, device.registerFile); break;
    }

    // Ten-bit addresses leave here: the reserved ranges and the multiple-of-span rule below are
    // applied to seven-bit addresses.
    if (device.tenBitAddress) {
        reader.RequiredInteger("address", device.address, 0, 0x3FF);
        return device;
    }
    reader.RequiredInteger("address", device.address, 0, 0x7F);
    const unsigned span = device.AddressSpan();
    // Last address the device answers: a span of 8 at 0x50 ends at 0x57.
    const unsigned last = device.address + span - 1;
    // The whole span has to stay in the free range, not just its start. A span of 8 fits at 0x70,
    // where it ends at 0x77, but a start of 0x78 is refused unless allow_reserved is set.
    if (!device.allowReserved && (device.address < 0x08 || last > 0x77)) {
        reader.Fail("address", reader.Node("address"),
                    Hex(device.address) + (span > 1 ? " (answering up to " + Hex(last) + ")" : std::string()) +
                        " is a reserved address (0x08 to 0x77 are free; allow_reserved = true to use it)");
    }
    // Holds even with allow_reserved. A span of 8 may start at 0x50 but not at 0x52, as 0x52 % 8
    // is 2. With a span of 1 neither condition can be true, because the address was limited to
    // 0x7F above.
    if (last > 0x7F || device.address % span != 0) {
        reader.Fail("address", reader.Node("address"),
                    Hex(device.address) + " cannot hold an EEPROM answering " + std::to_string(span) +
                        " addresses (the address must be a multiple of " + std::to_string(span) + ")");
    }
    return device;
}

// Needs a controller whose devices have been read already, because a fault may name one of them by
// address.
I2cFaultConfig ReadFault(TableReader& reader, const I2cControllerConfig& controller) {
    I2cFaultConfig fault;
    fault.line = reader.line();
    const int kind =
        reader.Choice("kind", {"hold-sda-until-clocks", "nack-after-bytes", "arbitration-loss", "line-stuck-low"});
    if (kind < 0) {
        reader.Fail(
            "kind", nullptr,
            "missing (\"hold-sda-until-clocks\", \"nack-after-bytes\", \"arbitration-loss\" or \"line-stuck-low\")");
    }
    fault.kind = static_cast<I2cFaultKind>(kind);
    switch (fault.kind) {
        case I2cFaultKind::HoldSdaUntilClocks: {
            // The key takes two types, so the node is looked at before a typed look-up is chosen.
            // Anything but a string, including an absent key, goes to RequiredInteger(), which
            // words the refusal.
            const toml::node* clocks = reader.Node("clocks");
            if (clocks && clocks->is_string()) {
                if (clocks->as_string()->get() != "forever")
                    reader.Fail("clocks", clocks, "must be a count or \"forever\"");
                // The count keeps its default in this case, so the flag has to be tested before
                // the count is used.
                fault.forever = true;
            } else {
                reader.RequiredInteger("clocks", fault.count, 1, 1000000);
            }
            break;
        }
        // Zero is a valid count here, unlike for clocks and transfers, which start at 1.
        case I2cFaultKind::NackAfterBytes: reader.RequiredInteger("bytes", fault.count, 0, 65535); break;
        case I2cFaultKind::ArbitrationLoss: reader.RequiredInteger("transfers", fault.count, 1, 65535); break;
        case I2cFaultKind::LineStuckLow: {
            const int line = reader.Choice("line", {"scl", "sda"});
            if (line < 0) reader.Fail("line", nullptr, "missing (\"scl\" or \"sda\")");
            fault.stuckLine = static_cast<I2cLine>(line);
            break;
        }
    }
    const bool wrapsDevice =
        fault.kind == I2cFaultKind::HoldSdaUntilClocks || fault.kind == I2cFaultKind::NackAfterBytes;
    std::uint16_t address = 0;
    // For the other two kinds the address is not even looked up, so Finish() reports such a key as
    // unknown instead of ignoring it.
    if (wrapsDevice && reader.Integer("address", address, 0, 0x3FF)) {
        const bool known =
            std::any_of(controller.devices.begin(), controller.devices.end(), [&](const I2cDeviceConfig& d) {
                // Any address within the span of a device names it: with a device at 0x50
                // answering eight addresses, 0x53 is accepted and 0x58 is not.
                return address >= d.address && address < d.address + d.AddressSpan();
            });
        if (!known)
            reader.Fail("address", reader.Node("address"), Hex(address) + " names no device of " + controller.name);
        // Stored as written, which may be an address inside the span and not the first one of the
        // device.
        fault.address = address;
    } else if (fault.kind == I2cFaultKind::NackAfterBytes) {
        // Reached when nack-after-bytes has no address. For hold-sda-until-clocks the address is
        // optional, and leaving it out keeps the default of the field.
        reader.Fail("address", nullptr, "missing (the device that stops acknowledging)");
    }
    return fault;
}

// Two devices of one controller answering one address.
void CheckAddressesDistinct(const I2cControllerConfig& controller, const std::string& path) {
    for (std::size_t i = 0; i < controller.devices.size(); ++i) {
        // j stays below i, so a pair is compared once and the later device in the file is the one
        // reported, with the line of the earlier one in the message.
        for (std::size_t j = 0; j < i; ++j) {
            const auto& a = controller.devices[i];
            const auto& b = controller.devices[j];
            // Seven-bit and ten-bit addresses are separate spaces on the bus, so both kinds may
            // use 0x50.
            if (a.tenBitAddress != b.tenBitAddress) continue;
            // Overlap test on half-open ranges. A span of 8 at 0x50 covers 0x50 up to but not
            // including 0x58: a second device at 0x57 collides, one at 0x58 does not.
            if (a.address < b.address + b.AddressSpan() && b.address < a.address + a.AddressSpan()) {
                throw ProfileError{a.line, path + ".devices[" + std::to_string(i) + "].address",
                                   Hex(a.address) + " is taken by the device of line " + std::to_string(b.line)};
            }
        }
    }
}

// A register-level controller of a Tegra board sits where the SoC has one, and interrupts on its
// line: anything else would never answer.
void CheckTegraController(TableReader& reader, const I2cControllerConfig& controller) {
    // The caller asks for this check when the profile has [tegra_clocks] and the controller has a
    // register base other than 0.
    const TegraI2cPlace* place = TegraI2cPlaceAt(controller.registerBase);
    if (!place) {
        std::string bases;
        for (const TegraI2cPlace& p : TegraI2cPlaces()) bases += (bases.empty() ? "" : ", ") + Hex(p.base);
        reader.Fail("register_base", reader.Node("register_base"),
                    Hex(controller.registerBase) + " is no I2C controller of the Tegra (" + bases + ")");
    }
    if (controller.irq == place->irq) return;
    // Null when the profile leaves irq out. The value compared above was then the default, so the
    // message says missing instead of blaming a number the profile does not contain.
    const toml::node* irq = reader.Node("irq");
    const std::string wanted =
        "the Tegra I2C controller at " + Hex(controller.registerBase) + " interrupts on " + std::to_string(place->irq);
    reader.Fail("irq", irq,
                irq ? std::to_string(controller.irq) + " is not its interrupt (" + wanted + ")"
                    : "missing (" + wanted + ")");
}

// Controller names end up in file names (eeprom-<controller>-50.bin): plain names only.
bool IsPlainName(std::string_view name) {
    // Spelt-out ranges keep the answer independent of the locale, which std::isalnum would follow.
    // An empty name would pass here; RequiredString() has refused it before.
    return name.size() <= 32 && std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                   c == '-';
           });
}

// The order of the lists matters: faults refer to devices, so devices come first. The reader is
// left unfinished because ReadProfile() may still query it, and it calls Finish() itself.
I2cControllerConfig ReadController(TableReader& reader, bool boardPacing) {
    I2cControllerConfig controller;
    controller.line = reader.line();
    controller.name = reader.RequiredString("name");
    if (!IsPlainName(controller.name))
        reader.Fail("name", reader.Node("name"),
                    Echo(controller.name) + " is not a plain name (at most 32 letters, digits, - and _)");
    reader.RequiredInteger("index", controller.index, 0, 15);
    reader.Integer("bit_rate", controller.bitRateHz, 1000, 5000000);
    // The setting of the board is the default and the controller's own pacing key overrides it.
    controller.pacing = boardPacing;
    reader.Bool("pacing", controller.pacing);
    // A base of 0 counts as no register base: ReadProfile() skips the Tegra and duplicate checks
    // for it.
    reader.Integer("register_base", controller.registerBase, 0, 0xFFFFF000);
    reader.Integer("irq", controller.irq, 0, 1023);
    reader.String("adapter", controller.adapter);
    for (auto& [table, path] : reader.Tables("devices")) {
        // Tested before the device is added, so exactly kI2cMaxSlaves devices are accepted and the
        // message names the first table beyond them.
        if (controller.devices.size() == kI2cMaxSlaves) {
            throw ProfileError{LineOf(*table), path, "at most " + std::to_string(kI2cMaxSlaves) + " devices on a bus"};
        }
        TableReader deviceReader(*table, path);
        controller.devices.push_back(ReadDevice(deviceReader));
        deviceReader.Finish();
    }
    // Runs once the list is complete, as it compares the devices pairwise.
    CheckAddressesDistinct(controller, reader.path());
    if (!controller.adapter.empty() && !controller.devices.empty()) {
        throw ProfileError{controller.devices.front().line, reader.path() + ".devices",
                           "a controller on a host adapter has no simulated devices"};
    }
    for (auto& [table, path] : reader.Tables("faults")) {
        // Inside the loop, so the refusal carries the line and path of the first fault; a
        // controller with an adapter and no faults passes.
        if (!controller.adapter.empty()) {
            throw ProfileError{static_cast<int>(table->source().begin.line), path,
                               "a controller on a host adapter has no simulated faults"};
        }
        TableReader faultReader(*table, path);
        controller.faults.push_back(ReadFault(faultReader, controller));
        faultReader.Finish();
    }
    for (auto& [table, path] : reader.Tables("pads")) {
        TableReader padReader(*table, path);
        I2cPadConfig pad;
        pad.line = padReader.line();
        // A wrong name has been refused inside Choice(), so a negative result means the key is
        // absent.
        const int signal = padReader.Choice("line", {"scl", "sda"});
        if (signal < 0)
            padReader.Fail("line", padReader.Node("line"), "missing (scl or sda is required)");
        else
            pad.signal = static_cast<I2cLine>(signal);
        padReader.RequiredInteger("gpio", pad.gpio, 0, 223);
        padReader.RequiredInteger("mode", pad.mode, 0, 15);
        padReader.Bool("boot", pad.boot);
        padReader.Integer("pin", pad.pin, 0, 0xFFFF);
        padReader.Finish();
        controller.pads.push_back(pad);
    }
    return controller;
}

// Must run after the i2c tables are stored in the profile, because the controller is looked up
// there by name.
BusDriverConfig ReadBusDriver(TableReader& reader, const Profile& profile) {
    BusDriverConfig driver;
    driver.line = reader.line();
    driver.controller = reader.RequiredString("controller");
    if (!profile.FindController(driver.controller)) {
        reader.Fail("controller", reader.Node("controller"),
                    Echo(driver.controller) + " is no I2C controller of this board");
    }
    driver.dll = reader.RequiredString("dll");
    // Reads a pin with its function: both or neither. The optionals stay empty when the keys are
    // absent, so a pin number of 0 remains distinct from no pin.
    const auto readPair = [&](std::string_view pinKey, std::string_view afKey, std::optional<std::uint32_t>& pin,
                              std::optional<std::uint32_t>& af) {
        std::uint32_t value = 0;
        if (reader.Integer(pinKey, value, 0, 0xFFFF)) pin = value;
        if (reader.Integer(afKey, value, 0, 15)) af = value;
        // Names the half that is missing: scl_pin without scl_af is reported as scl_af, and the
        // other way round.
        if (pin.has_value() != af.has_value())
            reader.Fail(pin ? afKey : pinKey, nullptr, "missing (a pin needs its function)");
    };
    readPair("scl_pin", "scl_af", driver.sclPin, driver.sclAf);
    readPair("sda_pin", "sda_af", driver.sdaPin, driver.sdaAf);
    return driver;
}

void ReadMac(TableReader& reader, Profile& profile) {
    std::string text;
    if (!reader.String("mac", text)) return;
    // "aa:bb:cc:dd:ee:ff"; the board answers item 0 with a gap at byte 3.
    std::array<unsigned, 6> bytes{};
    // Catches text after the last pair: if a character follows, %c converts it and the count
    // becomes 7 instead of 6.
    char tail = 0;
    // The length is tested too because %2x accepts a single digit: 2:54:44:00:07:01 converts six
    // numbers but has 16 characters, not 17.
    if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &bytes[0], &bytes[1], &bytes[2], &bytes[3], &bytes[4],
                    &bytes[5], &tail) != 6 ||
        text.size() != 17) {
        reader.Fail("mac", reader.Node("mac"), Echo(text) + " is not a MAC address like 02:54:44:00:07:01");
    }
    // The record is eight bytes with a zero after the third and at the end: 02:54:44:00:07:01
    // becomes 02 54 44 00 00 07 01 00.
    profile.macRecord = {static_cast<std::uint8_t>(bytes[0]), static_cast<std::uint8_t>(bytes[1]),
                         static_cast<std::uint8_t>(bytes[2]), 0,
                         static_cast<std::uint8_t>(bytes[3]), static_cast<std::uint8_t>(bytes[4]),
                         static_cast<std::uint8_t>(bytes[5]), 0};
}

// Stores the low bytes of value, lowest first, whatever the byte order of the host: 0x1234 with 2
// bytes gives 34 12. The target must have room for them, and bytes must not exceed 4, as a shift
// by 32 or more is undefined for this type.
void PutLe(std::uint8_t* at, std::uint32_t value, unsigned bytes) {
    for (unsigned i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void ReadBoardData(TableReader& reader, Profile& profile) {
    ReadMac(reader, profile);
    // Product record: major, minor, assembly, product number; 16 bits each.
    std::array<std::uint16_t, 4> product{};
    reader.Integer("major", product[0], 0, 0xFFFF);
    reader.Integer("minor", product[1], 0, 0xFFFF);
    reader.Integer("assembly", product[2], 0, 0xFFFF);
    reader.Integer("product_number", product[3], 0, 0xFFFF);
    // Number i goes to offset 2 * i, so the product number ends up in bytes 6 and 7. Keys that are
    // absent write zero.
    for (unsigned i = 0; i < product.size(); ++i) PutLe(&profile.productRecord[2 * i], product[i], 2);
    reader.Bool("buffer_form_only", profile.boardDataBufferFormOnly);
}

// Three parts of a version (high 32 bits, middle and low 16 bits).
std::array<std::uint32_t, 3> ReadVersion(TableReader& reader, std::string_view key) {
    // An absent key returns three zeros, which callers cannot tell from [0, 0, 0];
    // ReadBoardVersion() therefore asks for the node where presence matters.
    std::array<std::uint32_t, 3> parts{};
    if (const toml::array* values = reader.Array(key)) {
        if (values->size() != 3) reader.Fail(key, reader.Node(key), "must hold three numbers (high, middle, low)");
        for (unsigned i = 0; i < 3; ++i) {
            // The first number may use the full 32 bits. The others are held to 16 because the
            // caller packs them into one word, where a larger middle part would spill into the low
            // part.
            parts[i] = static_cast<std::uint32_t>(
                reader.CheckedInteger(key, *values->get(i), 0, i == 0 ? 0xFFFFFFFF : 0xFFFF));
        }
    }
    return parts;
}

// The module family in the second half-word of the board version record: 1 on Ombrel modules
// (the system tells the module type by it), 2 on Zentaro modules.
constexpr std::uint32_t kOmbrelVersionFamily = 1;
constexpr std::uint32_t kZentaroVersionFamily = 2;

// Gives the default family for a module type; CheckVersionFamily() goes the opposite way. A new
// module type needs a change in both.
std::uint32_t VersionFamilyOf(ModuleType type) {
    return type == ModuleType::Ombrel ? kOmbrelVersionFamily : kZentaroVersionFamily;
}

// One module type for the tool and the system: a version family without a module_type gives
// it; the two together must agree.
void CheckVersionFamily(TableReader& reader, Profile& profile, bool moduleTypeGiven, std::uint32_t family) {
    // A family other than 1 counts as Zentaro, not just the value 2.
    const ModuleType recorded = family == kOmbrelVersionFamily ? ModuleType::Ombrel : ModuleType::Zentaro;
    if (!moduleTypeGiven) {
        // Changes the profile itself, so code that depends on the module type and runs before
        // [board_version] is read sees the default type.
        profile.moduleType = recorded;
    } else if (recorded != profile.moduleType) {
        reader.Fail("version_family", reader.Node("version_family"),
                    std::to_string(family) + " marks " + (recorded == ModuleType::Ombrel ? "an Ombrel" : "a Zentaro") +
                        " module, but module_type is \"" +
                        (profile.moduleType == ModuleType::Ombrel ? "ombrel" : "zentaro") + "\"");
    }
}

void ReadBoardVersion(TableReader& reader, Profile& profile, bool moduleTypeGiven) {
    // The default follows the module type, so a table without version_family still records the
    // matching one.
    std::uint32_t low = 0, family = VersionFamilyOf(profile.moduleType);
    reader.Integer("version_low", low, 0, 0xFFFF);
    if (reader.Integer("version_family", family, 0, 0xFFFF))
        CheckVersionFamily(reader, profile, moduleTypeGiven, family);
    const auto bsp = ReadVersion(reader, "bsp");
    const auto bootloader = ReadVersion(reader, "bootloader");
    reader.Bool("short_record", profile.boardVersionShortOnly);
    // Asks whether the key is present, not whether its numbers are zero: even bootloader = [0, 0,
    // 0] is refused in a short record.
    if (profile.boardVersionShortOnly && reader.Node("bootloader")) {
        reader.Fail("bootloader", reader.Node("bootloader"), "a short record has no boot-loader version");
    }
    // Replaces the whole record, including the family word set beforehand in ReadProfile(). The
    // shift binds tighter than the or: version_low = 5 with family 1 gives 0x00010005, and bsp =
    // [2, 3, 4] gives the words 2 and 0x00040003.
    profile.boardVersion = {low | family << 16, bsp[0], bsp[1] | bsp[2] << 16, bootloader[0],
                            bootloader[1] | bootloader[2] << 16};
}

void ReadImageBuilt(TableReader& reader, Profile& profile) {
    std::string text;
    if (!reader.String("image_built", text)) return;
    // Zeroed because sscanf may stop early, and the calendar sums below read the fields before
    // parsed is tested.
    Profile::BuildTime time{};
    char tail = 0;
    // As for the MAC address, the tail character refuses trailing text and the length of 19
    // refuses shortened fields such as 2024-1-31 17:05:09.
    const bool parsed = std::sscanf(text.c_str(), "%4hu-%2hu-%2hu %2hu:%2hu:%2hu%c", &time.year, &time.month, &time.day,
                                    &time.hour, &time.minute, &time.second, &tail) == 6 &&
        text.size() == 19;
    constexpr std::array<unsigned, 12> kMonthDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 2000 and 2024 are leap years, 1900 and 2023 are not.
    const bool leap = (time.year % 4 == 0 && time.year % 100 != 0) || time.year % 400 == 0;
    const bool validMonth = time.month >= 1 && time.month <= 12;
    // The month must be known to be valid before it indexes the table; month 0 would read in front
    // of it. The leap day is added for February, so 2024-02-29 passes and 2023-02-29 does not.
    const unsigned monthDays = validMonth ? kMonthDays[time.month - 1] + (time.month == 2 && leap) : 0;
    if (!parsed || time.year < 1601 || !validMonth || time.day < 1 || time.day > monthDays || time.hour > 23 ||
        time.minute > 59 || time.second > 59) {
        reader.Fail("image_built", reader.Node("image_built"), Echo(text) + " is not a time like 2024-01-31 17:05:09");
    }
    profile.imageBuilt = time;
}

void ReadConfigBlock(TableReader& reader, Profile& profile) {
    // The fields below fill exactly these 16 bytes (4 + 2 + 2 + 4 + 4), and those without a key
    // stay zero. It must come first, as PutLe() writes straight into the vector and does not grow
    // it.
    profile.configBlock.assign(16, 0);
    std::uint32_t value = 0;
    if (reader.Integer("product", value, 0, 0xFFFFFFFF)) PutLe(&profile.configBlock[0], value, 4);
    if (reader.Integer("word_at_4", value, 0, 0xFFFF)) PutLe(&profile.configBlock[4], value, 2);
    if (reader.Integer("word_at_6", value, 0, 0xFFFF)) PutLe(&profile.configBlock[6], value, 2);
    if (reader.Integer("word_at_8", value, 0, 0xFFFFFFFF)) PutLe(&profile.configBlock[8], value, 4);
    if (reader.Integer("word_at_12", value, 0, 0xFFFFFFFF)) PutLe(&profile.configBlock[12], value, 4);
}

void ReadRam(TableReader& reader, Profile& profile) {
    reader.Integer("base", profile.ram.base, 0, 0xFFFFF000);
    reader.Integer("size", profile.ram.sizeBytes, 4096, 256 << 20);
    // One test for both values, reported at the size or, if that is absent, at the line of the
    // table.
    if (profile.ram.base % 4096 || profile.ram.sizeBytes % 4096)
        reader.Fail("size", reader.Node("size"), "base and size must be multiples of 4096");
    if (profile.ram.base + profile.ram.sizeBytes > 0x100000000ull)
        reader.Fail("size", reader.Node("size"), "RAM ends beyond 4 GiB");
}

void ReadInterruptTestDevice(TableReader& reader, Profile& profile) {
    InterruptTestDeviceConfig device;
    device.line = reader.line();
    // The upper limit is the start of the last 4096-byte page below 4 GiB, so an aligned page
    // always fits.
    reader.RequiredInteger("base", device.base, 0, 0xFFFFF000);
    if (device.base % 4096) reader.Fail("base", reader.Node("base"), "must be a multiple of 4096");
    reader.RequiredInteger("irq", device.irq, 1, 1023);
    profile.interruptTestDevices.push_back(device);
}

// The oscillator frequencies each SoC's oscillator control register can name.
bool OscillatorSupported(TegraSoc soc, std::uint32_t hz) {
    constexpr std::uint32_t kTegra2[] = {12000000, 13000000, 19200000, 26000000};
    constexpr std::uint32_t kTegra3[] = {12000000, 13000000, 16800000, 19200000, 26000000, 38400000, 48000000};
    // A value other than Tegra2 falls through to the Tegra 3 list, so a further SoC needs its own
    // branch here. 16800000, for example, is accepted for Tegra 3 and refused for Tegra 2.
    if (soc == TegraSoc::Tegra2) return std::find(std::begin(kTegra2), std::end(kTegra2), hz) != std::end(kTegra2);
    return std::find(std::begin(kTegra3), std::end(kTegra3), hz) != std::end(kTegra3);
}

void ReadTegraClocks(TableReader& reader, Profile& profile) {
    TegraClocksConfig clocks;
    clocks.line = reader.line();
    const int soc = reader.Choice("soc", {"tegra2", "tegra3"});
    if (soc < 0) reader.Fail("soc", nullptr, "missing (\"tegra2\" or \"tegra3\")");
    clocks.soc = static_cast<TegraSoc>(soc);
    // Defaults that differ on Tegra 3. They have to be in place before the keys are read,
    // otherwise they would overwrite the values of the profile.
    if (clocks.soc == TegraSoc::Tegra3) {
        clocks.oscillatorHz = 12000000;
        clocks.pllPHz = 408000000;
    }
    // The range is wide on purpose of the next check, which tests the frequency in effect against
    // the list of the SoC.
    reader.Integer("oscillator_hz", clocks.oscillatorHz, 1, 0xFFFFFFFF);
    if (!OscillatorSupported(clocks.soc, clocks.oscillatorHz)) {
        reader.Fail("oscillator_hz", reader.Node("oscillator_hz"),
                    std::to_string(clocks.oscillatorHz) + " Hz is no oscillator frequency of " + ToString(clocks.soc));
    }
    constexpr std::int64_t kLowestPll = 1000000, kHighestPll = 2000000000;
    reader.Integer("pll_c_hz", clocks.pllCHz, kLowestPll, kHighestPll);
    reader.Integer("pll_m_hz", clocks.pllMHz, kLowestPll, kHighestPll);
    reader.Integer("pll_p_hz", clocks.pllPHz, kLowestPll, kHighestPll);
    reader.Integer("pll_a_hz", clocks.pllAHz, kLowestPll, kHighestPll);
    reader.Integer("pll_d_hz", clocks.pllDHz, kLowestPll, kHighestPll);
    // Setting this also turns on CheckTegraController() for the controllers read later, so the
    // clocks must be read before the i2c tables.
    profile.tegraClocks = clocks;
}

// Runs `read` on the sub-table `key` when it is there, and reports its unknown keys.
template <typename Read>
void WithTable(TableReader& parent, std::string_view key, Read read) {
    // When the table is absent, read is not called and the profile keeps its defaults. An empty
    // table does run it, which matters for readers that write records even without keys.
    if (const toml::table* table = parent.Table(key)) {
        TableReader reader(*table, parent.KeyPath(key));
        read(reader);
        reader.Finish();
    }
}

// Fills the profile from the top table down. Later parts use earlier ones: missing_exports needs
// libraries, controllers need pacing and tegra_clocks, and bus drivers need the controllers. Keep
// that order when adding keys.
void ReadProfile(const toml::table& root, Profile& profile) {
    TableReader reader(root, "");
    const int type = reader.Choice("module_type", {"zentaro", "ombrel"});
    if (type >= 0) profile.moduleType = static_cast<ModuleType>(type);
    reader.RequiredInteger("main_id", profile.mainId, 0, 0xFFFFFFFF);
    std::uint32_t soc = 0;
    // Goes through a local variable so that the field is set just when the key is present, and a
    // value of 0 stays distinct from none.
    if (reader.Integer("soc_query", soc, 0, 0xFFFFFFFF)) profile.socQuery = soc;
    const int privilege = reader.Choice("privilege", {"user", "kernel"});
    if (privilege >= 0) profile.privilege = static_cast<PrivilegeMode>(privilege);
    if (const toml::array* libraries = reader.Array("libraries")) {
        for (const toml::node& library : *libraries) {
            if (!library.is_string() || library.as_string()->get().empty())
                reader.Fail("libraries", &library, "must list file names");
            const std::string& name = library.as_string()->get();
            // Compares with the names accepted so far, so the second mention is the one reported;
            // Foo.dll and foo.DLL count as the same library.
            for (const auto& known : profile.libraries) {
                if (SameTextIgnoringCase(known, name))
                    reader.Fail("libraries", &library, Echo(name) + " is listed twice");
            }
            profile.libraries.push_back(name);
        }
    }
    // An older build of an outside library may lack entry points: "i2csdk_imx7.dll:I2CSetTimeout".
    if (const toml::array* missing = reader.Array("missing_exports")) {
        for (const toml::node& entry : *missing) {
            const std::string* text = entry.is_string() ? &entry.as_string()->get() : nullptr;
            std::size_t colon = text ? text->find(':') : std::string::npos;
            // An entry that is not a string gives npos, so text is not dereferenced when it is
            // null. A colon in first place means no library name, one in last place no entry name.
            if (colon == std::string::npos || colon == 0 || colon + 1 == text->size()) {
                reader.Fail("missing_exports", &entry, "must list library:entry names");
                continue;
            }
            std::string library = text->substr(0, colon);
            bool listed = false;
            // The library part may differ in case from the one in libraries; the entry is stored
            // as written.
            for (const auto& known : profile.libraries) listed = listed || SameTextIgnoringCase(known, library);
            if (!listed) reader.Fail("missing_exports", &entry, Echo(library) + " is not in libraries");
            profile.missingExports.push_back(*text);
        }
    }
    // rfind with position 0 looks at the first character alone, so the test is whether the path
    // begins with a backslash. An empty path is refused as well, an absent key is not.
    if (reader.String("program_path", profile.programPath) && profile.programPath.rfind('\\', 0) != 0) {
        reader.Fail("program_path", reader.Node("program_path"),
                    "must be a module path such as \\Windows\\Tandrel.exe");
    }
    reader.Bool("pacing", profile.pacing);
    ReadImageBuilt(reader, profile);
    WithTable(reader, "board_data", [&](TableReader& r) { ReadBoardData(r, profile); });
    // Puts the family in the upper half-word, giving 0x00010000 for ombrel and 0x00020000 for
    // zentaro. It must stay ahead of the next line, which replaces it when the table exists.
    profile.boardVersion[0] = VersionFamilyOf(profile.moduleType) << 16;  // without [board_version]
    // type is negative when module_type is absent; then a version_family may choose the module
    // type instead of having to agree with it.
    WithTable(reader, "board_version", [&](TableReader& r) { ReadBoardVersion(r, profile, type >= 0); });
    WithTable(reader, "config_block", [&](TableReader& r) { ReadConfigBlock(r, profile); });
    WithTable(reader, "ram", [&](TableReader& r) { ReadRam(r, profile); });
    WithTable(reader, "tegra_clocks", [&](TableReader& r) { ReadTegraClocks(r, profile); });
    reader.Bool("legacy_sysintr_request", profile.legacySysIntrRequest);
    for (auto& [table, path] : reader.Tables("interrupt_test_devices")) {
        TableReader deviceReader(*table, path);
        ReadInterruptTestDevice(deviceReader, profile);
        deviceReader.Finish();
    }

    for (auto& [table, path] : reader.Tables("i2c")) {
        TableReader controllerReader(*table, path);
        I2cControllerConfig controller = ReadController(controllerReader, profile.pacing);
        if (profile.tegraClocks && controller.registerBase != 0) CheckTegraController(controllerReader, controller);
        for (const auto& other : profile.i2c) {
            // A base of 0 stands for none, so several controllers may have it; any other base must
            // be unique.
            if (controller.registerBase != 0 && other.registerBase == controller.registerBase) {
                controllerReader.Fail("register_base", controllerReader.Node("register_base"),
                                      Hex(controller.registerBase) + " is the register base of " + other.name +
                                          " (line " + std::to_string(other.line) + ") already");
            }
            if (SameTextIgnoringCase(other.name, controller.name) || other.index == controller.index) {
                const bool sameName = SameTextIgnoringCase(other.name, controller.name);
                // If both name and index collide, the name is reported.
                controllerReader.Fail(sameName ? "name" : "index", controllerReader.Node(sameName ? "name" : "index"),
                                      "duplicate controller: line " + std::to_string(other.line) + " has " +
                                          (sameName ? other.name : "index " + std::to_string(other.index)) +
                                          " already");
            }
        }
        // Follows the checks above because they still look keys up, and precedes the move, after
        // which the controller is no longer usable.
        controllerReader.Finish();
        profile.i2c.push_back(std::move(controller));
    }
    for (auto& [table, path] : reader.Tables("bus_drivers")) {
        TableReader driverReader(*table, path);
        BusDriverConfig driver = ReadBusDriver(driverReader, profile);
        for (const auto& other : profile.busDrivers) {
            // One driver per controller, with names compared without regard to case, as in the
            // duplicate check of the controllers.
            if (SameTextIgnoringCase(other.controller, driver.controller)) {
                driverReader.Fail("controller", driverReader.Node("controller"),
                                  "a driver for " + driver.controller + " is loaded by line " +
                                      std::to_string(other.line) + " already");
            }
        }
        driverReader.Finish();
        profile.busDrivers.push_back(std::move(driver));
    }
    // Has to remain last: a root key read after this point would already have been refused as
    // unknown.
    reader.Finish();
}

// The 64-bit FNV-1a step: xor the byte in, then multiply, with overflow wrapping as unsigned
// arithmetic does. Feeding the result back in as hash continues the same stream.
std::uint64_t Fnv1a(std::uint64_t hash, std::string_view bytes) {
    for (unsigned char c : bytes) hash = (hash ^ c) * 0x100000001b3ull;
    return hash;
}

// A hash of what the profile says: values, not how they are written (hex or decimal, order of
// keys, comments).
std::uint64_t ContentHash(const toml::node& node, std::uint64_t hash) {
    // The tag keeps types apart, so the integer 1 and the string "1" hash differently. The lambda
    // holds hash by reference and thus starts from its current value.
    const auto mix = [&](std::string_view tag, std::string_view bytes) { return Fnv1a(Fnv1a(hash, tag), bytes); };
    if (const auto* table = node.as_table()) {
        hash = mix("{", "");
        // toml++ keeps the keys of a table sorted, which is what makes the result independent of
        // their order in the file.
        for (auto&& [key, value] : *table) hash = ContentHash(value, Fnv1a(Fnv1a(hash, key.str()), "="));
        return Fnv1a(hash, "}");
    }
    if (const auto* array = node.as_array()) {
        // Brackets and commas take part so that nesting counts: [[1], [2]] and [[1, 2]] give
        // different byte streams. The order of elements matters here, unlike that of keys.
        hash = mix("[", "");
        for (const auto& value : *array) hash = ContentHash(value, Fnv1a(hash, ","));
        return Fnv1a(hash, "]");
    }
    if (const auto* integer = node.as_integer()) return mix("i", std::to_string(integer->get()));
    if (const auto* floating = node.as_floating_point()) {
        std::ostringstream text;
        // 17 significant digits are enough to tell any two doubles apart; the default of 6 would
        // give close values the same text.
        text.precision(17);
        text << floating->get();
        return mix("f", text.str());
    }
    if (const auto* boolean = node.as_boolean()) return mix("b", boolean->get() ? "1" : "0");
    if (const auto* string = node.as_string()) return mix("s", string->get());
    return mix("o", "");  // dates and times: no key of a valid profile holds one
}

// The text of a profile file: a regular file (a FIFO or a device would be read for ever), at
// most kProfileMaxBytes long.
std::optional<std::string> ReadProfileFile(const std::string& path, std::string& error) {
    // O_NONBLOCK keeps open() from waiting for a writer when the path is a FIFO, so that the type
    // check below gets its turn.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = path + ": cannot read the board profile: " + std::strerror(errno);
        return std::nullopt;
    }
    std::string text;
    struct stat info {};
    // Asks about the open descriptor and not the path, so the answer is for the very file that is
    // read, even if the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0) {
        error = path + ": cannot read the board profile: " + std::strerror(errno);
    } else if (S_ISDIR(info.st_mode)) {
        error = path + ": is a directory, not a board profile";
    } else if (!S_ISREG(info.st_mode)) {
        error = path + ": is not a regular file, not a board profile";
    } else {
        // Room for the size it has now and a byte more, which shows a file that grew.
        constexpr std::size_t kReadLimit = kProfileMaxBytes + 1;
        // A file of 100 bytes gets a buffer of 101: the first read fills 100 and the next returns
        // 0 without the buffer having to grow. The size is capped first, so a huge file does not
        // cause a huge allocation.
        text.resize(std::min<std::size_t>(static_cast<std::size_t>(info.st_size), kProfileMaxBytes) + 1);
        std::size_t length = 0;
        for (ssize_t n; length < kReadLimit;) {
            // The file has grown since fstat(). The buffer doubles up to the limit, and as length
            // is below the limit here, the read that follows has room for at least one byte; a
            // zero-length request would look like the end of the file.
            if (length == text.size()) text.resize(std::min(text.size() * 2, kReadLimit));
            n = ::read(fd, text.data() + length, text.size() - length);
            if (n == 0) break;
            // A signal interrupted the call before any data came; the read is repeated.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = path + ": cannot read the board profile: " + std::strerror(errno);
                break;
            }
            length += static_cast<std::size_t>(n);
        }
        // Drops the unused rest of the buffer, which would otherwise reach the parser as zero
        // bytes.
        text.resize(length);
        if (error.empty() && length > kProfileMaxBytes)
            error = path + ": larger than " + std::to_string(kProfileMaxBytes / (1024 * 1024)) +
                " MiB, too large for a board profile";
    }
    ::close(fd);
    // Text in error is what marks a failure, so callers must pass it in empty.
    if (!error.empty()) return std::nullopt;
    return text;
}

// Turns text into a profile and translates each kind of failure into one message of the form
// origin:line: key: problem. The exceptions thrown by the readers above end here.
std::optional<Profile> Parse(const std::string& text, const std::string& origin, std::string name, std::string& error) {
    try {
        int badLine = 0;
        std::string problem;
        // The parser gets the text this returns, not the original; a refusal at this stage brings
        // its own line number.
        const std::optional<std::string> readable = EscapeProfileText(text, badLine, problem);
        if (!readable) {
            error = origin + ":" + std::to_string(badLine) + ": " + problem;
            return std::nullopt;
        }
        // Must live until ReadProfile() and ContentHash() are done, because the readers hold
        // references and pointers into it.
        toml::table root = toml::parse(*readable, origin);
        Profile profile;
        profile.name = std::move(name);
        profile.sourcePath = origin;
        ReadProfile(root, profile);
        // Computed from the document and not from the profile, so writing out a default value
        // explicitly changes the hash although the settings are the same.
        profile.hash = ContentHash(root, 0xcbf29ce484222325ull);
        return profile;
    } catch (const toml::parse_error& failure) {
        error = origin + ":" + std::to_string(failure.source().begin.line) + ": " + std::string(failure.description());
    } catch (const ProfileError& failure) {
        error = origin + ":" + std::to_string(failure.line) + ": " + failure.key + ": " + failure.problem;
    } catch (const std::exception& failure) { error = origin + ": " + failure.what(); }
    return std::nullopt;
}

}  // namespace

// For text that is already in memory. A problem with deriving the board name from origin is
// ignored here, whereas LoadProfile() refuses it, and adapter paths are left as written.
std::optional<Profile> ParseProfile(const std::string& text, const std::string& origin, std::string& error) {
    std::string ignored;
    return Parse(text, origin, BoardNameOfProfile(origin, ignored), error);
}

std::optional<Profile> LoadProfile(const std::string& selection, std::string& error) {
    if (selection == "host") return HostProfile(error);
    // Presets are tried before paths, so a preset name wins over a file of the same name.
    if (auto preset = PresetProfile(selection)) return preset;
    // A path; a bare word that names no preset is most likely a misspelt preset.
    if (!SelectsProfileFile(selection)) {
        std::string names;
        for (const auto& preset : PresetNames()) names += (names.empty() ? "" : ", ") + preset;
        error = "board \"" + selection + "\": no such preset (" + names + ") and no profile path";
        return std::nullopt;
    }
    // The name is settled before the file is opened, so a path that yields none fails without any
    // reading.
    std::string name = BoardNameOfProfile(selection, error);
    if (name.empty()) return std::nullopt;
    const std::optional<std::string> text = ReadProfileFile(selection, error);
    if (!text) return std::nullopt;
    std::optional<Profile> profile = Parse(*text, selection, std::move(name), error);
    // Done for profiles that come from a file and were accepted, as the path of that file is
    // passed along for the resolving.
    if (profile) ResolveAdapterPaths(*profile, selection);
    return profile;
}

}  // namespace sim
