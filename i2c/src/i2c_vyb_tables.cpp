// The Vybrid back-end's tables: the pin pairs of the module's I2C buses and the controller's
// frequency-divider codes.
#include <algorithm>
#include <array>

#include "i2c_vyb.h"

namespace i2c_vyb {
namespace {

constexpr PinId Sodimm(DWORD pin) { return MakePinId(PinTypeSodimm, pin); }

constexpr std::array<PinRow, 8> kPinPairs{{
    {Sodimm(196), Sodimm(194), 0x0102},
    {Sodimm(102), Sodimm(18), 0x0107},
    {Sodimm(74), Sodimm(50), 0x0105},
    {Sodimm(63), Sodimm(55), 0x0212},
    {Sodimm(134), Sodimm(16), 0x0217},
    {Sodimm(78), Sodimm(72), 0x0215},
    // The pads of SODIMM 104/107 (PTD28/PTD27) carry this controller in mode 3, not 2: with 2
    // the bus clear at the first open would leave the controller off its own bus.
    {Sodimm(104), Sodimm(107), 0x0323},
    {Sodimm(37), Sodimm(29), 0x0435},
}};
static_assert(Sodimm(196) == 0x002000C4 && Sodimm(29) == 0x0020001D);

// Not sorted by divider: the search takes the first row that is large enough.
constexpr std::array<DividerRow, 62> kDividers{{
    {0x00, 20},   {0x01, 22},   {0x02, 24},   {0x03, 26},   {0x04, 28},   {0x05, 30},       {0x06, 34},   {0x07, 40},
    {0x09, 32},   {0x0A, 36},   {0x0C, 44},   {0x0D, 48},   {0x0E, 56},   {0x0F, 68},       {0x12, 64},   {0x13, 72},
    {0x14, 80},   {0x15, 88},   {0x16, 104},  {0x17, 128},  {0x19, 96},   {0x1A, 112},      {0x1C, 144},  {0x1D, 160},
    {0x1E, 192},  {0x1F, 240},  {0x22, 224},  {0x23, 256},  {0x24, 288},  {0x25, 320},      {0x26, 384},  {0x27, 480},
    {0x2A, 448},  {0x2B, 512},  {0x2C, 576},  {0x2D, 640},  {0x2E, 768},  {0x2F, 960},      {0x32, 896},  {0x33, 1024},
    {0x34, 1152}, {0x35, 1280}, {0x36, 1536}, {0x37, 1920}, {0x3A, 1792}, {0x3B, 2048},     {0x3C, 2304}, {0x3D, 2560},
    {0x3E, 3072}, {0x3F, 3840}, {0x43, 52},   {0x45, 60},   {0x4F, 136},  {0x55, 176},      {0x56, 208},  {0x7A, 3584},
    {0x7B, 4096}, {0x7C, 4608}, {0x7D, 5120}, {0x7E, 6144}, {0x7F, 7680}, {-1, 0xFFFFFFFF},
}};
static_assert(kDividers.back().code == -1);
// Every code is an IBFD value with a multiplier the controller has.
static_assert(std::all_of(kDividers.begin(), kDividers.end() - 1, [](const DividerRow& row) {
    const auto code = static_cast<DWORD>(row.code);
    return row.code >= 0 && code <= 0xFF && reg::MUL.Extract(code) != reg::kReservedMultiplier;
}));

}  // namespace

std::span<const PinRow> PinPairs() { return kPinPairs; }
std::span<const DividerRow> DividerRows() { return kDividers; }

}  // namespace i2c_vyb
