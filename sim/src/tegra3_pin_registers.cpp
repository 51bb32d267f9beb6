// The Tegra 3 pin registers: for every GPIO the byte offset of its pin's register in the
// pin-multiplexer window, and whether it has the open-drain and I/O-reset bits.
#include <array>

#include "sim/tegra_gpio_layout.h"

namespace sim {
namespace {

constexpr std::array<Tegra3PinRegister, kTegra3Gpios> kGpioPins{{
    {0x31C, false, false},  // 0 PA0 CLK_32K_OUT
    {0x17C, false, false},  // 1 PA1 UART3_CTS_N
    {0x358, false, false},  // 2 PA2 DAP2_FS
    {0x364, false, false},  // 3 PA3 DAP2_SCLK
    {0x35C, false, false},  // 4 PA4 DAP2_DIN
    {0x360, false, false},  // 5 PA5 DAP2_DOUT
    {0x390, false, false},  // 6 PA6 SDMMC3_CLK
    {0x394, false, false},  // 7 PA7 SDMMC3_CMD
    {0x234, false, false},  // 8 PB0 GMI_A17
    {0x238, false, false},  // 9 PB1 GMI_A18
    {0x090, false, false},  // 10 PB2 LCD_PWR0
    {0x094, false, false},  // 11 PB3 LCD_PCLK
    {0x3A4, false, false},  // 12 PB4 SDMMC3_DAT3
    {0x3A0, false, false},  // 13 PB5 SDMMC3_DAT2
    {0x39C, false, false},  // 14 PB6 SDMMC3_DAT1
    {0x398, false, false},  // 15 PB7 SDMMC3_DAT0
    {0x180, false, false},  // 16 PC0 UART3_RTS_N
    {0x070, false, false},  // 17 PC1 LCD_PWR1
    {0x168, false, false},  // 18 PC2 UART2_TXD
    {0x164, false, false},  // 19 PC3 UART2_RXD
    {0x1A4, true, false},   // 20 PC4 GEN1_I2C_SCL
    {0x1A0, true, false},   // 21 PC5 GEN1_I2C_SDA
    {0x074, false, false},  // 22 PC6 LCD_PWR2
    {0x1C0, false, false},  // 23 PC7 GMI_WP_N
    {0x3AC, false, false},  // 24 PD0 SDMMC3_DAT5
    {0x3A8, false, false},  // 25 PD1 SDMMC3_DAT4
    {0x10C, false, false},  // 26 PD2 LCD_DC1
    {0x3B0, false, false},  // 27 PD3 SDMMC3_DAT6
    {0x3B4, false, false},  // 28 PD4 SDMMC3_DAT7
    {0x128, false, true},   // 29 PD5 VI_D1
    {0x15C, false, true},   // 30 PD6 VI_VSYNC
    {0x160, false, true},   // 31 PD7 VI_HSYNC
    {0x0A4, false, false},  // 32 PE0 LCD_D0
    {0x0A8, false, false},  // 33 PE1 LCD_D1
    {0x0AC, false, false},  // 34 PE2 LCD_D2
    {0x0B0, false, false},  // 35 PE3 LCD_D3
    {0x0B4, false, false},  // 36 PE4 LCD_D4
    {0x0B8, false, false},  // 37 PE5 LCD_D5
    {0x0BC, false, false},  // 38 PE6 LCD_D6
    {0x0C0, false, false},  // 39 PE7 LCD_D7
    {0x0C4, false, false},  // 40 PF0 LCD_D8
    {0x0C8, false, false},  // 41 PF1 LCD_D9
    {0x0CC, false, false},  // 42 PF2 LCD_D10
    {0x0D0, false, false},  // 43 PF3 LCD_D11
    {0x0D4, false, false},  // 44 PF4 LCD_D12
    {0x0D8, false, false},  // 45 PF5 LCD_D13
    {0x0DC, false, false},  // 46 PF6 LCD_D14
    {0x0E0, false, false},  // 47 PF7 LCD_D15
    {0x1F0, false, false},  // 48 PG0 GMI_AD0
    {0x1F4, false, false},  // 49 PG1 GMI_AD1
    {0x1F8, false, false},  // 50 PG2 GMI_AD2
    {0x1FC, false, false},  // 51 PG3 GMI_AD3
    {0x200, false, false},  // 52 PG4 GMI_AD4
    {0x204, false, false},  // 53 PG5 GMI_AD5
    {0x208, false, false},  // 54 PG6 GMI_AD6
    {0x20C, false, false},  // 55 PG7 GMI_AD7
    {0x210, false, false},  // 56 PH0 GMI_AD8
    {0x214, false, false},  // 57 PH1 GMI_AD9
    {0x218, false, false},  // 58 PH2 GMI_AD10
    {0x21C, false, false},  // 59 PH3 GMI_AD11
    {0x220, false, false},  // 60 PH4 GMI_AD12
    {0x224, false, false},  // 61 PH5 GMI_AD13
    {0x228, false, false},  // 62 PH6 GMI_AD14
    {0x22C, false, false},  // 63 PH7 GMI_AD15
    {0x240, false, false},  // 64 PI0 GMI_WR_N
    {0x244, false, false},  // 65 PI1 GMI_OE_N
    {0x248, false, false},  // 66 PI2 GMI_DQS
    {0x1E8, false, false},  // 67 PI3 GMI_CS6_N
    {0x24C, false, false},  // 68 PI4 GMI_RST_N
    {0x1C4, false, false},  // 69 PI5 GMI_IORDY
    {0x1EC, false, false},  // 70 PI6 GMI_CS7_N
    {0x1C8, false, false},  // 71 PI7 GMI_WAIT
    {0x1D4, false, false},  // 72 PJ0 GMI_CS0_N
    {0x098, false, false},  // 73 PJ1 LCD_DE
    {0x1D8, false, false},  // 74 PJ2 GMI_CS1_N
    {0x09C, false, false},  // 75 PJ3 LCD_HSYNC
    {0x0A0, false, false},  // 76 PJ4 LCD_VSYNC
    {0x170, false, false},  // 77 PJ5 UART2_CTS_N
    {0x16C, false, false},  // 78 PJ6 UART2_RTS_N
    {0x230, false, false},  // 79 PJ7 GMI_A16
    {0x1CC, false, false},  // 80 PK0 GMI_ADV_N
    {0x1D0, false, false},  // 81 PK1 GMI_CLK
    {0x1E4, false, false},  // 82 PK2 GMI_CS4_N
    {0x1DC, false, false},  // 83 PK3 GMI_CS2_N
    {0x1E0, false, false},  // 84 PK4 GMI_CS3_N
    {0x354, false, false},  // 85 PK5 SPDIF_OUT
    {0x350, false, false},  // 86 PK6 SPDIF_IN
    {0x23C, false, false},  // 87 PK7 GMI_A19
    {0x12C, false, true},   // 88 PL0 VI_D2
    {0x130, false, true},   // 89 PL1 VI_D3
    {0x134, false, true},   // 90 PL2 VI_D4
    {0x138, false, true},   // 91 PL3 VI_D5
    {0x13C, false, true},   // 92 PL4 VI_D6
    {0x140, false, true},   // 93 PL5 VI_D7
    {0x144, false, true},   // 94 PL6 VI_D8
    {0x148, false, true},   // 95 PL7 VI_D9
    {0x0E4, false, false},  // 96 PM0 LCD_D16
    {0x0E8, false, false},  // 97 PM1 LCD_D17
    {0x0EC, false, false},  // 98 PM2 LCD_D18
    {0x0F0, false, false},  // 99 PM3 LCD_D19
    {0x0F4, false, false},  // 100 PM4 LCD_D20
    {0x0F8, false, false},  // 101 PM5 LCD_D21
    {0x0FC, false, false},  // 102 PM6 LCD_D22
    {0x100, false, false},  // 103 PM7 LCD_D23
    {0x338, false, false},  // 104 PN0 DAP1_FS
    {0x33C, false, false},  // 105 PN1 DAP1_DIN
    {0x340, false, false},  // 106 PN2 DAP1_DOUT
    {0x344, false, false},  // 107 PN3 DAP1_SCLK
    {0x084, false, false},  // 108 PN4 LCD_CS0_N
    {0x07C, false, false},  // 109 PN5 LCD_SDOUT
    {0x088, false, false},  // 110 PN6 LCD_DC0
    {0x110, false, false},  // 111 PN7 HDMI_INT
    {0x01C, false, false},  // 112 PO0 ULPI_DATA7
    {0x000, false, false},  // 113 PO1 ULPI_DATA0
    {0x004, false, false},  // 114 PO2 ULPI_DATA1
    {0x008, false, false},  // 115 PO3 ULPI_DATA2
    {0x00C, false, false},  // 116 PO4 ULPI_DATA3
    {0x010, false, false},  // 117 PO5 ULPI_DATA4
    {0x014, false, false},  // 118 PO6 ULPI_DATA5
    {0x018, false, false},  // 119 PO7 ULPI_DATA6
    {0x030, false, false},  // 120 PP0 DAP3_FS
    {0x034, false, false},  // 121 PP1 DAP3_DIN
    {0x038, false, false},  // 122 PP2 DAP3_DOUT
    {0x03C, false, false},  // 123 PP3 DAP3_SCLK
    {0x1A8, false, false},  // 124 PP4 DAP4_FS
    {0x1AC, false, false},  // 125 PP5 DAP4_DIN
    {0x1B0, false, false},  // 126 PP6 DAP4_DOUT
    {0x1B4, false, false},  // 127 PP7 DAP4_SCLK
    {0x2FC, false, false},  // 128 PQ0 KB_COL0
    {0x300, false, false},  // 129 PQ1 KB_COL1
    {0x304, false, false},  // 130 PQ2 KB_COL2
    {0x308, false, false},  // 131 PQ3 KB_COL3
    {0x30C, false, false},  // 132 PQ4 KB_COL4
    {0x310, false, false},  // 133 PQ5 KB_COL5
    {0x314, false, false},  // 134 PQ6 KB_COL6
    {0x318, false, false},  // 135 PQ7 KB_COL7
    {0x2BC, false, false},  // 136 PR0 KB_ROW0
    {0x2C0, false, false},  // 137 PR1 KB_ROW1
    {0x2C4, false, false},  // 138 PR2 KB_ROW2
    {0x2C8, false, false},  // 139 PR3 KB_ROW3
    {0x2CC, false, false},  // 140 PR4 KB_ROW4
    {0x2D0, false, false},  // 141 PR5 KB_ROW5
    {0x2D4, false, false},  // 142 PR6 KB_ROW6
    {0x2D8, false, false},  // 143 PR7 KB_ROW7
    {0x2DC, false, false},  // 144 PS0 KB_ROW8
    {0x2E0, false, false},  // 145 PS1 KB_ROW9
    {0x2E4, false, false},  // 146 PS2 KB_ROW10
    {0x2E8, false, false},  // 147 PS3 KB_ROW11
    {0x2EC, false, false},  // 148 PS4 KB_ROW12
    {0x2F0, false, false},  // 149 PS5 KB_ROW13
    {0x2F4, false, false},  // 150 PS6 KB_ROW14
    {0x2F8, false, false},  // 151 PS7 KB_ROW15
    {0x154, false, true},   // 152 PT0 VI_PCLK
    {0x158, false, true},   // 153 PT1 VI_MCLK
    {0x14C, false, true},   // 154 PT2 VI_D10
    {0x150, false, true},   // 155 PT3 VI_D11
    {0x124, false, true},   // 156 PT4 VI_D0
    {0x250, true, false},   // 157 PT5 GEN2_I2C_SCL
    {0x254, true, false},   // 158 PT6 GEN2_I2C_SDA
    {0x25C, false, true},   // 159 PT7 SDMMC4_CMD
    {0x184, false, false},  // 160 PU0 -
    {0x188, false, false},  // 161 PU1 -
    {0x18C, false, false},  // 162 PU2 -
    {0x190, false, false},  // 163 PU3 -
    {0x194, false, false},  // 164 PU4 -
    {0x198, false, false},  // 165 PU5 -
    {0x19C, false, false},  // 166 PU6 -
    {0x2B0, false, false},  // 167 PU7 JTAG_RTCK
    {0x040, false, false},  // 168 PV0 -
    {0x044, false, false},  // 169 PV1 -
    {0x060, false, false},  // 170 PV2 -
    {0x064, false, false},  // 171 PV3 -
    {0x114, false, false},  // 172 PV4 DDC_SCL
    {0x118, false, false},  // 173 PV5 DDC_SDA
    {0x11C, false, false},  // 174 PV6 CRT_HSYNC
    {0x120, false, false},  // 175 PV7 CRT_VSYNC
    {0x104, false, false},  // 176 PW0 LCD_CS1_N
    {0x108, false, false},  // 177 PW1 LCD_M1
    {0x388, false, false},  // 178 PW2 SPI2_CS1_N
    {0x38C, false, false},  // 179 PW3 SPI2_CS2_N
    {0x34C, false, false},  // 180 PW4 CLK1_OUT
    {0x068, false, false},  // 181 PW5 CLK2_OUT
    {0x174, false, false},  // 182 PW6 UART3_TXD
    {0x178, false, false},  // 183 PW7 UART3_RXD
    {0x368, false, false},  // 184 PX0 SPI2_MOSI
    {0x36C, false, false},  // 185 PX1 SPI2_MISO
    {0x374, false, false},  // 186 PX2 SPI2_SCK
    {0x370, false, false},  // 187 PX3 SPI2_CS0_N
    {0x378, false, false},  // 188 PX4 SPI1_MOSI
    {0x37C, false, false},  // 189 PX5 SPI1_SCK
    {0x380, false, false},  // 190 PX6 SPI1_CS0_N
    {0x384, false, false},  // 191 PX7 SPI1_MISO
    {0x020, false, false},  // 192 PY0 ULPI_CLK
    {0x024, false, false},  // 193 PY1 ULPI_DIR
    {0x028, false, false},  // 194 PY2 ULPI_NXT
    {0x02C, false, false},  // 195 PY3 ULPI_STP
    {0x050, false, false},  // 196 PY4 SDMMC1_DAT3
    {0x054, false, false},  // 197 PY5 SDMMC1_DAT2
    {0x058, false, false},  // 198 PY6 SDMMC1_DAT1
    {0x05C, false, false},  // 199 PY7 SDMMC1_DAT0
    {0x048, false, false},  // 200 PZ0 SDMMC1_CLK
    {0x04C, false, false},  // 201 PZ1 SDMMC1_CMD
    {0x078, false, false},  // 202 PZ2 LCD_SDIN
    {0x080, false, false},  // 203 PZ3 LCD_WR_N
    {0x08C, false, false},  // 204 PZ4 LCD_SCK
    {0x320, false, false},  // 205 PZ5 SYS_CLK_REQ
    {0x2B4, true, false},   // 206 PZ6 PWR_I2C_SCL
    {0x2B8, true, false},   // 207 PZ7 PWR_I2C_SDA
    {0x260, false, true},   // 208 PAA0 SDMMC4_DAT0
    {0x264, false, true},   // 209 PAA1 SDMMC4_DAT1
    {0x268, false, true},   // 210 PAA2 SDMMC4_DAT2
    {0x26C, false, true},   // 211 PAA3 SDMMC4_DAT3
    {0x270, false, true},   // 212 PAA4 SDMMC4_DAT4
    {0x274, false, true},   // 213 PAA5 SDMMC4_DAT5
    {0x278, false, true},   // 214 PAA6 SDMMC4_DAT6
    {0x27C, false, true},   // 215 PAA7 SDMMC4_DAT7
    {0x28C, false, false},  // 216 PBB0 -
    {0x290, true, false},   // 217 PBB1 CAM_I2C_SCL
    {0x294, true, false},   // 218 PBB2 CAM_I2C_SDA
    {0x298, false, false},  // 219 PBB3 -
    {0x29C, false, false},  // 220 PBB4 -
    {0x2A0, false, false},  // 221 PBB5 -
    {0x2A4, false, false},  // 222 PBB6 -
    {0x2A8, false, false},  // 223 PBB7 -
    {0x284, false, false},  // 224 PCC0 CAM_MCLK
    {0x288, false, false},  // 225 PCC1 -
    {0x2AC, false, false},  // 226 PCC2 -
    {0x280, false, true},   // 227 PCC3 SDMMC4_RST_N
    {0x258, false, true},   // 228 PCC4 SDMMC4_CLK
    {0x06C, false, false},  // 229 PCC5 CLK2_REQ
    {0x3D8, false, false},  // 230 PCC6 PEX_L2_RST_N
    {0x3DC, false, false},  // 231 PCC7 PEX_L2_CLKREQ_N
    {0x3B8, false, false},  // 232 PDD0 PEX_L0_PRSNT_N
    {0x3BC, false, false},  // 233 PDD1 PEX_L0_RST_N
    {0x3C0, false, false},  // 234 PDD2 PEX_L0_CLKREQ_N
    {0x3C4, false, false},  // 235 PDD3 PEX_WAKE_N
    {0x3C8, false, false},  // 236 PDD4 PEX_L1_PRSNT_N
    {0x3CC, false, false},  // 237 PDD5 PEX_L1_RST_N
    {0x3D0, false, false},  // 238 PDD6 PEX_L1_CLKREQ_N
    {0x3D4, false, false},  // 239 PDD7 PEX_L2_PRSNT_N
    {0x1B8, false, false},  // 240 PEE0 CLK3_OUT
    {0x1BC, false, false},  // 241 PEE1 CLK3_REQ
    {0x348, false, false},  // 242 PEE2 CLK1_REQ
    {0x3E0, true, false},   // 243 PEE3 HDMI_CEC
    {},                     // 244
    {},                     // 245
    {},                     // 246
    {},                     // 247
}};

constexpr std::array<Tegra3PinRegister, 5> kOtherPins{{
    {0x330, false, false},  // CLK_32K_IN
    {0x324, false, false},  // CORE_PWR_REQ
    {0x328, false, false},  // CPU_PWR_REQ
    {0x334, false, false},  // OWR
    {0x32C, false, false},  // PWR_INT_N
}};

// PA0, PA1 and PA2 (GPIO 0 to 2) have their registers at 0x31C, 0x17C and 0x358.
static_assert(kGpioPins[0].offset == 0x31C && kGpioPins[1].offset == 0x17C && kGpioPins[2].offset == 0x358);

constexpr std::uint32_t kCommonBits =
    kTegra3FunctionMask | kTegra3PullMask | kTegra3Tristate | kTegra3InputEnable | kTegra3Lock;

constexpr std::uint32_t BitsOf(const Tegra3PinRegister& pin) {
    return kCommonBits | (pin.openDrain ? kTegra3OpenDrain : 0u) | (pin.ioReset ? kTegra3IoReset : 0u);
}

struct Tegra3Derived {
    std::array<TegraPad, kTegra3Gpios> pads{};
    std::array<std::uint32_t, kTegraPinmuxWords> bits{};
    bool consistent = true;
};

constexpr Tegra3Derived Derive() {
    Tegra3Derived out;
    const auto claim = [&out](const Tegra3PinRegister& pin) {
        if (pin.offset % 4 != 0 || pin.offset >= kTegraPinmuxSize || out.bits[pin.offset / 4] != 0)
            out.consistent = false;
        else
            out.bits[pin.offset / 4] = BitsOf(pin);
    };
    for (std::size_t gpio = 0; gpio < kGpioPins.size(); ++gpio) {
        const Tegra3PinRegister& pin = kGpioPins[gpio];
        if (!pin.Present()) continue;
        claim(pin);
        const auto word = static_cast<std::uint16_t>(pin.offset / 4);
        out.pads[gpio] = TegraPad{word, 0, word, kTegra3PullShift, word, kTegra3TristateShift, true, pin.openDrain};
    }
    for (const Tegra3PinRegister& pin : kOtherPins) claim(pin);
    return out;
}

constexpr Tegra3Derived kDerived = Derive();
static_assert(kDerived.consistent);

}  // namespace

const std::span<const TegraPad> kTegra3Pads{kDerived.pads};
const std::span<const std::uint32_t> kTegra3PinmuxBits{kDerived.bits};

}  // namespace sim
