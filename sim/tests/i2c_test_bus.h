// A bus on plain memory with a clock the test moves, and transfers written out as a
// controller does them: the fixture of the device, fault and timing tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/i2c_bus.h"

namespace sim_test {

class PlainHost final : public sim::I2cBusHost {
public:
    PlainHost() : memory_(std::make_unique<Memory>()) { state_.Rebase(reinterpret_cast<std::byte*>(memory_.get())); }
    std::uint64_t NowNs() override { return nowNs; }
    sim::HardwareState& State() override { return state_; }
    void Lock(std::optional<sim::Board::Lock>&) override {}
    // A power cycle: new, zero-filled state.
    void PowerCycle() {
        memory_ = std::make_unique<Memory>();
        state_.Rebase(reinterpret_cast<std::byte*>(memory_.get()));
    }

    static constexpr sim::StateRef<sim::I2cBusState> kBus{0};
    static constexpr sim::StateRef<sim::I2cTraceRing> kTrace{sizeof(sim::I2cBusState) + 64 -
                                                             sizeof(sim::I2cBusState) % 64};

    std::uint64_t nowNs = 1'000'000'000;

private:
    struct alignas(64) Memory {
        std::byte bytes[kTrace.offset + sizeof(sim::I2cTraceRing)]{};
    };
    std::unique_ptr<Memory> memory_;
    sim::HardwareState state_;
};

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tandrel-i2c-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline sim::I2cDeviceConfig Device(sim::I2cDeviceKind kind, std::uint16_t address) {
    sim::I2cDeviceConfig device;
    device.kind = kind;
    device.address = address;
    return device;
}

inline sim::I2cDeviceConfig Eeprom(std::uint16_t address, std::uint32_t size, std::uint32_t page,
                                   unsigned addressBytes) {
    sim::I2cDeviceConfig device = Device(sim::I2cDeviceKind::Eeprom, address);
    device.eeprom.sizeBytes = size;
    device.eeprom.pageBytes = page;
    device.eeprom.addressBytes = addressBytes;
    return device;
}

// One controller "I2C1" with the given devices, pacing off unless asked.
class TestBus {
public:
    explicit TestBus(std::vector<sim::I2cDeviceConfig> devices, bool pacing = false,
                     std::vector<sim::I2cFaultConfig> faults = {}) {
        config_.name = "I2C1";
        config_.pacing = pacing;
        config_.devices = std::move(devices);
        config_.faults = std::move(faults);
        Build();
        bus->PowerOn();
    }
    // Power cycle: the shared state goes, files stay.
    void PowerCycle() {
        bus.reset();
        host.PowerCycle();
        Build();
        bus->PowerOn();
    }

    // A write transfer; true when every byte was acknowledged.
    bool Write(std::uint8_t address7, const std::vector<std::uint8_t>& bytes) {
        bool ok = bus->Start().status == sim::I2cStatus::Ack &&
            bus->Address(static_cast<std::uint8_t>(address7 << 1)).status == sim::I2cStatus::Ack;
        for (std::size_t i = 0; ok && i < bytes.size(); ++i)
            ok = bus->WriteByte(bytes[i]).status == sim::I2cStatus::Ack;
        bus->Stop();
        return ok;
    }
    // Bytes `prefix` written, then a repeated START and `count` bytes read (without a prefix,
    // a plain read); nothing when an address or a prefix byte was not acknowledged.
    std::optional<std::vector<std::uint8_t>> Read(std::uint8_t address7, const std::vector<std::uint8_t>& prefix,
                                                  std::size_t count) {
        if (bus->Start().status != sim::I2cStatus::Ack) return std::nullopt;
        bool ok = true;
        if (!prefix.empty()) {
            ok = bus->Address(static_cast<std::uint8_t>(address7 << 1)).status == sim::I2cStatus::Ack;
            for (std::size_t i = 0; ok && i < prefix.size(); ++i)
                ok = bus->WriteByte(prefix[i]).status == sim::I2cStatus::Ack;
            if (ok) bus->RepeatedStart();
        }
        ok = ok && bus->Address(static_cast<std::uint8_t>((address7 << 1) | 1)).status == sim::I2cStatus::Ack;
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; ok && i < count; ++i) bytes.push_back(bus->ReadByte(i + 1 < count).data);
        bus->Stop();
        if (!ok) return std::nullopt;
        return bytes;
    }

    std::vector<sim::I2cTraceEvent> Trace() {
        std::uint64_t from = 0;
        return host.State().At(PlainHost::kTrace).CopySince(from);
    }

    PlainHost host;
    TempFolder folder;
    sim::I2cControllerConfig config_;
    std::unique_ptr<sim::I2cBus> bus;

private:
    void Build() {
        std::string error;
        bus = sim::I2cBus::Create(host, config_, PlainHost::kBus, PlainHost::kTrace, folder.path(), error);
        ASSERT_NE(bus, nullptr) << error;
    }
};

}  // namespace sim_test
