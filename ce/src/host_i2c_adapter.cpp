// Transfers on the machine's I2C adapters through i2c-dev, as i2c-tools make them without -f:
// an address a kernel driver owns is never touched. The kernel does not say which message a
// missing acknowledge hit: a block fails at its first packet.
#include "host_i2c_adapter.h"

#include <linux/i2c-dev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#include "ce/debug.h"
#include "ce/errors.h"
#include "sim/host_adapters.h"

namespace {

// Standard error hears of a thing once per process; the debug output every time.
void ReportOnce(const std::string& line) {
    // The whole text is the key, so a line that differs in one character is printed again. The
    // lock covers the set and the print together, since transfers on different threads may report
    // at once.
    static std::mutex lock;
    static std::set<std::string> told;
    std::lock_guard guard(lock);
    if (told.insert(line).second) std::fprintf(stderr, "tandrel: %s\n", line.c_str());
}

void Report(const std::string& line) {
    NKDbgPrintfW(u"I2C SDK: %S\r\n", line.c_str());
    ReportOnce(line);
}

// The kernel's fault codes (Documentation/i2c/fault-codes); i2c-stub answers an absent chip
// with ENODEV.
LONG ResultOfErrno(int error) {
    // Codes not listed, EIO and ETIMEDOUT alike, end as a time-out. Conclude tells them apart
    // again in the debug output, so a new case here also changes what gets logged there.
    switch (error) {
        case ENXIO:
        case ENODEV:
        case EREMOTEIO: return I2C_RESULT_NO_ACK;
        case EAGAIN: return I2C_RESULT_ARBITRATION_LOST;
        case EOPNOTSUPP: return I2C_RESULT_UNSUPPORTED;
        default: return I2C_RESULT_TIMEOUT;
    }
}

}  // namespace

