/*
 * Decides how a block of I2C packets can be carried by an adapter with a given set of function
 * bits, without doing any I/O itself. PlanHostTransfer checks count and addresses, lays the
 * packets out as kernel messages, and then takes the first carrier that fits: a probe for a lone
 * empty write, plain I2C where the adapter has it, else a single SMBus call found through ShapeOf
 * and kWays. A refusal is recorded in the plan with its reason. Plans point into the packets'
 * buffers, which must outlive them.
 */
#include "host_transfer_plan.h"

#include <linux/i2c-dev.h>

#include <optional>

// A block that passes the count check must fit one I2C_RDWR call. The refusal text in
// PlanHostTransfer spells the limit out as 42 and has to follow it.
static_assert(kHostMaxMessages == I2C_RDWR_IOCTL_MAX_MSGS);

namespace {

// Every needed bit must be present; a need of zero is met by any adapter, which matters for the
// empty entries of kWays.
bool Has(std::uint64_t functions, std::uint64_t needed) { return (functions & needed) == needed; }

// Where i2cdetect reads instead of writing: EEPROMs that latch a quick write as a write.
bool ReadProbeAddress(std::uint16_t address) {
    return (address >= 0x30 && address <= 0x37) || (address >= 0x50 && address <= 0x5F);
}

constexpr SmbusWay kQuickWrite{I2C_SMBUS_QUICK, I2C_FUNC_SMBUS_QUICK, "SMBus quick write"};
constexpr SmbusWay kReceiveByte{I2C_SMBUS_BYTE, I2C_FUNC_SMBUS_READ_BYTE, "SMBus receive byte"};
constexpr SmbusWay kI2cBlockWrite{I2C_SMBUS_I2C_BLOCK_DATA, I2C_FUNC_SMBUS_WRITE_I2C_BLOCK, "SMBus I2C block write"};
constexpr SmbusWay kI2cBlockRead{I2C_SMBUS_I2C_BLOCK_DATA, I2C_FUNC_SMBUS_READ_I2C_BLOCK, "SMBus I2C block read"};
// Plans keep a pointer to this array when a probe is refused, so it has to live as long as the
// program.
constexpr SmbusWay kBothProbes[2]{kQuickWrite, kReceiveByte};

// The values index kWays, and PlanHostTransfer takes everything from kReceive on as a read: a new
// shape must go into the right half and into the same place in the table.
enum Shape : std::size_t {
    kSendByte,       // write: one byte
    kWriteByteData,  // write: register, one byte
    kWriteWordData,  // write: register, two bytes
    kWriteBlock,     // write: register, 3 to 32 bytes
    kReceive,        // read: one byte
    kReadByteData,   // write register, read one byte
    kReadWordData,   // write register, read two bytes
    kReadBlock,      // write register, read 3 to 32 bytes
    kShapeCount
};

// Per shape, the calls that put its bytes on the bus, in the order they are tried: an I2C
// block call of one or two bytes sends what byte or word data sends.
constexpr std::array<std::array<SmbusWay, 2>, kShapeCount> kWays{{
    {{{I2C_SMBUS_BYTE, I2C_FUNC_SMBUS_WRITE_BYTE, "SMBus send byte"}, {}}},
    {{{I2C_SMBUS_BYTE_DATA, I2C_FUNC_SMBUS_WRITE_BYTE_DATA, "SMBus write byte data"}, kI2cBlockWrite}},
    {{{I2C_SMBUS_WORD_DATA, I2C_FUNC_SMBUS_WRITE_WORD_DATA, "SMBus write word data"}, kI2cBlockWrite}},
    {{kI2cBlockWrite, {}}},
    {{kReceiveByte, {}}},
    {{{I2C_SMBUS_BYTE_DATA, I2C_FUNC_SMBUS_READ_BYTE_DATA, "SMBus read byte data"}, kI2cBlockRead}},
    {{{I2C_SMBUS_WORD_DATA, I2C_FUNC_SMBUS_READ_WORD_DATA, "SMBus read word data"}, kI2cBlockRead}},
    {{kI2cBlockRead, {}}},
}};

bool SameAddress(const I2C_PACKET& a, const I2C_PACKET& b) {
    const PacketAddress x = AddressOf(a), y = AddressOf(b);
    return x.address == y.address && x.tenBit == y.tenBit;
}

// Needs at least one packet. Lengths of writes include the register byte, so 33 bytes are a
// register and 32 of data, while 34 have no shape. A read without a register fits only when it is
// one byte long.
std::optional<Shape> ShapeOf(const I2C_PACKET* packets, INT32 count) {
    const I2C_PACKET& first = packets[0];
    const bool writes = first.byRW == I2C_RW_WRITE;
    if (count == 1 && writes) {
        if (first.wLen == 1) return kSendByte;
        if (first.wLen == 2) return kWriteByteData;
        if (first.wLen == 3) return kWriteWordData;
        if (first.wLen >= 4 && first.wLen <= I2C_SMBUS_BLOCK_MAX + 1) return kWriteBlock;
        return std::nullopt;
    }
    if (count == 1 && first.wLen == 1) return kReceive;
    if (count != 2 || !writes || first.wLen != 1) return std::nullopt;
    const I2C_PACKET& second = packets[1];
    // Both packets must go to one device, since an SMBus call has a single address.
    if (second.byRW != I2C_RW_READ || !SameAddress(first, second) || second.wLen < 1 ||
        second.wLen > I2C_SMBUS_BLOCK_MAX) {
        return std::nullopt;
    }
    return second.wLen == 1 ? kReadByteData : second.wLen == 2 ? kReadWordData : kReadBlock;
}

// With two alternatives missing, `ways` points to both and `lacking` is null; otherwise `lacking`
// names the one thing missing.
void Refuse(HostPlan& plan, LONG result, const char* lacking, const SmbusWay* ways = nullptr) {
    plan.carrier = HostCarrier::Refused;
    plan.refusal = result;
    plan.lacking = lacking;
    plan.lackingWays = ways;
}

// Expects wire[0] already filled as an empty write. With both calls available 0x50 is read and
// 0x48 gets a quick write; with only one, that one serves every address.
void PlanProbe(std::uint16_t address, std::uint64_t functions, HostPlan& plan) {
    plan.probe = true;
    const bool quick = Has(functions, kQuickWrite.needed);
    const bool receive = Has(functions, kReceiveByte.needed);
    if (!quick && !receive) return Refuse(plan, I2C_RESULT_UNSUPPORTED, nullptr, kBothProbes);
    plan.carrier = HostCarrier::Smbus;
    if (receive && (ReadProbeAddress(address) || !quick)) {
        plan.readWrite = I2C_SMBUS_READ;
        plan.way = kReceiveByte;
        // Points into the plan itself, so a copied plan would still read into the old one. The
        // wire message is changed to match, because the trace is drawn from it.
        plan.payload = &plan.probeByte;
        plan.payloadLength = 1;
        plan.wire[0].flags |= I2C_M_RD;
        plan.wire[0].len = 1;
        plan.wire[0].buf = &plan.probeByte;
    } else {
        plan.readWrite = I2C_SMBUS_WRITE;
        plan.way = kQuickWrite;
    }
}

}  // namespace

