/*
 * Puts a finished transfer into words by matching its address with a device of the board profile
 * and decoding the bytes as that kind of device would. Describe adds line events and the ending to
 * what DescribeMessages says, and the Describe functions above them format the single kinds. A
 * read on the bus does not say which register it starts at, so a pointer per device is carried
 * from one transfer to the next. Transfers therefore have to be described in the order in which
 * they happened, and by the same annotator.
 */
#include "trace_annotation.h"

#include <array>
#include <cstdio>
#include <optional>
#include <span>
#include <vector>

#include "sim/i2c_ds1307.h"

namespace board_tool {
namespace {

// The buffer bounds the result to 159 characters; snprintf cuts what is longer. Strings must be
// passed as c_str(), since the values go through C varargs.
std::string Format(const char* format, auto... values) {
    char text[160];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// The first byte is formatted without a leading blank, so 0x19 and 0x00 give "19 00". An empty
// span gives "nothing", which keeps the sentence around it readable.
std::string ByteList(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) text += Format(text.empty() ? "%02x" : " %02x", byte);
    return text.empty() ? "nothing" : text;
}

// The first byte ends up most significant: 0x19, 0x00 becomes 0x1900. An empty span gives 0.
std::uint32_t BigEndian(std::span<const std::uint8_t> bytes) {
    std::uint32_t value = 0;
    for (const std::uint8_t byte : bytes) value = value << 8 | byte;
    return value;
}

// What one transfer did at a device: the register (pointer) it addressed, whether it read or
// wrote, and the bytes. `pointer` is empty when the transfer did not set it.
struct Access {
    std::optional<std::uint32_t> pointer;
    bool read = false;
    std::vector<std::uint8_t> bytes;
};

// ---- LM75 ----

struct Lm75Register {
    const char* name;
    // Width of the register. Fewer bytes than this are listed raw, because half a value cannot be
    // decoded.
    unsigned bytes;
    bool temperature;
};
// Indexed by the pointer value, so the order of the entries is the device's register numbering.
constexpr std::array<Lm75Register, 4> kLm75Registers{{
    {"TEMP", 2, true},
    {"CONF", 1, false},
    {"THYST", 2, true},
    {"TOS", 2, true},
}};

// The remainder keeps the index inside the table: pointer 5 selects CONF. An access without bytes
// merely moved the pointer and is described as such.
std::string DescribeLm75(const Access& access, std::uint32_t pointer) {
    const Lm75Register& reg = kLm75Registers[pointer % kLm75Registers.size()];
    if (access.bytes.empty()) return std::string("pointer ") + reg.name;
    const char* arrow = access.read ? "->" : "<-";
    if (access.bytes.size() < reg.bytes) return Format("%s %s %s", reg.name, arrow, ByteList(access.bytes).c_str());
    const std::uint32_t value = BigEndian(std::span(access.bytes).first(reg.bytes));
    std::string text = Format("%s %s 0x%0*x", reg.name, arrow, static_cast<int>(2 * reg.bytes), value);
    // The register is a signed 16-bit value with whole degrees in its upper byte. 0x1900 is 6400,
    // and 6400 / 256 = 25.0; 0xE700 becomes -6400 through the int16_t cast and gives -25.0.
    // Without the cast, temperatures below zero would come out as large positive ones.
    if (reg.temperature) text += Format(" = %.1f degC", static_cast<std::int16_t>(value) / 256.0);
    return text;
}

// ---- DS1307 ----

std::string RtcTime(std::span<const std::uint8_t> r) {
    // The clock keeps its values in BCD, so printing a byte in hex shows its decimal digits: 0x25
    // reads as 25. Register 3, the day of the week, is left out. The caller must pass all the time
    // registers, as r[6] is read unchecked.
    std::string text = Format("20%02x-%02x-%02x ", r[6], r[5], r[4]);
    if ((r[2] & sim::kRtcHours12) != 0) {
        // The hour mask is narrower here, because in 12-hour mode the bit above the hour digits
        // tells AM from PM. The seconds are masked with 0x7F since their top bit is the clock-halt
        // flag: 0xB0 is 30 seconds with the clock stopped.
        text +=
            Format("%02x:%02x:%02x %s", r[2] & 0x1F, r[1], r[0] & 0x7F, (r[2] & sim::kRtcHoursPm) != 0 ? "PM" : "AM");
    } else {
        text += Format("%02x:%02x:%02x", r[2] & 0x3F, r[1], r[0] & 0x7F);
    }
    return text + ((r[0] & sim::kRtcClockHalt) != 0 ? ", clock halted" : ", clock running");
}

constexpr std::uint32_t kRtcControl = 7;

std::string DescribeDs1307(const Access& access, std::uint32_t pointer) {
    if (access.bytes.empty()) return Format("pointer 0x%02x", pointer);
    // Decoded as a time just when the access starts at register 0 and covers the whole block. A
    // shorter or later one is listed as plain bytes further down.
    const bool wholeTime = pointer == 0 && access.bytes.size() >= sim::kRtcTimeRegisters;
    if (wholeTime) {
        const std::string time = RtcTime(std::span(access.bytes).first(sim::kRtcTimeRegisters));
        return (access.read ? "time -> " : "set time <- ") + time;
    }
    if (pointer == kRtcControl && access.bytes.size() == 1) {
        return Format("CONTROL %s 0x%02x", access.read ? "->" : "<-", access.bytes[0]);
    }
    return Format("%s 0x%02x %s %s", access.read ? "read" : "write", pointer, access.read ? "->" : "<-",
                  ByteList(access.bytes).c_str());
}

// ---- EEPROM and register file: offsets and bytes ----

std::string DescribeMemory(const Access& access, std::uint32_t pointer, int digits) {
    // `digits` is the least width of the offset in hex digits: 0x10 prints as 0x10 with two and as
    // 0x0010 with four.
    if (access.bytes.empty()) return Format("offset 0x%0*x", digits, pointer);
    return Format("%s 0x%0*x %s %s", access.read ? "read" : "write", digits, pointer, access.read ? "->" : "<-",
                  ByteList(access.bytes).c_str());
}

}  // namespace

// Keeps a reference to the profile, which must outlive the annotator.
TraceAnnotator::TraceAnnotator(const sim::Profile& profile) : profile_(profile) {}

// A device can answer at several addresses in a row. With a span of 4 at 0x50 it is found for 0x50
// to 0x53, and 0x54 is outside. Null means that the profile has nothing there.
const sim::I2cDeviceConfig* TraceAnnotator::DeviceAt(std::uint8_t bus, std::uint16_t address) const {
    for (const sim::I2cControllerConfig& controller : profile_.i2c) {
        if (controller.index != bus) continue;
        for (const sim::I2cDeviceConfig& device : controller.devices) {
            if (address >= device.address && address < device.address + device.AddressSpan()) return &device;
        }
    }
    return nullptr;
}

// Needs at least one message, which Describe checks before calling. The device is looked up by the
// first message's address.
std::string TraceAnnotator::DescribeMessages(const TraceTransfer& transfer) {
    const TraceMessage& first = transfer.messages.front();
    const sim::I2cDeviceConfig* device = DeviceAt(transfer.bus, first.address);
    const std::string who = device ? Format("%s@%02x", sim::ToString(device->kind), first.address)
                                   : Format("0x%02x (no device in the profile)", first.address);
    // Both refusals return before the stored pointer is touched, so a failed transfer does not
    // shift the registers named for later ones.
    if (!first.addressAcked) return who + ": no acknowledge";
    if (first.nackedWrite >= 0) return who + Format(": no acknowledge at data byte %d", first.nackedWrite);
    if (!device) {
        std::string text = who;
        for (const TraceMessage& message : transfer.messages) {
            text += Format(" %s %s", message.read ? "read" : "write", ByteList(message.bytes).c_str());
        }
        return text;
    }
    // The register-addressed devices: a write's first bytes are the pointer; a read goes on
    // from the pointer the device keeps.
    const unsigned pointerBytes = device->kind == sim::I2cDeviceKind::Eeprom ? device->eeprom.addressBytes : 1;
    // With one offset byte, the slave address selects the 256-byte block: address 0x51 on a device
    // at 0x50 adds 256, so offset byte 0x10 means 0x110. With two offset bytes nothing is added.
    const std::uint32_t blockOffset = pointerBytes == 1 ? (first.address - device->address) * 256u : 0;
    // Keyed by the device's base address and not by the one used, so that all its blocks share one
    // pointer. A device not seen before starts at 0.
    auto& pointer = pointers_[{transfer.bus, device->address}];
    Access access;
    const TraceMessage* data = &first;
    if (!first.read) {
        if (first.bytes.size() < pointerBytes) return who + ": probe";
        pointer = blockOffset + BigEndian(std::span(first.bytes).first(pointerBytes));
        access.pointer = pointer;
        access.bytes.assign(first.bytes.begin() + pointerBytes, first.bytes.end());
        // A write of just the pointer, followed by a read, is the usual way to read a register. It
        // is described as one read, with the data taken from the second message.
        const bool readBack = access.bytes.empty() && transfer.messages.size() > 1 && transfer.messages[1].read;
        if (readBack) data = &transfer.messages[1];
    }
    if (data->read) {
        access.read = true;
        access.bytes = data->bytes;
    }
    // The text is made with the pointer as it stood at the start of the data. After a 4-byte write
    // at 0x10 is described there, a read without a pointer of its own is shown at 0x14.
    std::string text;
    switch (device->kind) {
        case sim::I2cDeviceKind::Lm75: text = DescribeLm75(access, pointer); break;
        case sim::I2cDeviceKind::Ds1307: text = DescribeDs1307(access, pointer); break;
        case sim::I2cDeviceKind::Eeprom:
            text = DescribeMemory(access, pointer, pointerBytes == 2 ? 4 : device->eeprom.sizeBytes > 256 ? 3 : 2);
            break;
        case sim::I2cDeviceKind::RegisterFile: text = DescribeMemory(access, pointer, 2); break;
    }
    // Register files, RTCs and EEPROMs move their pointer past what was read or written.
    if (device->kind != sim::I2cDeviceKind::Lm75) pointer += static_cast<std::uint32_t>(access.bytes.size());
    return who + " " + text;
}

// Messages come first, then line events after "; " and the ending after ", ". A transfer can
// consist of line events alone, in which case no separator is put in front.
std::string TraceAnnotator::Describe(const TraceTransfer& transfer) {
    std::string text = transfer.messages.empty() ? "" : DescribeMessages(transfer);
    if (!transfer.lines.empty()) text += (text.empty() ? "" : "; ") + transfer.lines;
    if (!transfer.end.empty()) text += (text.empty() ? "" : ", ") + transfer.end;
    return transfer.messageLevel ? text + "  (message level)" : text;
}

}  // namespace board_tool