std::unique_ptr<HostI2cAdapter> HostI2cAdapter::Open(sim::I2cBus& bus, DWORD& lastError) {
    const std::string& adapter = bus.config().adapter;
    // Set before the first early return so that every failure leaves an error behind; only a
    // denied open replaces it. It stays set on success too, so a null result, not this value,
    // tells the caller that opening failed.
    lastError = ERROR_DEVICE_NOT_AVAILABLE;
    std::optional<std::string> node = sim::HostAdapterNode(adapter);
    if (!node) {
        Report(bus.controller() + ": no I2C adapter of this machine is named \"" + sim::EscapeForMessage(adapter) +
               "\"");
        return nullptr;
    }
    unsigned number = 0;
    sim::NodeOpenFailure failure;
    int fd = sim::OpenI2cDevNode(*node, number, failure);
    if (fd < 0) {
        Report(bus.controller() + ": " + failure.text);
        if (failure.errorNumber == EACCES || failure.errorNumber == EPERM) lastError = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    std::string error;
    // From here the descriptor is open but has no owner yet: a return before the object is built
    // has to close it, as the branch below does.
    std::optional<std::uint64_t> functions = sim::HostAdapterFunctions(fd, *node, error);
    if (!functions) {
        Report(bus.controller() + ": " + error);
        ::close(fd);
        return nullptr;
    }
    std::string label = sim::EscapeForMessage(*node);
    // The kernel's name is an extra for messages; without an entry for this number the label is
    // the node alone, and opening still succeeds.
    if (std::optional<sim::HostAdapter> known = sim::FindHostAdapter(number)) {
        label += " (\"" + sim::EscapeForMessage(known->name) + "\")";
    }
    // The constructor is private, which rules out std::make_unique. The new object takes over the
    // descriptor and closes it in its destructor.
    return std::unique_ptr<HostI2cAdapter>(new HostI2cAdapter(bus, fd, number, *functions, std::move(label)));
}

// One object owns one descriptor; this is why copying is deleted, as a second copy would close the
// same number again.
HostI2cAdapter::~HostI2cAdapter() { ::close(fd_); }

std::optional<std::uint32_t> HostI2cAdapter::BitRateHz() const { return sim::HostAdapterBitRateHz(number_); }

// Runs in four stages: PlanHostTransfer picks the carrier, Select claims the addresses, one ioctl
// carries the block, and Conclude writes trace and results. Both ways out of the first two stages
// go through Refuse, so the result words are set there as well.
bool HostI2cAdapter::Transfer(I2C_PACKET* packets, INT32 count) {
    HostPlan plan;
    PlanHostTransfer(packets, count, functions_, plan);
    if (plan.carrier == HostCarrier::Refused) {
        if (plan.refusal == I2C_RESULT_BAD_ADDRESS) {
            NKDbgPrintfW(u"I2C SDK: %S: a slave address above 0x7F is not a 7-bit address; nothing sent\r\n",
                         label_.c_str());
        } else if (plan.probe) {
            // The scan asks at every address: one line for the user, once.
            Report(bus_.controller() + ": " + label_ + " cannot be scanned: it lacks both " + plan.lackingWays[0].name +
                   " and " + plan.lackingWays[1].name);
        } else if (plan.lackingWays) {
            NKDbgPrintfW(u"I2C SDK: %S cannot carry this transfer: it lacks %S and %S; nothing sent\r\n",
                         label_.c_str(), plan.lackingWays[0].name, plan.lackingWays[1].name);
        } else {
            NKDbgPrintfW(u"I2C SDK: %S cannot carry this transfer: it lacks %S; nothing sent\r\n", label_.c_str(),
                         plan.lacking);
        }
        return Refuse(packets, count, plan.refusal);
    }
    // I2C_RDWR takes addresses from its messages and does not check for an owning driver, so each
    // address is passed through Select first. All are checked before anything goes out: an owned
    // address in the last message stops the whole block. For an SMBus call the loop also leaves
    // its address selected.
    for (std::size_t i = 0; i < plan.wireCount; ++i) {
        const i2c_msg& message = plan.wire[i];
        LONG selected = Select({message.addr, (message.flags & I2C_M_TEN) != 0}, plan.probe);
        if (selected != 0) return Refuse(packets, count, selected);
    }
    // Taken after the selection, so the trace spans only the call that uses the bus.
    std::uint64_t begin = sim::Board::NowNs();
    int result;
    if (plan.carrier == HostCarrier::Rdwr) {
        i2c_rdwr_ioctl_data block{plan.wire.data(), static_cast<__u32>(plan.wireCount)};
        result = ::ioctl(fd_, I2C_RDWR, &block);
    } else {
        result = CallSmbus(plan);
    }
    // errno is read as an argument, before the trace or a debug line inside Conclude can overwrite
    // it. It means something only when the result is negative.
    return Conclude(packets, count, plan, begin, result, errno);
}

LONG HostI2cAdapter::Select(PacketAddress to, bool probe) {
    if (selected_ && selected_->address == to.address && selected_->tenBit == to.tenBit) return 0;
    // Forgotten before the kernel is asked: if a call below fails, the next transfer must not take
    // the old address for the one still in force.
    selected_.reset();
    // The mode has to be right before I2C_SLAVE, because the kernel checks the address against it
    // and rejects one above 0x7F in 7-bit mode. tenBitMode_ follows only after the switch
    // succeeded.
    if (to.tenBit != tenBitMode_) {
        if (::ioctl(fd_, I2C_TENBIT, to.tenBit ? 1ul : 0ul) < 0) {
            NKDbgPrintfW(u"I2C SDK: %S: cannot switch to %S addresses: %S; nothing sent\r\n", label_.c_str(),
                         to.tenBit ? "10-bit" : "7-bit", std::strerror(errno));
            return I2C_RESULT_UNSUPPORTED;
        }
        tenBitMode_ = to.tenBit;
    }
    // Never I2C_SLAVE_FORCE: that is how a write reaches a device behind its driver's back.
    if (::ioctl(fd_, I2C_SLAVE, static_cast<unsigned long>(to.address)) < 0) {
        // Kept at once, since looking up the clients below may change errno.
        const int error = errno;
        if (error == EBUSY) {
            // The lookup serves the message only; when no client matches or its driver has no
            // name, this general wording stays and the refusal is the same.
            std::string driver = "a kernel driver";
            for (const sim::HostAdapterClient& client : sim::HostAdapterClients(number_)) {
                if (client.address == to.address && client.tenBit == to.tenBit && !client.driver.empty()) {
                    driver = "the kernel driver " + sim::EscapeForMessage(client.driver);
                }
            }
            NKDbgPrintfW(u"I2C SDK: %S: address 0x%02X is owned by %S; %S\r\n", label_.c_str(), to.address,
                         driver.c_str(), probe ? "not probed" : "nothing sent");
            return I2C_RESULT_ADDRESS_OWNED;
        }
        NKDbgPrintfW(u"I2C SDK: %S: address 0x%02X cannot be selected: %S; nothing sent\r\n", label_.c_str(),
                     to.address, std::strerror(error));
        return I2C_RESULT_UNSUPPORTED;
    }
    selected_ = to;
    return 0;
}

// The first packet carries the reason and the rest count as not carried out, whichever packet
// caused the refusal. With a count below one no result word is written.
bool HostI2cAdapter::Refuse(I2C_PACKET* packets, INT32 count, LONG result) {
    for (INT32 i = 0; i < count; ++i) *packets[i].lpiResult = i == 0 ? result : I2C_RESULT_NOT_CARRIED_OUT;
    return false;
}

// The address is selected: one I2C_SMBUS call, the bytes moved in and out of its data.
int HostI2cAdapter::CallSmbus(HostPlan& plan) {
    i2c_smbus_data data{};
    const bool reads = plan.readWrite == I2C_SMBUS_READ;
    const int size = plan.way.size;
    if (!reads) {
        if (size == I2C_SMBUS_BYTE_DATA) data.byte = plan.payload[0];
        // The first payload byte is the low half: 0x34, 0x12 becomes 0x1234. The read path below
        // splits the word in the same order.
        if (size == I2C_SMBUS_WORD_DATA)
            data.word = static_cast<__u16>(plan.payload[0] | plan.payload[1] << 8);  // low byte first
    }
    if (size == I2C_SMBUS_I2C_BLOCK_DATA) {
        // The first byte of the block is its length, for a read the number of bytes asked for;
        // data starts at index 1. ShapeOf limits the length to 32, which fits the block.
        data.block[0] = static_cast<__u8>(plan.payloadLength);
        if (!reads) std::memcpy(data.block + 1, plan.payload, plan.payloadLength);
    }
    // A quick write and a send byte carry no data; a send byte's byte is the command.
    i2c_smbus_ioctl_data call{plan.readWrite, plan.command, static_cast<__u32>(size),
                              size == I2C_SMBUS_QUICK || (size == I2C_SMBUS_BYTE && !reads) ? nullptr : &data};
    int result = ::ioctl(fd_, I2C_SMBUS, &call);
    // After a failed read the caller's buffer stays as it was.
    if (result < 0 || !reads) return result;
    if (size == I2C_SMBUS_WORD_DATA) {
        plan.payload[0] = static_cast<std::uint8_t>(data.word);
        plan.payload[1] = static_cast<std::uint8_t>(data.word >> 8);
    } else if (size == I2C_SMBUS_I2C_BLOCK_DATA) {
        std::memcpy(plan.payload, data.block + 1, plan.payloadLength);
    } else {
        plan.payload[0] = data.byte;
    }
    return result;
}

bool HostI2cAdapter::Conclude(I2C_PACKET* packets, INT32 count, const HostPlan& plan, std::uint64_t beginNs, int result,
                              int error) {
    Trace(plan, beginNs, sim::Board::NowNs(), result >= 0);
    LONG failure = result >= 0 ? 0 : ResultOfErrno(error);
    // ResultOfErrno folds unknown codes into a time-out, so the kernel's own text is logged here
    // before that detail is lost.
    if (failure == I2C_RESULT_TIMEOUT && error != ETIMEDOUT) {
        NKDbgPrintfW(u"I2C SDK: %S: %S\r\n", label_.c_str(), std::strerror(error));
    }
    // As i2cdetect reads a probe: whatever the driver answers a failed one with (some answer
    // an address nobody acknowledges with a time-out), nothing is there.
    if (plan.probe && result < 0) failure = I2C_RESULT_ADDRESS_NO_ACK;
    // Success gives every packet 0. If three packets fail with ENXIO, the first gets
    // I2C_RESULT_NO_ACK and the other two I2C_RESULT_NOT_CARRIED_OUT.
    for (INT32 i = 0; i < count; ++i)
        *packets[i].lpiResult = i == 0 || result >= 0 ? failure : I2C_RESULT_NOT_CARRIED_OUT;
    return result >= 0;
}

// The messages that went on the wire, spread over the time the kernel took; a failed block
// shows its first address not acknowledged. A 10-bit address shows as its two bytes.
void HostI2cAdapter::Trace(const HostPlan& plan, std::uint64_t beginNs, std::uint64_t endNs, bool ok) {
    // Start and Stop are the first two steps. The count must cover what the loop below records: a
    // 7-bit write of two bytes gives 2 + 1 + 2 = 5, so its events fall at 0, 1/4, 2/4 and 3/4 of
    // the time, with Stop at the end.
    std::size_t steps = 2;
    for (std::size_t i = 0; i < plan.wireCount && (ok || i == 0); ++i) {
        steps += 1 + (ok ? plan.wire[i].len : 0) + (i > 0) + ((plan.wire[i].flags & I2C_M_TEN) != 0);
    }
    std::size_t step = 0;
    // Each call uses up one step, so it must be made once per event and in bus order. Starting at
    // two steps keeps the divisor from being zero.
    auto at = [&] { return beginNs + (endNs - beginNs) * step++ / (steps - 1); };
    bus_.RecordMessageStep(sim::I2cTraceKind::Start, at());
    for (std::size_t i = 0; i < plan.wireCount; ++i) {
        const i2c_msg& message = plan.wire[i];
        const bool reading = (message.flags & I2C_M_RD) != 0;
        if (i > 0) bus_.RecordMessageStep(sim::I2cTraceKind::RepeatedStart, at());
        if ((message.flags & I2C_M_TEN) != 0) {
            // The first byte holds address bits 9 and 8 and the direction: 0x2A5 written shows as
            // 0xF4, then 0xA5. A 7-bit 0x50 read shows as 0xA1 in the other branch.
            bus_.RecordMessageStep(sim::I2cTraceKind::Address, at(),
                                   static_cast<std::uint8_t>(0xF0 | (message.addr >> 7 & 0x06) | reading), ok);
            if (ok)
                bus_.RecordMessageStep(sim::I2cTraceKind::Write, at(), static_cast<std::uint8_t>(message.addr), true);
        } else {
            bus_.RecordMessageStep(sim::I2cTraceKind::Address, at(),
                                   static_cast<std::uint8_t>(message.addr << 1 | reading), ok);
        }
        // The buffers of a failed block say nothing about what was on the bus, so only Start, the
        // address and Stop are recorded.
        if (!ok) break;
        for (std::uint16_t b = 0; b < message.len; ++b) {
            // A master leaves the last byte of a read unacknowledged to end it; written bytes of a
            // successful block were all acknowledged.
            bool ack = reading ? b + 1 < message.len : true;
            bus_.RecordMessageStep(reading ? sim::I2cTraceKind::Read : sim::I2cTraceKind::Write, at(), message.buf[b],
                                   ack);
        }
    }
    bus_.RecordMessageStep(sim::I2cTraceKind::Stop, endNs);
}
