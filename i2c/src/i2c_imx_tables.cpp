#include <array>

#include "i2c_imx.h"

namespace i2c_imx {

const Variant kImx6Variant{u"i2csdk.dll", "i2c.dll", "i2c_imx6", 422};
const Variant kImx7Variant{u"i2csdk_imx7.dll", "i2c_imx7.dll", "i2c_imx7", 400};

namespace {

constexpr std::array<PinRow, 12> kImx7Pairs{{
    {0x002000C4, 0x002000C2, 0x1113},  // SODIMM 196 / 194
    {0x00200090, 0x00200092, 0x0116},  // SODIMM 144 / 146
    {0x0020004D, 0x00200018, 0x0113},  // SODIMM 77 / 24
    {0x0020001E, 0x00200043, 0x0114},  // SODIMM 30 / 67
    {0x00200060, 0x0020004B, 0x0110},  // SODIMM 96 / 75
    {0x00200025, 0x0020001D, 0x1224},  // SODIMM 37 / 29
    {0x00200026, 0x00200024, 0x0221},  // SODIMM 38 / 36
    {0x00200058, 0x00200056, 0x0220},  // SODIMM 88 / 86
    {0x0020008C, 0x0020008E, 0x0336},  // SODIMM 140 / 142
    {0x0020003B, 0x0020001C, 0x0334},  // SODIMM 59 / 28
    {0x00200051, 0x0020005E, 0x0330},  // SODIMM 81 / 94
    {0x00100004, 0x00100005, 0x1944},  // GPIO 4 / 5
}};

constexpr std::array<PinRow, 10> kImx6ZentaroPairs{{
    {0x002000C4, 0x002000C2, 0x1112},  // SODIMM 196 / 194
    {0x002000B0, 0x0020004D, 0x0116},  // SODIMM 176 / 77
    {0x00200060, kNoPartner, 0x0116},  // SODIMM 96
    {0x00210010, 0x0021000F, 0x1224},  // EXT 16 / 15
    {0x002000A3, 0x002000A1, 0x0334},  // SODIMM 163 / 161
    {kNoPartner, 0x0020005C, 0x0331},  // SODIMM 92
    {0x00200058, kNoPartner, 0x0336},  // SODIMM 88
    {0x00200037, 0x0020003F, 0x0448},  // SODIMM 55 / 63
    {0x002000A2, 0x0020009A, 0x0449},  // SODIMM 162 / 154
    {0x0010003E, 0x00100050, 0x1926},  // GPIO 62 / 80
}};

constexpr std::array<PinRow, 7> kImx6OmbrelPairs{{
    {0x003000D3, 0x003000D1, 0x1114},  // MXM 211 / 209
    {0x00300106, kNoPartner, 0x0116},  // MXM 262
    {0x003000CF, 0x003000CD, 0x1226},  // MXM 207 / 205
    {0x003000CB, 0x003000C9, 0x1336},  // MXM 203 / 201
    {0x00300060, 0x00300011, 0x0332},  // MXM 96 / 17
    {kNoPartner, 0x003000D9, 0x0336},  // MXM 217
    {0x0010006C, 0x0010006D, 0x1924},  // GPIO 108 / 109
}};

}  // namespace

std::span<const PinRow> Imx7PinPairs() { return kImx7Pairs; }
std::span<const PinRow> Imx6ZentaroPinPairs() { return kImx6ZentaroPairs; }
std::span<const PinRow> Imx6OmbrelPinPairs() { return kImx6OmbrelPairs; }

}  // namespace i2c_imx
