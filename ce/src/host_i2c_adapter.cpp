// Transfers on the machine's I2C adapters through i2c-dev.
//
// A plain I2C adapter takes a block as one I2C_RDWR: its packets are the messages, joined by
// repeated starts. An SMBus-only adapter takes only the blocks that one SMBus call puts on the
// bus byte for byte (a zero-length write, a write of one to 33 bytes, a read of one byte, and a
// one-byte register write followed by a read of one to 32 bytes); any other block is refused
// with a debug line that names the adapter and what it lacks, and nothing is sent. The kernel
// does not say which message a missing acknowledge hit: the block fails at its first packet.
#include "host_i2c_adapter.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>

#include "ce/debug.h"
#include "ce/errors.h"
#include "sim/host_adapters.h"

namespace {

// Also sizes the message array in PlainTransfer, so the count must be checked against it before
// the array is filled.
constexpr INT32 kMaxMessages = I2C_RDWR_IOCTL_MAX_MSGS;

// The reason in words, with what the user can do about it.
std::string Reason(const std::string& node, int error) {
    std::string reason = std::strerror(error);
    struct stat info {};
    // The group hint needs the node's owner; if stat fails, the plain error text stands alone.
    if ((error == EACCES || error == EPERM) && ::stat(node.c_str(), &info) == 0) {
        // A group id without a name in the group database is shown as its number.
        const group* owner = ::getgrgid(info.st_gid);
        reason += " (membership of the group " + std::string(owner ? owner->gr_name : std::to_string(info.st_gid)) +
                  " that owns it is needed)";
    } else if (error == ENOENT) {
        reason += " (is the adapter's driver and i2c-dev loaded?)";
    }
    return reason;
}

// Standard error hears of a node once per process; the debug output every time.
void ReportOnce(const std::string& line) {
    static std::mutex lock;
    static std::set<std::string> told;
    std::lock_guard guard(lock);
    // The whole line is the key, so the same controller and node with a different reason is
    // printed again.
    if (told.insert(line).second) std::fprintf(stderr, "tandrel: %s\n", line.c_str());
}

// Anything other than a missing acknowledge or lost arbitration becomes a timeout, including
// errors that are no timeout; Conclude writes the text of those to the debug output.
LONG ResultOfErrno(int error) {
    switch (error) {
    case ENXIO:
    case EREMOTEIO: return I2C_RESULT_NO_ACK;
    case EAGAIN: return I2C_RESULT_ARBITRATION_LOST;
    default: return I2C_RESULT_TIMEOUT;
    }
}

// True only when every needed bit is present, not just one of them.
bool Has(std::uint64_t functions, std::uint64_t needed) { return (functions & needed) == needed; }

}  // namespace

std::unique_ptr<HostI2cAdapter> HostI2cAdapter::Open(sim::I2cBus& bus, DWORD& lastError) {
    const std::string& adapter = bus.config().adapter;
    std::optional<std::string> node = sim::HostAdapterNode(adapter);
    if (!node) {
        std::string line = bus.controller() + ": no I2C adapter of this machine is named \"" + adapter + "\"";
        NKDbgPrintfW(u"I2C SDK: %S\r\n", line.c_str());
        ReportOnce(line);
        lastError = ERROR_DEVICE_NOT_AVAILABLE;
        return nullptr;
    }
    int fd = ::open(node->c_str(), O_RDWR | O_CLOEXEC);
    unsigned long functions = 0;
    // The functions are queried once here and kept for the adapter's life; Transfer picks its path
    // from them. A node that opens but does not answer the query counts as a failed open.
    if (fd < 0 || ::ioctl(fd, I2C_FUNCS, &functions) < 0) {
        // Saved before close, which may overwrite errno.
        int error = errno;
        if (fd >= 0) ::close(fd);
        std::string line = bus.controller() + ": cannot open " + *node + ": " + Reason(*node, error);
        NKDbgPrintfW(u"I2C SDK: %S\r\n", line.c_str());
        ReportOnce(line);
        lastError = error == EACCES || error == EPERM ? ERROR_ACCESS_DENIED : ERROR_DEVICE_NOT_AVAILABLE;
        return nullptr;
    }
    // From here the object owns the descriptor and its destructor closes it.
    return std::unique_ptr<HostI2cAdapter>(new HostI2cAdapter(bus, fd, functions, *node));
}

