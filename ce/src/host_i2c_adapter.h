// A controller of the board that is one of the machine's I2C adapters: the SDK's transfer
// blocks go to the kernel instead of the simulated bus.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ce/i2c_sdk.h"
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

    // One transfer block: as one I2C_RDWR on a plain I2C adapter, else as the SMBus call that
    // puts exactly the same bytes on the bus, else refused with nothing sent. Each packet's
    // result word is set; true when every packet succeeded.
    bool Transfer(I2C_PACKET* packets, INT32 count);
    // The bus rate as the kernel tells it (device tree), when it does.
    std::optional<std::uint32_t> BitRateHz() const;
    const std::string& node() const { return node_; }

private:
    HostI2cAdapter(sim::I2cBus& bus, int fd, std::uint64_t functions, std::string node)
        : bus_(bus), fd_(fd), functions_(functions), node_(std::move(node)) {}
    bool PlainTransfer(I2C_PACKET* packets, INT32 count);
    bool SmbusTransfer(I2C_PACKET* packets, INT32 count);
    // Records the block in the trace and sets the results from the kernel's answer.
    bool Conclude(I2C_PACKET* packets, INT32 count, std::uint64_t beginNs, int result, int error);
    void Trace(const I2C_PACKET* packets, INT32 count, std::uint64_t beginNs, std::uint64_t endNs, bool ok);

    sim::I2cBus& bus_;
    int fd_;
    std::uint64_t functions_;
    std::string node_;
};
