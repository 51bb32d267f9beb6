// How transfer blocks go onto a machine's adapter, for adapters of every capability the kernel
// reports (the calls themselves run against real adapters in make test-host).
#include <gtest/gtest.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <string>
#include <vector>

#include "../src/host_transfer_plan.h"

namespace {

// I2C_FUNC_I2C is not among these bits, so a plan for this adapter has to be one of the SMBus
// calls. I2C_FUNC_SMBUS_BYTE is a read bit and a write bit together, which lets a test below take
// away only receive byte or only send byte.
constexpr std::uint64_t kAllSmbus = I2C_FUNC_SMBUS_QUICK | I2C_FUNC_SMBUS_BYTE | I2C_FUNC_SMBUS_BYTE_DATA |
    I2C_FUNC_SMBUS_WORD_DATA | I2C_FUNC_SMBUS_I2C_BLOCK;
// i2c-stub with byte and word data masked off: the I2C block calls are all it has for registers.
constexpr std::uint64_t kBlockOnly = I2C_FUNC_SMBUS_QUICK | I2C_FUNC_SMBUS_BYTE | I2C_FUNC_SMBUS_I2C_BLOCK;
// What the kernel's i.MX driver reports.
constexpr std::uint64_t kPlainI2c = I2C_FUNC_I2C | I2C_FUNC_SMBUS_EMUL;

// A block: packets of {address, direction, length}, register bytes 0x10, 0x11, ...
class Block {
public:
    // Leaves pbyBuf and lpiResult null. Plan sets them later, because To50 returns its Block by
    // value and pointers into bytes_ or results_ would not follow a move. A tenBit of 0 means an
    // ordinary 7-bit address in byAddr.
    Block& Add(BYTE address, BYTE direction, WORD length, WORD tenBit = 0) {
        I2C_PACKET packet{};
        packet.byAddr = address;
        packet.reserved0 = tenBit;
        packet.byRW = direction;
        packet.wLen = length;
        packets_.push_back(packet);
        return *this;
    }
    // Packets of {direction, length}, all to 0x50.
    static Block To50(const std::vector<std::pair<BYTE, WORD>>& packets) {
        Block block;
        for (auto [direction, length] : packets) block.Add(0x50, direction, length);
        return block;
    }
    // Gives each packet its own row of bytes_ and its own result, then plans the whole block. The
    // reference returned is to plan_ inside this Block: the Block must outlive it, and a second
    // call overwrites what the first one returned.
    HostPlan& Plan(std::uint64_t functions) {
        for (std::size_t i = 0; i < packets_.size(); ++i) {
            packets_[i].pbyBuf = bytes_[i];
            packets_[i].lpiResult = &results_[i];
            // Every row starts again at 0x10, so the first byte of a write, the one that becomes
            // the SMBus command, is 0x10 whichever packet it is in.
            for (int b = 0; b < 40; ++b) bytes_[i][b] = static_cast<BYTE>(0x10 + b);
        }
        PlanHostTransfer(packets_.data(), static_cast<INT32>(packets_.size()), functions, plan_);
        return plan_;
    }
    BYTE* Bytes(std::size_t packet) { return bytes_[packet]; }

private:
    std::vector<I2C_PACKET> packets_;
    // Room for four packets of 40 bytes, and nothing checks the bounds. The longest packet planned
    // through a Block here is 33 bytes; a test with more packets or longer ones needs larger
    // arrays.
    BYTE bytes_[4][40]{};
    LONG results_[4]{};
    HostPlan plan_;
};

// The receive byte ranges are 0x30 to 0x37 and 0x50 to 0x5F, and the quick write covers the rest.
// The cases sit on the edges: 0x2F and 0x38 just outside the first range, 0x60 just past the
// second. The last two cases take away the call preferred for the address and expect the other
// one.
TEST(HostTransferPlan, AProbeIsI2cdetectsDefaultProbeWithTheOtherWhereOneIsMissing) {
    struct Case {
        BYTE address;
        std::uint64_t functions;
        int expectedSize;  // I2C_SMBUS_QUICK or I2C_SMBUS_BYTE (receive byte)
    };
    const Case cases[] = {
        {0x48, kAllSmbus, I2C_SMBUS_QUICK},
        {0x2F, kAllSmbus, I2C_SMBUS_QUICK},
        {0x30, kAllSmbus, I2C_SMBUS_BYTE},
        {0x37, kAllSmbus, I2C_SMBUS_BYTE},
        {0x38, kAllSmbus, I2C_SMBUS_QUICK},
        {0x50, kAllSmbus, I2C_SMBUS_BYTE},
        {0x5F, kAllSmbus, I2C_SMBUS_BYTE},
        {0x60, kAllSmbus, I2C_SMBUS_QUICK},
        {0x50, kPlainI2c, I2C_SMBUS_BYTE},  // plain I2C adapters probe alike: the kernel emulates both
        {0x48, kPlainI2c, I2C_SMBUS_QUICK},
        {0x48, kAllSmbus & ~std::uint64_t{I2C_FUNC_SMBUS_QUICK}, I2C_SMBUS_BYTE},
        {0x50, kAllSmbus & ~std::uint64_t{I2C_FUNC_SMBUS_READ_BYTE}, I2C_SMBUS_QUICK},
    };
    for (const Case& c : cases) {
        Block block;
        // A write of length 0 is how a block asks for a probe.
        HostPlan& plan = block.Add(c.address, I2C_RW_WRITE, 0).Plan(c.functions);
        // The address is widened to int because a BYTE would be streamed as a character, not as a
        // number.
        SCOPED_TRACE(testing::Message() << "address 0x" << std::hex << int{c.address} << " functions 0x"
                                        << c.functions);
        // Stops here on a refusal, since the fields checked next describe a call that would not
        // exist.
        ASSERT_EQ(plan.carrier, HostCarrier::Smbus);
        EXPECT_TRUE(plan.probe);
        EXPECT_EQ(plan.way.size, c.expectedSize);
        const bool reads = c.expectedSize == I2C_SMBUS_BYTE;
        EXPECT_EQ(plan.readWrite, reads ? I2C_SMBUS_READ : I2C_SMBUS_WRITE);
        // The trace shows what went on the wire: a one-byte read, or the address alone.
        ASSERT_EQ(plan.wireCount, 1u);
        EXPECT_EQ(plan.wire[0].flags, reads ? I2C_M_RD : 0);
        EXPECT_EQ(plan.wire[0].len, reads ? 1 : 0);
    }
}

TEST(HostTransferPlan, AnAdapterWithoutEitherProbeRefusesTheScanNamingBoth) {
    Block block;
    // The register calls this adapter does have cannot stand in for a probe, so the plan is a
    // refusal and not a byte data read.
    HostPlan& plan = block.Add(0x48, I2C_RW_WRITE, 0).Plan(I2C_FUNC_SMBUS_BYTE_DATA | I2C_FUNC_SMBUS_WORD_DATA);
    ASSERT_EQ(plan.carrier, HostCarrier::Refused);
    EXPECT_EQ(plan.refusal, I2C_RESULT_UNSUPPORTED);
    // Both entries are read below, so a null table has to end the test first.
    ASSERT_NE(plan.lackingWays, nullptr);
    EXPECT_EQ(std::string(plan.lackingWays[0].name) + " / " + plan.lackingWays[1].name,
              "SMBus quick write / SMBus receive byte");
}

// The first byte of a write becomes the command and the rest the payload, so payloadLength is one
// less than the packet: 33 bytes are command 0x10 and 32 data bytes, the most an SMBus block
// holds. A one-byte write followed by a read becomes a single read call whose command is the
// register.
TEST(HostTransferPlan, SmbusOnlyAdaptersTakeTheCallThatSendsTheSameBytesFallingBackToI2cBlockCalls) {
    struct Case {
        const char* what;
        std::vector<std::pair<BYTE, WORD>> packets;  // direction, length; all to 0x50
        std::uint64_t functions;
        int size;
        std::uint8_t readWrite;
        WORD payloadLength;
    };
    const Case cases[] = {
        {"send byte", {{I2C_RW_WRITE, 1}}, kAllSmbus, I2C_SMBUS_BYTE, I2C_SMBUS_WRITE, 0},
        {"write byte data", {{I2C_RW_WRITE, 2}}, kAllSmbus, I2C_SMBUS_BYTE_DATA, I2C_SMBUS_WRITE, 1},
        {"write byte as I2C block", {{I2C_RW_WRITE, 2}}, kBlockOnly, I2C_SMBUS_I2C_BLOCK_DATA, I2C_SMBUS_WRITE, 1},
        {"write word data", {{I2C_RW_WRITE, 3}}, kAllSmbus, I2C_SMBUS_WORD_DATA, I2C_SMBUS_WRITE, 2},
        {"write word as I2C block", {{I2C_RW_WRITE, 3}}, kBlockOnly, I2C_SMBUS_I2C_BLOCK_DATA, I2C_SMBUS_WRITE, 2},
        {"write of 32 bytes", {{I2C_RW_WRITE, 33}}, kAllSmbus, I2C_SMBUS_I2C_BLOCK_DATA, I2C_SMBUS_WRITE, 32},
        {"receive byte", {{I2C_RW_READ, 1}}, kAllSmbus, I2C_SMBUS_BYTE, I2C_SMBUS_READ, 1},
        {"read byte data", {{I2C_RW_WRITE, 1}, {I2C_RW_READ, 1}}, kAllSmbus, I2C_SMBUS_BYTE_DATA, I2C_SMBUS_READ, 1},
        {"read byte as I2C block",
         {{I2C_RW_WRITE, 1}, {I2C_RW_READ, 1}},
         kBlockOnly,
         I2C_SMBUS_I2C_BLOCK_DATA,
         I2C_SMBUS_READ,
         1},
        {"read word data", {{I2C_RW_WRITE, 1}, {I2C_RW_READ, 2}}, kAllSmbus, I2C_SMBUS_WORD_DATA, I2C_SMBUS_READ, 2},
        {"read word as I2C block",
         {{I2C_RW_WRITE, 1}, {I2C_RW_READ, 2}},
         kBlockOnly,
         I2C_SMBUS_I2C_BLOCK_DATA,
         I2C_SMBUS_READ,
         2},
        {"read of 32 bytes",
         {{I2C_RW_WRITE, 1}, {I2C_RW_READ, 32}},
         kAllSmbus,
         I2C_SMBUS_I2C_BLOCK_DATA,
         I2C_SMBUS_READ,
         32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Block block = Block::To50(c.packets);
        HostPlan& plan = block.Plan(c.functions);
        ASSERT_EQ(plan.carrier, HostCarrier::Smbus);
        EXPECT_EQ(plan.way.size, c.size);
        EXPECT_EQ(plan.readWrite, c.readWrite);
        EXPECT_EQ(plan.payloadLength, c.payloadLength);
        // A lone read packet sends no register byte, so its command is not checked and its payload
        // starts at byte 0 of its own buffer.
        const bool receive = c.packets.size() == 1 && c.readWrite == I2C_SMBUS_READ;
        if (!receive) {
            EXPECT_EQ(plan.command, 0x10);  // the register byte
        }
        // The bytes after the register: the rest of a write, or the read packet's buffer.
        EXPECT_EQ(plan.payload, c.packets.size() == 2 ? block.Bytes(1) : receive ? block.Bytes(0) : block.Bytes(0) + 1);
    }
}

// The first two cases have no SMBus form on any adapter: a two-byte register number does not fit
// the single command byte, and 33 bytes exceed a block's 32. In the other two the form exists but
// the adapter lacks the function bits for it.
TEST(HostTransferPlan, BlocksAnSmbusAdapterCannotCarryAreRefusedNamingWhatItLacks) {
    struct Case {
        const char* what;
        std::vector<std::pair<BYTE, WORD>> packets;
        std::uint64_t functions;
        std::string lacking;
    };
    const Case cases[] = {
        {"16-bit register read",
         {{I2C_RW_WRITE, 2}, {I2C_RW_READ, 1}},
         kAllSmbus,
         "plain I2C (I2C_FUNC_I2C), and the transfer has no SMBus equivalent"},
        {"read of 33 bytes",
         {{I2C_RW_WRITE, 1}, {I2C_RW_READ, 33}},
         kAllSmbus,
         "plain I2C (I2C_FUNC_I2C), and the transfer has no SMBus equivalent"},
        {"byte read without byte data or I2C block",
         {{I2C_RW_WRITE, 1}, {I2C_RW_READ, 1}},
         I2C_FUNC_SMBUS_QUICK,
         "SMBus read byte data, SMBus I2C block read"},
        {"send byte without it",
         {{I2C_RW_WRITE, 1}},
         kBlockOnly & ~std::uint64_t{I2C_FUNC_SMBUS_WRITE_BYTE},
         "SMBus send byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Block block = Block::To50(c.packets);
        HostPlan& plan = block.Plan(c.functions);
        ASSERT_EQ(plan.carrier, HostCarrier::Refused);
        EXPECT_EQ(plan.refusal, I2C_RESULT_UNSUPPORTED);
        // lackingWays is set where two calls would have served and holds both names. It is null
        // where there is one reason to give, as for send byte, and the text is then in lacking.
        std::string lacking = plan.lackingWays ? std::string(plan.lackingWays[0].name) + ", " + plan.lackingWays[1].name
                                               : std::string(plan.lacking);
        EXPECT_EQ(lacking, c.lacking);
    }
}

TEST(HostTransferPlan, PlainI2cAdaptersTakeTheBlockAsItsMessagesWithTenBitAddressesWhereTheAdapterHasThem) {
    Block block;
    // The ten-bit address travels in reserved0 together with its flag, and byAddr stays 0.
    block.Add(0, I2C_RW_WRITE, 2, I2C_PACKET_TEN_BIT | 0x150).Add(0, I2C_RW_READ, 4, I2C_PACKET_TEN_BIT | 0x150);
    HostPlan& plan = block.Plan(kPlainI2c | I2C_FUNC_10BIT_ADDR);
    ASSERT_EQ(plan.carrier, HostCarrier::Rdwr);
    ASSERT_EQ(plan.wireCount, 2u);
    // The flag is gone from the address here and comes back as I2C_M_TEN in the message's flags.
    EXPECT_EQ(plan.wire[0].addr, 0x150);
    EXPECT_EQ(plan.wire[0].flags, I2C_M_TEN);
    EXPECT_EQ(plan.wire[0].len, 2);
    // The message points straight at the packet's own buffer, so the buffer has to stay alive
    // until the transfer is done.
    EXPECT_EQ(plan.wire[0].buf, block.Bytes(0));
    EXPECT_EQ(plan.wire[1].addr, 0x150);
    EXPECT_EQ(plan.wire[1].flags, I2C_M_TEN | I2C_M_RD);
    EXPECT_EQ(plan.wire[1].len, 4);

    // Without the capability nothing goes out: 0x150 must never reach 7-bit slave 0x50.
    HostPlan& refused = block.Plan(kPlainI2c);
    ASSERT_EQ(refused.carrier, HostCarrier::Refused);
    EXPECT_EQ(refused.refusal, I2C_RESULT_UNSUPPORTED);
    EXPECT_EQ(std::string(refused.lacking), "10-bit addresses (I2C_FUNC_10BIT_ADDR)");

    Block probe;
    // Both probe calls are in kAllSmbus, so it is the ten-bit address that gets this probe
    // refused.
    HostPlan& tenBitProbe = probe.Add(0, I2C_RW_WRITE, 0, I2C_PACKET_TEN_BIT | 0x150).Plan(kAllSmbus);
    EXPECT_EQ(tenBitProbe.carrier, HostCarrier::Refused);
}

TEST(HostTransferPlan, ASevenBitAddressAbove0x7FOrTooManyMessagesAreRefused) {
    Block wide;
    // 0xD0 cut down to seven bits would be 0x50, a different slave, so the address is refused as
    // it stands and not masked.
    EXPECT_EQ(wide.Add(0xD0, I2C_RW_WRITE, 2).Plan(kPlainI2c).refusal, I2C_RESULT_BAD_ADDRESS);
    // One message over the limit. The packets are built by hand because a Block has buffers for
    // only four.
    std::vector<I2C_PACKET> packets(kHostMaxMessages + 1);
    LONG result = 0;
    // The reads are empty and share one result, as only the number of messages matters here.
    for (I2C_PACKET& packet : packets) packet = I2C_PACKET{0x50, I2C_RW_READ, 0, nullptr, 0, 0, &result};
    HostPlan plan;
    PlanHostTransfer(packets.data(), static_cast<INT32>(packets.size()), kPlainI2c, plan);
    EXPECT_EQ(plan.carrier, HostCarrier::Refused);
    EXPECT_EQ(plan.refusal, I2C_RESULT_UNSUPPORTED);
}

}  // namespace