HostI2cAdapter::~HostI2cAdapter() { ::close(fd_); }

std::optional<std::uint32_t> HostI2cAdapter::BitRateHz() const {
    // Keeps the part after the last slash, so "/dev/i2c-1" becomes "i2c-1", the name sysfs uses.
    const std::string base = node_.substr(node_.find_last_of('/') + 1);
    std::ifstream file("/sys/class/i2c-adapter/" + base + "/device/of_node/clock-frequency", std::ios::binary);
    unsigned char bytes[4];
    // A missing file or one shorter than four bytes yields no rate.
    if (!file.read(reinterpret_cast<char*>(bytes), 4)) return std::nullopt;
    // Device tree cells are big-endian: 00 06 1A 80 reads as 0x00061A80, 400000 Hz.
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// The SDK has refused addresses beyond 7 bits before a block gets here.
bool HostI2cAdapter::Transfer(I2C_PACKET* packets, INT32 count) {
    return Has(functions_, I2C_FUNC_I2C) ? PlainTransfer(packets, count) : SmbusTransfer(packets, count);
}

bool HostI2cAdapter::PlainTransfer(I2C_PACKET* packets, INT32 count) {
    // Checked before anything is sent, so an oversized block is refused whole and not split, which
    // would put a stop condition in its middle.
    if (count > kMaxMessages) {
        NKDbgPrintfW(u"I2C SDK: %S takes at most %d messages in one transfer\r\n", node_.c_str(), kMaxMessages);
        for (INT32 i = 0; i < count; ++i) *packets[i].lpiResult = I2C_RESULT_NOT_CARRIED_OUT;
        return false;
    }
    std::array<i2c_msg, kMaxMessages> messages{};
    for (INT32 i = 0; i < count; ++i) {
        // The messages point straight at the callers' buffers, so the kernel stores read data
        // there and no copying back is needed.
        messages[static_cast<std::size_t>(i)] = i2c_msg{packets[i].byAddr,
                                                         static_cast<__u16>(packets[i].byRW == I2C_RW_READ ? I2C_M_RD : 0),
                                                         packets[i].wLen, packets[i].pbyBuf};
    }
    i2c_rdwr_ioctl_data block{messages.data(), static_cast<__u32>(count)};
    std::uint64_t begin = sim::Board::NowNs();
    int result = ::ioctl(fd_, I2C_RDWR, &block);
    return Conclude(packets, count, begin, result, errno);
}

// Chooses the SMBus call from packet count, direction and length, checks that the adapter offers
// it, then issues it and copies read data back. The first packet is examined at once, so count
// must be at least one.
bool HostI2cAdapter::SmbusTransfer(I2C_PACKET* packets, INT32 count) {
    const I2C_PACKET& first = packets[0];
    const bool firstWrites = first.byRW == I2C_RW_WRITE;
    i2c_smbus_data data{};
    i2c_smbus_ioctl_data call{};
    std::uint64_t needed = 0;
    const char* needName = "";
    if (count == 1 && firstWrites && first.wLen == 0) {
        call = {I2C_SMBUS_WRITE, 0, I2C_SMBUS_QUICK, nullptr};
        needed = I2C_FUNC_SMBUS_QUICK, needName = "SMBus quick write";
    } else if (count == 1 && firstWrites && first.wLen == 1) {
        // A send byte has no data part: its single byte travels in the command field.
        call = {I2C_SMBUS_WRITE, first.pbyBuf[0], I2C_SMBUS_BYTE, nullptr};
        needed = I2C_FUNC_SMBUS_WRITE_BYTE, needName = "SMBus send byte";
    } else if (count == 1 && firstWrites && first.wLen == 2) {
        data.byte = first.pbyBuf[1];
        call = {I2C_SMBUS_WRITE, first.pbyBuf[0], I2C_SMBUS_BYTE_DATA, &data};
        needed = I2C_FUNC_SMBUS_WRITE_BYTE_DATA, needName = "SMBus write byte data";
    } else if (count == 1 && firstWrites && first.wLen == 3) {
        // Payload bytes 0x34, 0x12 after the register byte form the word 0x1234, which goes out as
        // 0x34 then 0x12.
        data.word = static_cast<__u16>(first.pbyBuf[1] | first.pbyBuf[2] << 8);  // low byte first on the bus
        call = {I2C_SMBUS_WRITE, first.pbyBuf[0], I2C_SMBUS_WORD_DATA, &data};
        needed = I2C_FUNC_SMBUS_WRITE_WORD_DATA, needName = "SMBus write word data";
    } else if (count == 1 && firstWrites && first.wLen >= 4 && first.wLen <= I2C_SMBUS_BLOCK_MAX + 1) {
        // The length excludes the register byte, which travels as the command: a write of 5 bytes
        // gives length 4 and data in block[1] to block[4].
        data.block[0] = static_cast<__u8>(first.wLen - 1);
        std::memcpy(data.block + 1, first.pbyBuf + 1, first.wLen - 1u);
        call = {I2C_SMBUS_WRITE, first.pbyBuf[0], I2C_SMBUS_I2C_BLOCK_DATA, &data};
        needed = I2C_FUNC_SMBUS_WRITE_I2C_BLOCK, needName = "SMBus I2C block write";
    } else if (count == 1 && !firstWrites && first.wLen == 1) {
        call = {I2C_SMBUS_READ, 0, I2C_SMBUS_BYTE, &data};
        needed = I2C_FUNC_SMBUS_READ_BYTE, needName = "SMBus receive byte";
    } else if (count == 2 && firstWrites && first.wLen == 1 && packets[1].byRW == I2C_RW_READ &&
               packets[1].byAddr == first.byAddr && packets[1].wLen >= 1 && packets[1].wLen <= I2C_SMBUS_BLOCK_MAX) {
        const WORD length = packets[1].wLen;
        if (length == 1) {
            call = {I2C_SMBUS_READ, first.pbyBuf[0], I2C_SMBUS_BYTE_DATA, &data};
            needed = I2C_FUNC_SMBUS_READ_BYTE_DATA, needName = "SMBus read byte data";
        } else if (length == 2) {
            call = {I2C_SMBUS_READ, first.pbyBuf[0], I2C_SMBUS_WORD_DATA, &data};
            needed = I2C_FUNC_SMBUS_READ_WORD_DATA, needName = "SMBus read word data";
        } else {
            // For an I2C block read the caller states the wanted length here; the data comes back
            // from block[1] on.
            data.block[0] = static_cast<__u8>(length);
            call = {I2C_SMBUS_READ, first.pbyBuf[0], I2C_SMBUS_I2C_BLOCK_DATA, &data};
            needed = I2C_FUNC_SMBUS_READ_I2C_BLOCK, needName = "SMBus I2C block read";
        }
    } else {
        NKDbgPrintfW(u"I2C SDK: %S has no plain I2C (I2C_FUNC_I2C) and this transfer has no SMBus equivalent; nothing sent\r\n",
                     node_.c_str());
        for (INT32 i = 0; i < count; ++i) *packets[i].lpiResult = I2C_RESULT_NOT_CARRIED_OUT;
        return false;
    }
    // Each shape has exactly one call; no other is tried when the adapter lacks it.
    if (!Has(functions_, needed)) {
        NKDbgPrintfW(u"I2C SDK: %S cannot carry this transfer: it lacks %S; nothing sent\r\n", node_.c_str(), needName);
        for (INT32 i = 0; i < count; ++i) *packets[i].lpiResult = I2C_RESULT_NOT_CARRIED_OUT;
        return false;
    }
    std::uint64_t begin = sim::Board::NowNs();
    // The SMBus call carries no address, so it is set on the descriptor first. This fails with
    // EBUSY when a kernel driver holds the address; the transfer is then skipped and the error
    // reported through Conclude.
    int result = ::ioctl(fd_, I2C_SLAVE, static_cast<unsigned long>(first.byAddr));
    if (result >= 0) result = ::ioctl(fd_, I2C_SMBUS, &call);
    int error = errno;
    // Read data must reach the packet before Conclude, because the trace takes its bytes from the
    // packet buffers.
    if (result >= 0 && call.read_write == I2C_SMBUS_READ) {
        // The reading packet is the last one: the only packet of a receive byte, the second of a
        // register read.
        I2C_PACKET& read = packets[count - 1];
        if (call.size == I2C_SMBUS_WORD_DATA) {
            read.pbyBuf[0] = static_cast<BYTE>(data.word);
            read.pbyBuf[1] = static_cast<BYTE>(data.word >> 8);
        } else if (call.size == I2C_SMBUS_I2C_BLOCK_DATA) {
            std::memcpy(read.pbyBuf, data.block + 1, read.wLen);
        } else {
            read.pbyBuf[0] = data.byte;
        }
    }
    return Conclude(packets, count, begin, result, error);
}

// Shared end of both paths. A negative result marks failure, and only then does the error value
// count, since errno is not reset by success.
bool HostI2cAdapter::Conclude(I2C_PACKET* packets, INT32 count, std::uint64_t beginNs, int result, int error) {
    Trace(packets, count, beginNs, sim::Board::NowNs(), result >= 0);
    LONG failure = result >= 0 ? 0 : ResultOfErrno(error);
    if (failure == I2C_RESULT_TIMEOUT && error != ETIMEDOUT) {
        NKDbgPrintfW(u"I2C SDK: %S: %S\r\n", node_.c_str(), std::strerror(error));
    }
    // On success every packet gets 0. If two packets fail with ENXIO, the first gets
    // I2C_RESULT_NO_ACK and the second I2C_RESULT_NOT_CARRIED_OUT.
    for (INT32 i = 0; i < count; ++i) *packets[i].lpiResult = i == 0 || result >= 0 ? failure : I2C_RESULT_NOT_CARRIED_OUT;
    return result >= 0;
}

// The steps of the block, spread over the time the kernel took; a failed block shows its
// first address not acknowledged.
void HostI2cAdapter::Trace(const I2C_PACKET* packets, INT32 count, std::uint64_t beginNs, std::uint64_t endNs, bool ok) {
    // Start and stop, then per packet an address, its bytes and, after the first, a repeated
    // start. Writing 1 byte and reading 2 gives 2 + 2 + 4 = 8 steps; a failed block has 3. This
    // count must match the records made below, or the times would not end at endNs.
    std::size_t steps = 2;
    for (INT32 i = 0; i < count && (ok || i == 0); ++i) steps += 1 + (ok ? packets[i].wLen : 0) + (i > 0);
    std::size_t step = 0;
    // Each call advances the step, so it must run once per record. With 8 steps the times are
    // sevenths of the interval, and the stop takes the last one, endNs.
    auto at = [&] { return beginNs + (endNs - beginNs) * step++ / (steps - 1); };
    bus_.RecordMessageStep(sim::I2cTraceKind::Start, at());
    for (INT32 i = 0; i < count; ++i) {
        const I2C_PACKET& packet = packets[i];
        const bool reading = packet.byRW == I2C_RW_READ;
        if (i > 0) bus_.RecordMessageStep(sim::I2cTraceKind::RepeatedStart, at());
        // The address byte as seen on the bus: address 0x50 being read is 0xA1.
        bus_.RecordMessageStep(sim::I2cTraceKind::Address, at(), static_cast<std::uint8_t>(packet.byAddr << 1 | reading), ok);
        if (!ok) break;
        for (WORD b = 0; b < packet.wLen; ++b) {
            // The controller acknowledges each byte it reads except the packet's last, which tells
            // the device to stop sending; written bytes count as acknowledged because the block
            // succeeded.
            bool ack = reading ? b + 1 < packet.wLen : true;
            bus_.RecordMessageStep(reading ? sim::I2cTraceKind::Read : sim::I2cTraceKind::Write, at(), packet.pbyBuf[b], ack);
        }
    }
    bus_.RecordMessageStep(sim::I2cTraceKind::Stop, endNs);
}
