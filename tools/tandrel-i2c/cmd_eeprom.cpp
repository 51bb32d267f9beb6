// eeprom read|write|verify INSTANCE ADDRESS FILE: a 24Cxx EEPROM as a whole. Writes go page by
// page (a page write that crossed a page's end would wrap inside the page), each followed by
// acknowledge polling until the part's write cycle is over.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "bus.h"
#include "ce/board_access.h"
#include "commands.h"
#include "instance_routes.h"
#include "numbers.h"
#include "settings_defaults.h"
#include "tool_error.h"

namespace i2c_tool {
namespace {

// A read never crosses this many bytes, nor a 256-byte block of a part with one address byte.
constexpr std::uint32_t kReadChunk = 32;
constexpr std::uint32_t kBlockBytes = 256;

struct EepromOptions {
    std::string action;
    std::string instance;
    std::string address;
    std::string file;
    std::uint32_t size = 0;
    std::uint32_t page = 0;
    unsigned addressBytes = 0;
    unsigned pollMs = 100;
    BusOptions bus;
};

struct Part {
    std::uint32_t size;
    std::uint32_t page;
    unsigned addressBytes;
};

// The part from the options, where they give it, else from the board profile's device.
Part PartOf(const EepromOptions& options, int instance, std::uint32_t address) {
    std::optional<sim::EepromConfig> known;
    if (auto route = tool_common::RouteOf(instance, CeProfile()); route && !route->controller.empty()) {
        if (const sim::I2cControllerConfig* controller = CeProfile().FindController(route->controller)) {
            for (const sim::I2cDeviceConfig& device : controller->devices) {
                if (device.kind == sim::I2cDeviceKind::Eeprom && device.address == address) known = device.eeprom;
            }
        }
    }
    if (!known && (options.size == 0 || options.page == 0 || options.addressBytes == 0)) {
        UsageError("the board names no EEPROM at " + Hex(address) + " on " + tool_common::InstanceName(instance) +
                   ": give --size, --page and --address-bytes");
    }
    Part part{options.size ? options.size : known->sizeBytes, options.page ? options.page : known->pageBytes,
              options.addressBytes ? options.addressBytes : known->addressBytes};
    if (part.page > part.size) UsageError("a page of " + std::to_string(part.page) + " bytes is larger than the part");
    return part;
}

// Points the bus at `offset`: a part with one address byte takes the bits above them in the
// slave address.
void Aim(Bus& bus, const Part& part, std::uint32_t address, std::uint32_t offset) {
    const bool blockInAddress = part.addressBytes == 1;
    bus.Select(blockInAddress ? address + offset / kBlockBytes : address);
    bus.SetRegister(8 * part.addressBytes, blockInAddress ? offset % kBlockBytes : offset);
}

std::vector<BYTE> ReadPart(Bus& bus, const Part& part, std::uint32_t address, std::uint32_t length) {
    std::vector<BYTE> bytes(length);
    for (std::uint32_t offset = 0; offset < length;) {
        const std::uint32_t chunk = std::min(kReadChunk - offset % kReadChunk, length - offset);
        Aim(bus, part, address, offset);
        bus.Read(std::span<BYTE>(bytes).subspan(offset, chunk));
        offset += chunk;
    }
    return bytes;
}

// Waits for the part to acknowledge its address again after a page write. A one-byte read asks:
// every controller can send one (some cannot send an address alone), and it changes nothing
// the next page write does not set again.
void PollUntilReady(Bus& bus, const EepromOptions& options, std::uint32_t offset) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.pollMs);
    bus.SetRegister(0, 0);
    while (bus.Probe(ProbeMode::Read) != ProbeResult::Answered) {
        if (std::chrono::steady_clock::now() >= deadline) {
            TransferError("time-out: the EEPROM did not acknowledge within " + std::to_string(options.pollMs) +
                          " ms of the page write at offset " + Hex(offset, 4));
        }
    }
}

void WritePart(Bus& bus, const Part& part, std::uint32_t address, const std::vector<BYTE>& bytes,
               const EepromOptions& options) {
    const auto length = static_cast<std::uint32_t>(bytes.size());
    for (std::uint32_t offset = 0; offset < length;) {
        const std::uint32_t chunk = std::min(part.page - offset % part.page, length - offset);
        Aim(bus, part, address, offset);
        bus.Write(std::span<const BYTE>(bytes).subspan(offset, chunk));
        PollUntilReady(bus, options, offset);
        offset += chunk;
    }
}

std::vector<BYTE> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) UsageError("cannot read " + path);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::vector<BYTE>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) TransferError("cannot write " + path);
}

void RunEeprom(EepromOptions& options) {
    TakeFromSettings(options.bus, nullptr, nullptr, nullptr);
    const int instance = ParseInstance(options.instance);
    const std::uint32_t address = ParseNumber(options.address, 0x3FF, "address");
    Bus::CheckAddress(address, options.bus);
    const Part part = PartOf(options, instance, address);
    std::vector<BYTE> image;
    if (options.action != "read") {
        image = ReadFile(options.file);
        if (image.size() > part.size) {
            UsageError(options.file + " holds " + std::to_string(image.size()) + " bytes, the EEPROM " +
                       std::to_string(part.size));
        }
    }

    Bus bus(instance, options.bus);
    if (options.action == "read") {
        WriteFile(options.file, ReadPart(bus, part, address, part.size));
    } else if (options.action == "write") {
        WritePart(bus, part, address, image, options);
        std::printf("wrote %zu bytes\n", image.size());
    } else {
        const std::vector<BYTE> contents = ReadPart(bus, part, address, static_cast<std::uint32_t>(image.size()));
        for (std::size_t offset = 0; offset < image.size(); ++offset) {
            if (contents[offset] == image[offset]) continue;
            TransferError("verify: the EEPROM differs from " + options.file + " at offset " +
                          Hex(static_cast<std::uint32_t>(offset), 4) + ": " + Hex(contents[offset]) + ", file " +
                          Hex(image[offset]));
        }
        std::printf("%zu bytes match\n", image.size());
    }
}

}  // namespace

void InstallEeprom(CLI::App& app, Commands& commands) {
    static EepromOptions options;
    CLI::App* eeprom =
        app.add_subcommand("eeprom", "Read, write or verify an EEPROM: eeprom read|write|verify INSTANCE ADDRESS FILE");
    eeprom->add_option("action", options.action, "read (to FILE), write (FILE to the part) or verify (against FILE)")
        ->required()
        ->check(CLI::IsMember({"read", "write", "verify"}));
    eeprom->add_option("instance", options.instance, "Instance: 1-9 or I2C1-I2C9")->required();
    eeprom->add_option("address", options.address, "The EEPROM's address (its first, for parts that answer several)")
        ->required();
    eeprom->add_option("file", options.file, "The image file")->required();
    eeprom->add_option("--size", options.size, "Bytes of the part (default: the board's device)")
        ->check(CLI::Range(1u, 65536u));
    eeprom->add_option("--page", options.page, "Bytes of a page write (default: the board's device)")
        ->check(CLI::Range(1u, 256u));
    eeprom
        ->add_option("--address-bytes", options.addressBytes,
                     "Word-address bytes: 1 or 2 (default: the board's device)")
        ->check(CLI::IsMember({1u, 2u}));
    eeprom->add_option("--poll-ms", options.pollMs, "How long to wait for the part after a page write (default 100)")
        ->check(CLI::Range(1u, 10000u));
    AddBusOptions(eeprom, options.bus);
    commands.OnRun(eeprom, [] { RunEeprom(options); });
}

}  // namespace i2c_tool