PacketAddress AddressOf(const I2C_PACKET& packet) {
    if ((packet.reserved0 & I2C_PACKET_TEN_BIT) != 0) {
        return {static_cast<std::uint16_t>(packet.reserved0 & I2C_PACKET_TEN_BIT_ADDRESS), true};
    }
    return {packet.byAddr, false};
}

void PlanHostTransfer(const I2C_PACKET* packets, INT32 count, std::uint64_t functions, HostPlan& plan) {
    // Clears what an earlier use left behind, such as a probe flag.
    plan = HostPlan{};
    // Comes before the loop, which indexes the wire array by packet; the test for less than one
    // keeps a negative count from turning into a huge size.
    if (count < 1 || static_cast<std::size_t>(count) > kHostMaxMessages) {
        return Refuse(plan, I2C_RESULT_UNSUPPORTED, "room for more than 42 messages in one transfer");
    }
    bool tenBit = false;
    for (INT32 i = 0; i < count; ++i) {
        const PacketAddress to = AddressOf(packets[i]);
        if (!to.tenBit && to.address > 0x7F) return Refuse(plan, I2C_RESULT_BAD_ADDRESS, nullptr);
        tenBit = tenBit || to.tenBit;
        // The message shares the packet's buffer, so what the kernel reads lands directly in the
        // caller's memory.
        plan.wire[static_cast<std::size_t>(i)] =
            i2c_msg{to.address,
                    static_cast<__u16>((packets[i].byRW == I2C_RW_READ ? I2C_M_RD : 0) | (to.tenBit ? I2C_M_TEN : 0)),
                    packets[i].wLen, packets[i].pbyBuf};
    }
    plan.wireCount = static_cast<std::size_t>(count);
    if (tenBit && !Has(functions, I2C_FUNC_10BIT_ADDR)) {
        return Refuse(plan, I2C_RESULT_UNSUPPORTED, "10-bit addresses (I2C_FUNC_10BIT_ADDR)");
    }
    const I2C_PACKET& first = packets[0];
    // Comes before the plain I2C test, so an empty write is probed by SMBus calls even on an
    // adapter with I2C_FUNC_I2C.
    if (count == 1 && first.byRW == I2C_RW_WRITE && first.wLen == 0)
        return PlanProbe(AddressOf(first).address, functions, plan);
    if (Has(functions, I2C_FUNC_I2C)) {
        plan.carrier = HostCarrier::Rdwr;
        return;
    }
    std::optional<Shape> shape = ShapeOf(packets, count);
    if (!shape) {
        return Refuse(plan, I2C_RESULT_UNSUPPORTED,
                      "plain I2C (I2C_FUNC_I2C), and the transfer has no SMBus equivalent");
    }
    const std::array<SmbusWay, 2>& ways = kWays[*shape];
    // The name is tested first because an empty second entry needs no function bits, and Has would
    // accept it.
    const SmbusWay* way = Has(functions, ways[0].needed) ? &ways[0]
        : ways[1].name && Has(functions, ways[1].needed) ? &ways[1]
                                                         : nullptr;
    if (!way)
        return Refuse(plan, I2C_RESULT_UNSUPPORTED, ways[1].name ? nullptr : ways[0].name,
                      ways[1].name ? ways.data() : nullptr);
    plan.carrier = HostCarrier::Smbus;
    plan.way = *way;
    const bool reads = *shape >= kReceive;
    plan.readWrite = reads ? I2C_SMBUS_READ : I2C_SMBUS_WRITE;
    if (*shape == kReceive) {
        plan.payload = first.pbyBuf;
        plan.payloadLength = 1;
    } else if (reads) {
        plan.command = first.pbyBuf[0];
        plan.payload = packets[1].pbyBuf;
        plan.payloadLength = packets[1].wLen;
    } else {
        // Bytes 0x10, 0x34, 0x12 give command 0x10 and a payload of two. For a send byte the
        // length is 0 and the payload pointer lies past the data; CallSmbus does not read it then.
        plan.command = first.pbyBuf[0];
        plan.payload = first.pbyBuf + 1;
        plan.payloadLength = static_cast<std::uint16_t>(first.wLen - 1);
    }
}
