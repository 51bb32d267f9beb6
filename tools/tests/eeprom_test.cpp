// eeprom: a 4 KiB image written page by page with acknowledge polling, verified, read back and
// dumped; a part that takes its block bits in the slave address.
#include <random>

#include "tool_run.h"

namespace i2c_tool_test {
namespace {

using EepromTest = ToolTest;

std::string RandomImage(std::size_t bytes, unsigned seed) {
    std::mt19937 random(seed);
    std::string image(bytes, '\0');
    for (char& byte : image) byte = static_cast<char>(random());
    return image;
}

TEST_F(EepromTest, FourKibImageWrittenAcrossPagesVerifiedReadAndDumped) {
    // Instance 9 reaches the 24C32 (32-byte pages, 16-bit offsets) on the fourth controller.
    const std::string image = RandomImage(4096, 1);
    WriteBytes(PathOf("image.bin"), image);
    const ToolRun written = Tool({"eeprom", "write", "9", "0x57", PathOf("image.bin")});
    ASSERT_EQ(written.exitCode, 0) << written.err;
    EXPECT_EQ(written.out, "wrote 4096 bytes\n");
    const ToolRun verified = Tool({"eeprom", "verify", "9", "0x57", PathOf("image.bin")});
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    EXPECT_EQ(verified.out, "4096 bytes match\n");

    ASSERT_EQ(Tool({"eeprom", "read", "9", "0x57", PathOf("back.bin")}).exitCode, 0);
    EXPECT_EQ(ReadBytes(PathOf("back.bin")), image);
    const ToolRun dumped = Tool({"dump", "9", "0x57", "-r", "16", "--range", "0", "0xfff", "--binary"});
    ASSERT_EQ(dumped.exitCode, 0) << dumped.err;
    EXPECT_EQ(dumped.out, image);
    // The part itself holds the image (the board's own view of its contents).
    const ToolRun board = Board({"eeprom", "I2C4", "0x57", "dump"});
    char lastRow[80];
    std::snprintf(lastRow, sizeof lastRow, "0FF0:  %02X", static_cast<unsigned char>(image[0xFF0]));
    EXPECT_NE(board.out.find(lastRow), std::string::npos) << board.out.substr(board.out.size() - 200);

    // One byte changed in the file: verify names its offset.
    std::string changed = image;
    changed[0xabc] = static_cast<char>(~changed[0xabc]);
    WriteBytes(PathOf("changed.bin"), changed);
    const ToolRun differs = Tool({"eeprom", "verify", "9", "0x57", PathOf("changed.bin")});
    EXPECT_EQ(differs.exitCode, 1);
    EXPECT_EQ(differs.out, "");
    char expected[160];
    std::snprintf(expected, sizeof expected,
                  "tandrel-i2c: verify: the EEPROM differs from %s at offset 0x0abc: 0x%02x, file 0x%02x\n",
                  PathOf("changed.bin").c_str(), static_cast<unsigned char>(image[0xabc]),
                  static_cast<unsigned char>(changed[0xabc]));
    EXPECT_EQ(differs.err, expected);
}

TEST_F(EepromTest, BlockBitsOfASmallPartGoInTheSlaveAddress) {
    // The 24C04 answers 0x54 and 0x55, one 256-byte block each, with 16-byte pages.
    const std::string image = RandomImage(512, 2);
    WriteBytes(PathOf("image.bin"), image);
    ASSERT_EQ(Tool({"eeprom", "write", "9", "0x54", PathOf("image.bin")}).exitCode, 0);
    EXPECT_EQ(Tool({"eeprom", "verify", "9", "0x54", PathOf("image.bin")}).exitCode, 0);
    const ToolRun secondBlock = Tool({"dump", "9", "0x55", "--binary"});
    EXPECT_EQ(secondBlock.out, image.substr(256));
    // A short image with the part given by options: the rest of the part stays as it was.
    WriteBytes(PathOf("short.bin"), "abc");
    ASSERT_EQ(Tool({"eeprom", "write", "9", "0x54", PathOf("short.bin"), "--size", "512", "--page", "16",
                    "--address-bytes", "1"})
                  .exitCode,
              0);
    EXPECT_EQ(Tool({"dump", "9", "0x54", "--range", "0", "4", "--binary"}).out, "abc" + image.substr(3, 2));
}

}  // namespace
}  // namespace i2c_tool_test
