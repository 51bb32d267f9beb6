// A controller of the board that is one of the machine's I2C adapters: the SDK's transfer
// blocks go to the kernel instead of the simulated bus.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ce/i2c_sdk.h"
#include "host_transfer_plan.h"
#include "sim/i2c_bus.h"

class HostI2cAdapter {
public:
    // Opens the adapter a controller names. Null when it cannot be opened: the reason goes to
    // the debug output, and once per node and process to standard error, with what to do about
    // it; `lastError` is the platform's error for it.
    static std::unique_ptr<HostI2cAdapter> Open(sim::I2cBus& bus, DWORD& lastError);
    ~HostI2cAdapter();
    HostI2cAdapter(const HostI2cAdapter&) = delete;
    HostI2cAdapter& operator=(const HostI2cAdapter&) = delete;

    // One transfer block, as host_transfer_plan.h lays it out; refused with nothing sent where
    // the adapter cannot carry it or a kernel driver owns an address of it. Each packet's
    // result word is set; true when every packet succeeded.
    bool Transfer(I2C_PACKET* packets, INT32 count);
    // The bus rate as the kernel tells it (device tree), when it does.
    std::optional<std::uint32_t> BitRateHz() const;
    // The node and the kernel's name of the adapter, for messages.
    const std::string& label() const { return label_; }

private:
    HostI2cAdapter(sim::I2cBus& bus, int fd, unsigned number, std::uint64_t functions, std::string label)
        : bus_(bus), fd_(fd), number_(number), functions_(functions), label_(std::move(label)) {}
    // Makes `to` the address of i2c-dev's SMBus calls, which checks that no kernel driver owns
    // it (as i2c-tools do without -f); the kernel is asked again only when the address changes.
    LONG Select(PacketAddress to, bool probe);
    bool Refuse(I2C_PACKET* packets, INT32 count, LONG result);
    int CallSmbus(HostPlan& plan);
    // Records the block in the trace and sets the results from the kernel's answer.
    bool Conclude(I2C_PACKET* packets, INT32 count, const HostPlan& plan, std::uint64_t beginNs, int result, int error);
    void Trace(const HostPlan& plan, std::uint64_t beginNs, std::uint64_t endNs, bool ok);

    sim::I2cBus& bus_;
    int fd_;
    unsigned number_;
    std::uint64_t functions_;
    std::string label_;
    std::optional<PacketAddress> selected_;
    bool tenBitMode_ = false;
};
